#pragma once

#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <string>
#include <unordered_map>
#include <vector>

class DomXMLFile;

// The presets file's name.
inline constexpr const char* kLoadEqPresetsFileName = "loadEQPresets.xml";
// Appended to the file's name for the copy of a presets file that did not parse.
inline constexpr const char* kUnreadablePresetsCopySuffix = ".unreadable";

// The presets file: the user folder (ending in '/') joined with kLoadEqPresetsFileName,
// beside the log and the preferences, since an installed program's folder is not
// writable. False for an empty folder.
bool getLoadEqPresetsFilePath(const std::string& userFolder, std::string& out);
// The copy shipped beside the executable, read while the user has no presets file yet;
// false when the executable's folder is unknown.
bool getShippedLoadEqPresetsFilePath(std::string& out);

// Named equalizer presets of the load simulation panels and their XML file.
class LoadEqualizerPresetsManager
{
public:
    // Reads the file into the presets. A file that cannot be read or parsed leaves them
    // unchanged; a file without "Flat" fails but what was read stays.
    bool importSettings(const std::string& path);
    // Replaces the presets by those of the document, each band list sorted by frequency.
    void readPresets(DomXMLFile& document);
    // Writes the presets into the file, updated in place when it already holds a document.
    // A file there that does not parse is first kept as path + kUnreadablePresetsCopySuffix,
    // or, when an earlier copy holds that name, as the same with ".2", ".3", ... (keptCopy,
    // when given, receives the name; empty otherwise); when it cannot be kept nothing is
    // written.
    bool exportSettings(const std::string& path, std::string* keptCopy = nullptr);

    // Preset name to its bands, sorted by frequency ascending after reading.
    std::unordered_map<std::string, std::vector<EqBand>> presets;
};
