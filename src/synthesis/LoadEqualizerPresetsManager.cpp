/*
 * Reads and writes named lists of equalizer bands as XML and builds the two paths where such a
 * file is looked for. Reading replaces the whole map with what the document holds. Writing goes
 * through the map by running index, sets the values in the existing or a new document, cuts off
 * the entries left beyond the last index and only then saves. Both directions build the same
 * textual keys, so a change to a key in one has to be made in the other.
 */
#include "synthesis/LoadEqualizerPresetsManager.h"

#include "base/Logger.h"
#include "base/io/FileCopy.h"
#include "base/io/FileUtil.h"
#include "base/xml/DomXMLFile.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace
{
const char* const kDataName = "Load EQ Presets data";
const char* const kWriterName = "LoadEqualizerPresetsManager::exportSettings";
// Begins with the name of the root element that exportSettings gives a new document.
const char* const kPresetList = "loadEQPresets.equalizationEffects";
// Stands in for a quality of 0 on reading, which exportSettings would refuse to write.
const float kDefaultQuality = 4.318f;
}

bool getLoadEqPresetsFilePath(const std::string& userFolder, std::string& out)
{
    if (userFolder.empty())
        return false;
    out = userFolder;
    // Accepts the folder with or without its slash: "data" and "data/" both give
    // "data/loadEQPresets.xml".
    if (out.back() != '/')
        out += '/';
    out += kLoadEqPresetsFileName;
    return true;
}

bool getShippedLoadEqPresetsFilePath(std::string& out)
{
    if (!getExecutableDirectory(out))
        return false;
    // No separator is added, so the name follows directly on what getExecutableDirectory delivers.
    out += kLoadEqPresetsFileName;
    return true;
}

bool LoadEqualizerPresetsManager::importSettings(const std::string& path)
{
    if (path.empty())
    {
        Logger::instance()->error("LoadEqualizerPresetsManager::importSettings:Error: No input file.\n");
        return false;
    }

    DomXMLFile document;
    bool fileRead = false;
    if (!loadXmlDocumentFile(path, document, kDataName, fileRead))
    {
        // fileRead separates a file that was read but did not parse, logged here, from one that
        // could not be read at all.
        if (fileRead)
            Logger::instance()->error("Error: XML fail to load: %s\n", path.c_str());
        return false;
    }

    // Comes only after a successful load, because readPresets empties the map before it reads.
    readPresets(document);
    if (presets.find("Flat") == presets.end())
    {
        Logger::instance()->error("LoadEqualizerPresetsManager::importSettings:Error: Missing preset \"Flat\" in %s.\n",
                                  kLoadEqPresetsFileName);
        return false;
    }
    return true;
}

void LoadEqualizerPresetsManager::readPresets(DomXMLFile& document)
{
    presets.clear();

    // Large enough for the longest key: with two ten-digit indices the "#frequency" key takes 79
    // characters and its terminator.
    char path[128];
    std::snprintf(path, sizeof(path), "%s.preset", kPresetList);
    const uint32_t presetCount = document.count(path);
    for (uint32_t i = 0; i < presetCount; ++i)
    {
        std::snprintf(path, sizeof(path), "%s.preset(%u)#name", kPresetList, i);
        const char* name = document.get(path, false);

        std::snprintf(path, sizeof(path), "%s.preset(%u).band", kPresetList, i);
        const uint32_t bandCount = document.count(path);
        std::vector<EqBand> bands(bandCount);
        for (uint32_t j = 0; j < bandCount; ++j)
        {
            EqBand& band = bands[j];
            std::snprintf(path, sizeof(path), "%s.preset(%u).band(%u)#frequency", kPresetList, i, j);
            band.frequency = document.getFloat(path, 0.0f);
            std::snprintf(path, sizeof(path), "%s.preset(%u).band(%u)#gainDb", kPresetList, i, j);
            // Gains are whole numbers in the file, in both directions.
            band.gain = static_cast<float>(document.getInt(path, 0));
            std::snprintf(path, sizeof(path), "%s.preset(%u).band(%u)#Q", kPresetList, i, j);
            band.quality = document.getFloat(path, 0.0f);
            // A missing Q attribute also arrives as 0 through the default above, so it gets the
            // replacement value too.
            if (band.quality == 0.0f)
            {
                Logger::instance()->error(
                    "LoadEqualizerPresetsManager::importSettings:Error: Invalid quality factor=0. Use default.\n");
                band.quality = kDefaultQuality;
            }
        }

        // Stable, so bands of equal frequency keep their file order.
        std::stable_sort(bands.begin(), bands.end(),
                         [](const EqBand& a, const EqBand& b) { return a.frequency < b.frequency; });
        // A preset without a name is stored under the empty name, and of two presets with the same
        // name the later one stays.
        presets[name != nullptr ? name : ""] = std::move(bands);
    }
}

bool LoadEqualizerPresetsManager::exportSettings(const std::string& path, std::string* keptCopy)
{
    // Cleared before the first return, so a name left from an earlier call can't be taken for a
    // copy made by this one.
    if (keptCopy != nullptr)
        keptCopy->clear();
    if (path.empty())
    {
        Logger::instance()->error("Error: %s: output file not set.\n", kWriterName);
        return false;
    }

    // Updating the existing document keeps whatever this writer does not know.
    DomXMLFile document;
    bool fileRead = false;
    // Three outcomes follow: a parsed document is updated, one that was read but not parsed is
    // kept aside and then replaced, and with no readable file a new document is started.
    const bool updateInPlace = loadXmlDocumentFile(path, document, kDataName, fileRead);
    // A file there that does not parse may hold the designer's presets: kept before it is replaced.
    if (!updateInPlace && fileRead)
    {
        // Each time under a name of its own: an earlier copy may hold other presets.
        std::string copyPath;
        if (!keepFileCopyAside(path, kUnreadablePresetsCopySuffix, kWriterName, copyPath))
        {
            Logger::instance()->error("Error: %s: '%s' could not be read and could not be kept: it is not "
                                      "replaced.\n",
                                      kWriterName, path.c_str());
            return false;
        }
        Logger::instance()->warning("Warning: %s: '%s' could not be read; it was kept as '%s'.\n", kWriterName,
                                    path.c_str(), copyPath.c_str());
        if (keptCopy != nullptr)
            *keptCopy = copyPath;
    }
    if (!updateInPlace && !document.create("loadEQPresets"))
    {
        Logger::instance()->error("Error: %s: Cannot create XML.\n", kWriterName);
        return false;
    }

    char key[128];
    uint32_t presetIndex = 0;
    // Elements are addressed by position, not by preset name, and the map has no fixed order, so a
    // preset may land in a different element than before.
    for (const auto& [name, bands] : presets)
    {
        std::snprintf(key, sizeof(key), "%s.preset(%u)#name", kPresetList, presetIndex);
        // A preset stored under the empty name therefore comes back as "unnamed" when the file is
        // next read.
        document.set(key, name.empty() ? "unnamed" : name.c_str());

        uint32_t bandIndex = 0;
        for (const EqBand& band : bands)
        {
            if (band.quality == 0.0f)
            {
                Logger::instance()->warning("%s: Failed to save %s. Invalid QualityFactor=0\n", kWriterName,
                                            path.c_str());
                // Leaves before the save, so the changes made so far exist only in the document in
                // memory.
                return false;
            }
            std::snprintf(key, sizeof(key), "%s.preset(%u).band(%u)#frequency", kPresetList, presetIndex, bandIndex);
            document.setFloat(key, band.frequency, 2);
            std::snprintf(key, sizeof(key), "%s.preset(%u).band(%u)#gainDb", kPresetList, presetIndex, bandIndex);
            // The cast drops the fraction toward zero: 2.7 is written as 2, -2.7 as -2.
            document.setInt(key, static_cast<int>(band.gain));
            std::snprintf(key, sizeof(key), "%s.preset(%u).band(%u)#Q", kPresetList, presetIndex, bandIndex);
            document.setFloat(key, band.quality, 2);
            ++bandIndex;
        }
        // Bands left from a longer earlier save; each removal moves the next one to this index.
        std::snprintf(key, sizeof(key), "%s.preset(%u).band(%u)", kPresetList, presetIndex, bandIndex);
        // With five bands in the file and three in the preset, bandIndex is 3: two removals
        // succeed at index 3 and the third ends the loop.
        while (document.remove(key))
        {
        }
        ++presetIndex;
    }
    std::snprintf(key, sizeof(key), "%s.preset(%u)", kPresetList, presetIndex);
    // Surplus presets go the same way; with an empty map the index is 0 and every preset element
    // is removed.
    while (document.remove(key))
    {
    }

    // The presets live in the user folder: a link planted there is not written through.
    return saveXmlDocument(document.getDocument(), path.c_str(), kWriterName, true);
}
