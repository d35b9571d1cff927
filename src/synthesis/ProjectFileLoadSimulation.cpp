// The load simulation sections of the project file ("load" and "loadExhaust").

#include "base/Logger.h"
#include "base/xml/DomXMLFile.h"
#include "synthesis/LoadSimulationSettings.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/ProjectFileFormat.h"
#include "synthesis/RuntimeSettingsTables.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// Appears only in this writer's messages. The writer in ProjectFile.cpp has a constant of the same
// name with another value; the unnamed namespaces keep the two apart.
const char* const kWriterName = "KVTPXmlHandler::writeLoadDataToKvtp";
// What an absent or unknown waveform name reads as; no name is written for it.
const int kUnnamedWaveform = 5;

// Reader and writer both take their key prefix from here, so a section is always read from the
// element it was written to.
const char* loadElement(bool isEngine)
{
    return isEngine ? "korvelSonovar.load" : "korvelSonovar.loadExhaust";
}

// Ignores the case of the stored text by upper-casing a copy of it, so a name in LfoWaveformNames
// can match only if it is upper case itself. The result is the table index, or kUnnamedWaveform
// for an absent or unknown name.
int readWaveform(DomXMLFile& document, const char* key)
{
    const char* text = document.get(key, false);
    if (text == nullptr)
        return kUnnamedWaveform;
    std::string upper = text;
    // The cast to unsigned char is required: std::toupper is undefined for negative values, which
    // a plain char may hold for non-ASCII bytes.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < LfoWaveformCount; ++i)
    {
        if (upper == LfoWaveformNames[i])
            return i;
    }
    return kUnnamedWaveform;
}

// Unlike the waveform, the name must match exactly, case included. An absent name and an unknown
// one both read as type 0.
int readDistortionType(DomXMLFile& document, const char* key)
{
    const char* text = document.get(key, false);
    if (text == nullptr)
        return 0;
    for (int i = 0; i < DistortionTypeCount; ++i)
    {
        if (std::strcmp(text, DistortionTypeNames[i]) == 0)
            return i;
    }
    return 0;
}

// An index without a name in its table is left out: reading the absent name
// gives the reader's default again.
void writeTableName(DomXMLFile& document, const char* key, const char* const* names, int count, int index)
{
    // The document may be the project's earlier file, so skipping the write is not enough: the old
    // name would stay and be read back in place of the default.
    if (index >= 0 && index < count)
        document.set(key, names[index]);
    else
        document.remove(key);
}

// The band frequencies and quality factors that every load point shares: those
// of the first point that has bands. Points added by the runtime settings (the
// reset points, the boundary points) have none.
const std::vector<EqBand>* sharedBands(const std::vector<LoadPoint>& points)
{
    // The pointer returned points into the caller's vector and holds only as long as that vector
    // is not changed.
    for (const LoadPoint& point : points)
    {
        if (!point.bands.empty())
            return &point.bands;
    }
    // With no bands in any point the writer stores an empty shared list, which the reader accepts
    // because the points then have none either.
    return nullptr;
}
} // namespace

// Reads one section, chosen by isEngine. On false the settings hold their reset values; loadKVTP
// then gives up the whole load for the engine section, but only holds the file's own part for the
// exhaust section. The project path is not needed, as no file name is read here.
bool LoadSimulationSettings::loadKvtp(const std::string& /*projectPath*/, DomXMLFile& document)
{
    // Comes before every return, so neither an absent nor a refused section leaves settings from
    // an earlier load.
    reset();
    const char* const element = loadElement(isEngine);
    // A project without this section is valid: it gets the reset values and counts as read, so
    // loadKVTP does not hold the part.
    if (!document.has(element, nullptr))
        return true;
    char key[kProjectKeySize];

    // Everything is read into a copy first: a section that fails leaves the reset values.
    LoadSimulationRuntimeSettings loaded;
    std::snprintf(key, sizeof(key), "%s.lfo#waveform", element);
    loaded.waveform = readWaveform(document, key);
    std::snprintf(key, sizeof(key), "%s.lfo#harmonic", element);
    loaded.harmonic = document.getInt(key, 0);
    // Covers an absent key, which reads as 0, as well as a stored 0 or negative number: all become
    // 6.
    if (loaded.harmonic < 1)
        loaded.harmonic = 6;
    std::snprintf(key, sizeof(key), "%s.lfo#fadeStartRpm", element);
    loaded.fadeStartRpm = static_cast<float>(document.getInt(key, 0));
    std::snprintf(key, sizeof(key), "%s.lfo#fadeEndRpm", element);
    loaded.fadeEndRpm = static_cast<float>(document.getInt(key, 0));
    std::snprintf(key, sizeof(key), "%s.lfo#fadeMinScale", element);
    loaded.fadeMinScale = document.getFloat(key, 0.0f);
    // No key stores this flag and the writer writes none: a section that is present turns it on.
    loaded.lfoEnabled = true;

    std::snprintf(key, sizeof(key), "%s.order#distortionBeforeEqualizer", element);
    loaded.distortionBeforeEqualizer = document.getBool(key, false);
    std::snprintf(key, sizeof(key), "%s.invertWet#value", element);
    loaded.invertWet = document.getBool(key, false);
    std::snprintf(key, sizeof(key), "%s.gain#inputDb", element);
    // The file holds dB, memory a linear factor: -6 dB gives 10^(-6/20), about 0.501, and an
    // absent key reads as 0 dB, a factor of 1.
    loaded.inputGain = dbToGain(document.getFloat(key, 0.0f));
    std::snprintf(key, sizeof(key), "%s.gain#outputDb", element);
    loaded.outputGain = dbToGain(document.getFloat(key, 0.0f));

    // A section without bands is valid only when no load point has bands either.
    std::snprintf(key, sizeof(key), "%s.equalizer.band", element);
    // This count binds the whole section: each load point below must list exactly as many band
    // gains.
    const uint32_t bandCount = document.count(key);
    std::vector<EqBand> bands(bandCount);
    for (uint32_t j = 0; j < bandCount; ++j)
    {
        std::snprintf(key, sizeof(key), "%s.equalizer.band(%u)#frequency", element, j);
        bands[j].frequency = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.equalizer.band(%u)#qualityFactor", element, j);
        bands[j].quality = document.getFloat(key, 0.0f);
        // An absent key also reads as 0 and lands here. The replacement matters for the next save
        // too, since the writer refuses a section whose shared bands have a quality of 0.
        if (bands[j].quality == 0.0f)
        {
            Logger::instance()->error("LoadSimulationSettings::loadKvtp:Error: Invalid quality factor=0. Use default.\n");
            bands[j].quality = kDefaultQualityFactor;
        }
    }

    // Band 0 is low, 1 is mid and 2 is high. Only the first two have an upper frequency; no limit
    // is read for the high band.
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(0)#type", element);
    loaded.lowType = readDistortionType(document, key);
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(0)#maxFrequency", element);
    loaded.lowMaxFrequency = document.getFloat(key, 0.0f);
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(1)#type", element);
    loaded.midType = readDistortionType(document, key);
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(1)#maxFrequency", element);
    loaded.midMaxFrequency = document.getFloat(key, 0.0f);
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(2)#type", element);
    loaded.highType = readDistortionType(document, key);

    std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint", element);
    const uint32_t pointCount = document.count(key);
    // A section that exists must have at least one load point. The values read so far are dropped
    // with the local copy.
    if (pointCount == 0)
        return false;
    loaded.loadPoints.assign(pointCount, LoadPoint());
    for (uint32_t i = 0; i < pointCount; ++i)
    {
        LoadPoint& point = loaded.loadPoints[i];
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)#load", element, i);
        point.load = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)#wet", element, i);
        point.wet = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)#dry", element, i);
        point.dry = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)#gainDb", element, i);
        point.gainDb = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).lfo#amplitudeDb", element, i);
        point.lfoAmplitudeDb = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).lfo#offsetDb", element, i);
        point.lfoOffsetDb = document.getFloat(key, 0.0f);

        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).equalizer.band", element, i);
        const uint32_t pointBandCount = document.count(key);
        // The three checks together demand equal counts. Bands on one side only fail without a
        // message; two different non-zero counts, such as 3 in the point against 5 shared, are
        // also logged.
        if (bandCount == 0 && pointBandCount != 0)
            return false;
        if (bandCount != 0 && pointBandCount == 0)
            return false;
        if (pointBandCount != bandCount)
        {
            Logger::instance()->warning(
                "Error: Invalid number of EQ bands for loadpoint %d: %d != %d. Check KVTP file.\n",
                static_cast<int>(i), static_cast<int>(pointBandCount), static_cast<int>(bandCount));
            return false;
        }
        // Frequency and quality come from the shared list; only the gain, filled in below, belongs
        // to the point.
        point.bands = bands;
        for (uint32_t j = 0; j < bandCount; ++j)
        {
            std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).equalizer.band(%u)#gainDb", element, i, j);
            point.bands[j].gain = document.getFloat(key, 0.0f);
        }

        // The position in this array is the band index in the file, so its order must stay the
        // same as that of the drives array in the writer.
        float* const drives[3] = {&point.driveLow, &point.driveMid, &point.driveHigh};
        for (uint32_t k = 0; k < 3; ++k)
        {
            std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).bandDistortion.band(%u)#drive", element, i,
                          k);
            *drives[k] = document.getFloat(key, 0.0f);
        }
    }

    // The file may list the points in any order: loads 1, 0, 0.5 become 0, 0.5, 1. Points with
    // equal loads are kept, in file order.
    std::stable_sort(loaded.loadPoints.begin(), loaded.loadPoints.end(),
                     [](const LoadPoint& a, const LoadPoint& b) { return a.load < b.load; });
    // Added boundary points take flat copies of the bands, as the runtime
    // reader gives them: the equalizer heard is the one exported.
    loaded.ensureBoundaryLoadPoints();
    // Must follow the call above. If the section has bands, each point read from the file has them
    // by now, so the bare ones are those just added.
    loaded.shareBandListWithBarePoints();
    // Assigns the base class part only, once nothing can fail any more; members that
    // LoadSimulationSettings itself declares are not touched.
    LoadSimulationRuntimeSettings::operator=(loaded);
    return true;
}

// Updates the section key by key within the given document, then cuts each list to its present
// length. A return of false in the middle keeps the keys written up to there. The path serves only
// for the check and the messages.
bool KVTPXmlHandler::writeLoadDataToKvtp(const std::string& projectPath, DomXMLFile& document,
                                         const LoadSimulationSettings& settings)
{
    // Checked before the first key is set, so this refusal leaves the document unchanged.
    if (projectPath.empty())
    {
        Logger::instance()->error("Error: %s: output file not set.\n", kWriterName);
        return false;
    }
    const char* const element = loadElement(settings.isEngine);
    char key[kProjectKeySize];

    std::snprintf(key, sizeof(key), "%s.lfo#waveform", element);
    writeTableName(document, key, LfoWaveformNames, LfoWaveformCount, settings.waveform);
    std::snprintf(key, sizeof(key), "%s.lfo#harmonic", element);
    document.setInt(key, settings.harmonic);
    std::snprintf(key, sizeof(key), "%s.lfo#fadeStartRpm", element);
    // The reader takes whole numbers for both fade limits, so the fraction is cut off here: 1500.7
    // is stored as 1500.
    document.setInt(key, static_cast<int>(settings.fadeStartRpm));
    std::snprintf(key, sizeof(key), "%s.lfo#fadeEndRpm", element);
    document.setInt(key, static_cast<int>(settings.fadeEndRpm));
    std::snprintf(key, sizeof(key), "%s.lfo#fadeMinScale", element);
    setReadableFloat(document, key, settings.fadeMinScale, 2, 0.0f);

    std::snprintf(key, sizeof(key), "%s.order#distortionBeforeEqualizer", element);
    document.setBool(key, settings.distortionBeforeEqualizer);
    std::snprintf(key, sizeof(key), "%s.invertWet#value", element);
    document.setBool(key, settings.invertWet);
    std::snprintf(key, sizeof(key), "%s.gain#inputDb", element);
    // A factor of 0.5 is written as about -6.0206 dB and a factor of 0 as -200 dB. An infinite
    // factor has no finite dB value, so the reader's default of 0 dB is written.
    setReadableFloat(document, key, gainToDb(settings.inputGain), 6, 0.0f);
    std::snprintf(key, sizeof(key), "%s.gain#outputDb", element);
    setReadableFloat(document, key, gainToDb(settings.outputGain), 6, 0.0f);

    // The file has one frequency and one quality per band for the whole section, so those of the
    // first point with bands are written; later points add only their gains.
    const std::vector<EqBand>* found = sharedBands(settings.loadPoints);
    const std::vector<EqBand> shared = found != nullptr ? *found : std::vector<EqBand>();
    for (uint32_t j = 0; j < shared.size(); ++j)
    {
        // The reader would turn a stored 0 into kDefaultQualityFactor, so the file would not give
        // back what is in memory. The load points in the document have not been touched yet at
        // this stage.
        if (shared[j].quality == 0.0f)
        {
            Logger::instance()->warning("%s: Failed to save %s. Invalid QualityFactor=0\n", kWriterName,
                                        projectPath.c_str());
            return false;
        }
        std::snprintf(key, sizeof(key), "%s.equalizer.band(%u)#frequency", element, j);
        setReadableFloat(document, key, shared[j].frequency, 2, 0.0f);
        std::snprintf(key, sizeof(key), "%s.equalizer.band(%u)#qualityFactor", element, j);
        setReadableFloat(document, key, shared[j].quality, 2, kDefaultQualityFactor);
    }
    // The first index past the bands just written: after 5 bands, band(5) is removed until none is
    // left there. With no shared bands this starts at band(0) and empties the list, as the reader
    // needs for points without bands.
    std::snprintf(key, sizeof(key), "%s.equalizer.band(%u)", element, static_cast<uint32_t>(shared.size()));
    removeListEntriesFrom(document, key);

    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(0)#type", element);
    writeTableName(document, key, DistortionTypeNames, DistortionTypeCount, settings.lowType);
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(0)#maxFrequency", element);
    setReadableFloat(document, key, settings.lowMaxFrequency, 2, 0.0f);
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(1)#type", element);
    writeTableName(document, key, DistortionTypeNames, DistortionTypeCount, settings.midType);
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(1)#maxFrequency", element);
    setReadableFloat(document, key, settings.midMaxFrequency, 2, 0.0f);
    std::snprintf(key, sizeof(key), "%s.bandDistortion.band(2)#type", element);
    writeTableName(document, key, DistortionTypeNames, DistortionTypeCount, settings.highType);

    // A point without bands stands for a flat equalizer: the shared bands at 0 dB.
    std::vector<EqBand> flat = shared;
    // Only the gain is cleared; it is the one band value written per point. The copy keeps the
    // shared length, so a point using it passes the count check below.
    for (EqBand& band : flat)
        band.gain = 0.0f;

    uint32_t index = 0;
    for (const LoadPoint& point : settings.loadPoints)
    {
        const std::vector<EqBand>& bands = point.bands.empty() ? flat : point.bands;
        // Such a section would be refused by the reader. Only a point with bands of its own can
        // fail here, and points before it are already written.
        if (bands.size() != shared.size())
        {
            Logger::instance()->log("%s: Failed to save %s. Invalid load point %d, invalid number of EQ Bands %d != %d.\n",
                                    kWriterName, projectPath.c_str(), static_cast<int>(index),
                                    static_cast<int>(point.bands.size()), static_cast<int>(shared.size()));
            return false;
        }
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)#load", element, index);
        setReadableFloat(document, key, point.load, 6, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)#wet", element, index);
        setReadableFloat(document, key, point.wet, 6, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)#dry", element, index);
        setReadableFloat(document, key, point.dry, 6, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)#gainDb", element, index);
        setReadableFloat(document, key, point.gainDb, 6, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).lfo#amplitudeDb", element, index);
        setReadableFloat(document, key, point.lfoAmplitudeDb, 6, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).lfo#offsetDb", element, index);
        setReadableFloat(document, key, point.lfoOffsetDb, 6, 0.0f);

        for (uint32_t j = 0; j < bands.size(); ++j)
        {
            std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).equalizer.band(%u)#gainDb", element, index,
                          j);
            setReadableFloat(document, key, bands[j].gain, 6, 0.0f);
        }
        // Leftover gains must go, as the reader compares the number of bands in each point with
        // the shared count and refuses the section if they differ.
        std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).equalizer.band(%u)", element, index,
                      static_cast<uint32_t>(bands.size()));
        removeListEntriesFrom(document, key);

        // Low, mid, high, matching bands 0, 1 and 2 of the section's bandDistortion list. There
        // are always three, so no old entries need removing.
        const float drives[3] = {point.driveLow, point.driveMid, point.driveHigh};
        for (uint32_t k = 0; k < 3; ++k)
        {
            std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u).bandDistortion.band(%u)#drive", element,
                          index, k);
            setReadableFloat(document, key, drives[k], 6, 0.0f);
        }
        // Numbers the points in memory order without gaps; after the loop it equals the number of
        // points written.
        ++index;
    }
    // With 3 points written this names loadPoint(3), the first one left from a longer list.
    // Without the removal the reader would count the old points and load them along with the new
    // ones.
    std::snprintf(key, sizeof(key), "%s.loadPoints.loadPoint(%u)", element, index);
    removeListEntriesFrom(document, key);
    return true;
}
