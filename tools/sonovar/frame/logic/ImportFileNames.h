#pragma once

#include <set>
#include <string>

// The folder an import of a runtime file writes into: "soundSource" beside the
// file, with a trailing '/'.
std::string makeImportFolder(const std::string& runtimePath);

// The names of the files that one import writes into its sound folder: the
// runtime file's name without extension, a suffix and ".ogg" or ".wav". No two
// sounds of the import get one name: a later one gets "_2" (then "_3", ...)
// before the extension, so loops whose RPMs truncate alike keep their own files.
class ImportFileNames
{
public:
    ImportFileNames(const std::string& soundFolder, const std::string& baseName);

    // "_start", "_startAlternative", "_stop".
    std::string staticSound(const char* suffix, bool isOgg);
    // "_" + the RPM truncated to an integer + "rpm" + kind ("_engine" or
    // "_exhaust"). False, with the reason logged, when the RPM is beyond a
    // 32-bit integer.
    bool loop(float rpmRoot, const char* kind, bool isOgg, std::string& path);
    // "_acc_ramp", "_dec_ramp": always WAV.
    std::string ramp(const char* suffix);

private:
    std::string unique(const std::string& stem, const char* extension);

    std::string m_prefix;
    std::set<std::string> m_taken;
};
