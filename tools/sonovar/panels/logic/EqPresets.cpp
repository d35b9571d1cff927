/*
 * Compares band lists within a tolerance and moves presets between memory and their file. Finding
 * a preset's name is a search by value: the bands are held against the stored lists until one is
 * equal. Reading picks one of two paths and leaves the parsing to the manager, while writing
 * builds a merged set from the file and memory and exports that, so the caller's presets stay
 * unchanged.
 */
#include "sonovar/panels/logic/EqPresets.h"

#include "base/Logger.h"
#include "base/io/FileUtil.h"
#include "base/xml/DomXMLFile.h"
#include "synthesis/RuntimeSettingsTables.h"

#include <cmath>

namespace
{
constexpr float kFlatQuality = 4.318f;
constexpr float kTolerance = 0.01f;

bool near(float a, float b)
{
    // The tolerance is absolute, the same for hertz, gain and quality. A NaN on either side
    // compares false, so such bands never match.
    return std::fabs(a - b) <= kTolerance;
}
}

std::vector<EqBand> flatPresetBands()
{
    std::vector<EqBand> bands;
    bands.reserve(EqBandFrequencyCount);
    for (float frequency : EqBandFrequencies)
        bands.push_back({frequency, 0.0f, kFlatQuality});
    return bands;
}

bool equalBandLists(const std::vector<EqBand>& a, const std::vector<EqBand>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!near(a[i].frequency, b[i].frequency) || !near(a[i].gain, b[i].gain) ||
            !near(a[i].quality, b[i].quality))
            return false;
    }
    return true;
}

bool sameBandLayout(const std::vector<EqBand>& a, const std::vector<EqBand>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!near(a[i].frequency, b[i].frequency) || !near(a[i].quality, b[i].quality))
            return false;
    }
    return true;
}

std::string matchingPresetName(const LoadEqualizerPresetsManager& presets, const std::vector<EqBand>& bands)
{
    for (const auto& [name, presetBands] : presets.presets)
    {
        if (equalBandLists(presetBands, bands))
            return name;
    }
    return kUnnamedPresetName;
}

bool readLoadEqPresets(LoadEqualizerPresetsManager& presets, const std::string& userPath,
                       const std::string& shippedPath)
{
    // Only a named but missing user file leads to the shipped copy; an existing one is imported
    // even if it turns out unreadable.
    if (!userPath.empty() && !isFile(userPath.c_str()) && !shippedPath.empty() && isFile(shippedPath.c_str()))
        return presets.importSettings(shippedPath);
    return presets.importSettings(userPath);
}

bool writeLoadEqPresets(const LoadEqualizerPresetsManager& presets, const std::string& path, std::string* keptCopy)
{
    LoadEqualizerPresetsManager merged;
    if (!path.empty() && isFile(path.c_str()))
    {
        DomXMLFile document;
        bool fileRead = false;
        if (loadXmlDocumentFile(path, document, "Load EQ Presets data", fileRead))
            merged.readPresets(document);
    }
    // Applied after the file's presets, so on a name found in both the bands in memory win.
    for (const auto& [name, bands] : presets.presets)
        merged.presets[name] = bands;
    if (merged.exportSettings(path, keptCopy))
        return true;
    Logger::instance()->error("Error: LoadSimulationPanel: Cannot write the presets file '%s'\n", path.c_str());
    return false;
}
