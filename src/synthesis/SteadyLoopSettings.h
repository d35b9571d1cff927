#pragma once

#include "audio/AudioFileInfo.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <string>
#include <vector>

class DomXMLFile;

// The steady loops of the engine or of the exhaust as the designer edits
// them. A copy copies the loops and isEngine; the scratch record is never
// copied (the copy gets an empty one).
class SteadyLoopSettings : public SteadyLoopRuntimeSettings
{
public:
    // isEngine 1: engine loops, 0: exhaust loops.
    explicit SteadyLoopSettings(int isEngine);
    SteadyLoopSettings(const SteadyLoopSettings& other);
    SteadyLoopSettings& operator=(const SteadyLoopSettings& other);

    // Loads the recording at path as a new loop (gain linear) and adds it to
    // the list, which sorts and checks it; false when the file cannot be read
    // or the list refuses the loop (the list is then empty).
    bool addLoopData(const std::string& path, float rpmMin, float rpmMax, float rpmRoot, float gain,
                     float curveAlpha);

    // Project file (.kvtp): the loop list element. The reader replaces the list
    // and fails at the first loop that cannot be loaded or does not fit; the
    // writer removes the element when there are no loops.
    bool loadKVTP(const std::string& projectPath, DomXMLFile& document);
    // A loop without a file name is left out, named in notWritten when given
    // ("engine loop at 1500 RPM"), and makes the result false; the others are written.
    bool writeKVTP(const std::string& projectPath, DomXMLFile& document,
                   std::vector<std::string>* notWritten = nullptr) const;

    // Why the last addLoopData refused its loop: "<file>: <reason in words>";
    // empty after a success or when the list refused the loop.
    const std::string& lastRefusal() const { return m_lastRefusal; }

    // The record files are loaded into; it holds no buffers between calls.
    const AudioFileInfo& scratch() const { return m_scratch; }

    int isEngine = 1;

private:
    AudioFileInfo m_scratch;
    std::string m_lastRefusal;
};

// The check the loop panels run on each row before adding it. The previous
// row's values are all -1 for the first row. Logs the first rule broken.
bool validateLoopRpms(float previousRpmRoot, float previousRpmMin, float previousRpmMax, float rpmRoot, float rpmMin,
                      float rpmMax);
