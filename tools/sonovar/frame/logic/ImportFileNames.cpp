/*
 * Builds the folder and file names that an import gives its sounds. The public methods put
 * together a stem from the common prefix and pass it to unique, which remembers in m_taken what it
 * handed out. One object therefore has to serve the whole import.
 */
#include "sonovar/frame/logic/ImportFileNames.h"

#include "base/Logger.h"
#include "base/PathUtil.h"

namespace
{
const char* extensionFor(bool isOgg)
{
    return isOgg ? ".ogg" : ".wav";
}
}

std::string makeImportFolder(const std::string& runtimePath)
{
    std::string folder;
    getParentDirectory(runtimePath, folder, true);
    return folder + "soundSource/";
}

ImportFileNames::ImportFileNames(const std::string& soundFolder, const std::string& baseName)
    : m_prefix(soundFolder + baseName)
{
}

std::string ImportFileNames::staticSound(const char* suffix, bool isOgg)
{
    return unique(m_prefix + suffix, extensionFor(isOgg));
}

bool ImportFileNames::loop(float rpmRoot, const char* kind, bool isOgg, std::string& path)
{
    // Truncation of anything outside this range (or of NaN) has no integer result.
    if (!(rpmRoot >= -2147483648.0f && rpmRoot < 2147483648.0f))
    {
        Logger::instance()->error("Error: ImportFileNames::loop: Loop RPM %g is out of range for a file name.\n",
                                  static_cast<double>(rpmRoot));
        return false;
    }
    // Cutting to a whole number makes 1500.2 and 1500.7 both "1500rpm"; with the same kind and
    // extension, unique tells them apart.
    path = unique(m_prefix + "_" + std::to_string(static_cast<int32_t>(rpmRoot)) + "rpm" + kind, extensionFor(isOgg));
    return true;
}

std::string ImportFileNames::ramp(const char* suffix)
{
    return unique(m_prefix + suffix, ".wav");
}

// Repeats of the stem "car_1500rpm" get "_2", then "_3". Files on disk are not looked at.
std::string ImportFileNames::unique(const std::string& stem, const char* extension)
{
    std::string path = stem + extension;
    for (int copy = 2; m_taken.count(path) != 0; ++copy)
        path = stem + "_" + std::to_string(copy) + extension;
    m_taken.insert(path);
    return path;
}
