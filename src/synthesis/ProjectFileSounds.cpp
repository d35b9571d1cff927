// The parts of the project file that name recordings: the granular ramps, the
// steady-loop lists and the static sounds.

#include "base/Logger.h"
#include "base/xml/DomXMLFile.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/ProjectFileFormat.h"
#include "synthesis/RuntimeSettingsFormat.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

namespace
{
// Passed both to getFloat in loadKvtp and to setReadableFloat in writeKvtp; the two must name the
// same default, or a rate could read back differently from what was saved.
const float kDefaultSampleRate = 44100.0f;

// Only 1 selects the deceleration ramp; 0 and any other value give the acceleration ramp. Reader
// and writer both take the element from here, so they cannot drift apart.
const char* rampElement(int rampType)
{
    return rampType == 1 ? "korvelSonovar.source.decelerationRamp" : "korvelSonovar.source.accelerationRamp";
}

const char* loopListElement(int isEngine)
{
    return isEngine != 0 ? "korvelSonovar.source.loops" : "korvelSonovar.source.loopsExhaust";
}

// The reason of a refusal "<path>: <reason>" without the path.
std::string refusalReason(const std::string& refusal, const std::string& path)
{
    // With path "a.wav", "a.wav: stereo" becomes "stereo". A refusal that is shorter than the
    // prefix or starts otherwise compares unequal and comes back whole.
    const std::string prefix = path + ": ";
    return refusal.compare(0, prefix.size(), prefix) == 0 ? refusal.substr(prefix.size()) : refusal;
}

// The stop flag is tested first, so a sound with both flags set is stored as the stop sound.
// readXML and writeXML depend on the same answer to find the same element.
const char* staticSoundElement(const StaticSoundSettings& sound)
{
    if (sound.isStop)
        return "korvelSonovar.source.stop";
    if (sound.isAlternative)
        return "korvelSonovar.source.startAlternative";
    return "korvelSonovar.source.start";
}
} // namespace

// Reads the ramp's settings first and its recording last. False means an invalid document, a
// recording that did not load or duplicate tags; a project that names no recording for this ramp
// is a success.
bool GranularSynthesisSettings::loadKvtp(const std::string& projectPath, DomXMLFile& document)
{
    // Tested before clear(), so an invalid document leaves the ramp as it was.
    if (!document.isValid())
        return false;
    clear();
    const char* const prefix =
        rampType == 1 ? "GranularSynthesisSettings::loadKvtp:Error: DEC " : "GranularSynthesisSettings::loadKvtp:Error: ACC ";
    const char* const element = rampElement(rampType);
    char key[kProjectKeySize];

    // This key holds no ramp element: both ramps read the same project-wide value, and they do so
    // before the filename test, so a ramp without a recording gets it too.
    if (document.has(kProjectFftWindowSizeKey, nullptr))
        fftWindowSize = document.getInt(kProjectFftWindowSizeKey, 0);

    std::snprintf(key, sizeof(key), "%s#filename", element);
    const char* fileName = document.get(key, false);
    if (fileName == nullptr)
        return true;
    const std::string path = resolveProjectFileName(projectPath, fileName);

    std::snprintf(key, sizeof(key), "%s#sampleRate", element);
    sampleRate = document.getFloat(key, kDefaultSampleRate);
    std::snprintf(key, sizeof(key), "%s#crossfadeTime", element);
    const float crossfadeSeconds = document.getFloat(key, 0.0f);
    // In float, as stored: 0.01 s at 44100 Hz must give 441 samples again.
    crossfade = saturateToInt(crossfadeSeconds * sampleRate);
    std::snprintf(key, sizeof(key), "%s#windowSize", element);
    windowSize = document.getInt(key, 0);

    std::snprintf(key, sizeof(key), "%s.tags.tag", element);
    const uint32_t tagCount = document.count(key);
    for (uint32_t i = 0; i < tagCount; ++i)
    {
        std::snprintf(key, sizeof(key), "%s.tags.tag(%u)#sample", element, i);
        const int sample = document.getInt(key, 0);
        std::snprintf(key, sizeof(key), "%s.tags.tag(%u)#frequency", element, i);
        // Keyed by sample position, so a second tag at the same sample overwrites the first and
        // leaves the map smaller than tagCount, which the check at the end detects.
        baseFrequencyTags[sample] = document.getFloat(key, 0.0f);
    }

    std::snprintf(key, sizeof(key), "%s.filters.grain", element);
    const uint32_t filterCount = document.count(key);
    for (uint32_t i = 0; i < filterCount; ++i)
    {
        std::snprintf(key, sizeof(key), "%s.filters.grain(%u)#sample", element, i);
        filterGrains.push_back(document.getInt(key, 0));
    }

    // On failure the path and the reason are kept: writeKvtp falls back on missingSourceFileName,
    // so saving the project does not lose the reference.
    if (!loadSource(path))
    {
        Logger::instance()->error("%s: Cannot read file '%s'.\n", prefix, path.c_str());
        missingSourceFileName = path;
        missingSourceReason = refusalReason(lastRefusal(), path);
        return false;
    }

    // Equal sizes prove that no two tags shared a sample. Tags at 100, 500 and 500 give a map of 2
    // against a count of 3, and the load fails although the recording was read. A ramp without
    // tags is reported but still succeeds.
    if (baseFrequencyTags.size() == tagCount)
    {
        if (tagCount == 0)
            Logger::instance()->error("%s: No base frequency data.\n", prefix);
        return true;
    }
    Logger::instance()->error("%s: Number base frequency invalid %d %d.\n", prefix,
                              static_cast<int>(baseFrequencyTags.size()), static_cast<int>(tagCount));
    return false;
}

bool GranularSynthesisSettings::writeKvtp(const std::string& projectPath, DomXMLFile& document) const
{
    // A ramp whose recording did not load is written as it stands, for the day it is back.
    const std::string& fileName = sourceFileName.empty() ? missingSourceFileName : sourceFileName;
    if (fileName.empty())
        return false;
    const char* const element = rampElement(rampType);
    char key[kProjectKeySize];

    std::snprintf(key, sizeof(key), "%s#filename", element);
    document.set(key, projectRelativeFileName(projectPath, fileName).c_str());
    std::snprintf(key, sizeof(key), "%s#sampleRate", element);
    setReadableFloat(document, key, sampleRate, 2, kDefaultSampleRate);
    std::snprintf(key, sizeof(key), "%s#crossfadeTime", element);
    // At a sample rate of 0 the division has no value, and any crossfade time reads
    // back as 0 samples: the default 0 is what the reader will produce.
    setReadableFloat(document, key, static_cast<float>(crossfade) / sampleRate, 4, 0.0f);
    std::snprintf(key, sizeof(key), "%s#windowSize", element);
    document.setInt(key, windowSize);

    // By sample position rather than in the hash map's order, so that saving a
    // project that was just loaded gives the same file again.
    std::vector<std::pair<int, float>> tags(baseFrequencyTags.begin(), baseFrequencyTags.end());
    std::sort(tags.begin(), tags.end());
    uint32_t index = 0;
    for (const auto& [sample, frequency] : tags)
    {
        std::snprintf(key, sizeof(key), "%s.tags.tag(%u)#sample", element, index);
        document.setInt(key, sample);
        std::snprintf(key, sizeof(key), "%s.tags.tag(%u)#frequency", element, index);
        setReadableFloat(document, key, frequency, 8, 0.0f);
        ++index;
    }
    // index now is the number of tags written. With 3 tags the entries 0 to 2 are current and
    // removal starts at tag(3), which drops what a longer list saved earlier left in the document.
    std::snprintf(key, sizeof(key), "%s.tags.tag(%u)", element, index);
    removeListEntriesFrom(document, key);

    index = 0;
    for (const int sample : filterGrains)
    {
        std::snprintf(key, sizeof(key), "%s.filters.grain(%u)#sample", element, index);
        document.setInt(key, sample);
        ++index;
    }
    std::snprintf(key, sizeof(key), "%s.filters.grain(%u)", element, index);
    removeListEntriesFrom(document, key);

    // Each ramp that has a recording writes this one shared key, so the ramp written last decides
    // its value.
    document.setInt(kProjectFftWindowSizeKey, fftWindowSize);
    return true;
}

// False has two sources: addLoopData refusing a loop outright, which ends the reading there, and a
// loop kept without its recording, which only shows after the whole list was read.
bool SteadyLoopSettings::loadKVTP(const std::string& projectPath, DomXMLFile& document)
{
    clear();
    m_lastRefusal.clear();
    const char* const kind = isEngine != 0 ? "engine" : "exhaust";
    const char* const list = loopListElement(isEngine);
    char key[kProjectKeySize];

    std::snprintf(key, sizeof(key), "%s.loop", list);
    const uint32_t count = document.count(key);
    for (uint32_t i = 0; i < count; ++i)
    {
        std::snprintf(key, sizeof(key), "%s.loop(%u)#filename", list, i);
        const char* fileName = document.get(key, false);
        const std::string path = resolveProjectFileName(projectPath, fileName != nullptr ? fileName : "");
        std::snprintf(key, sizeof(key), "%s.loop(%u)#rpmMin", list, i);
        const float rpmMin = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loop(%u)#rpmMax", list, i);
        const float rpmMax = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loop(%u)#rpmRecorded", list, i);
        const float rpmRoot = document.getFloat(key, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loop(%u)#gainDb", list, i);
        // The file stores decibels, memory a linear factor; a missing attribute gives 0 dB, which
        // is a factor of 1. writeKVTP converts back with gainToDb.
        const float gain = dbToGain(document.getFloat(key, 0.0f));
        std::snprintf(key, sizeof(key), "%s.loop(%u)#curveAlpha", list, i);
        const float curveAlpha = document.getFloat(key, 0.0f);

        // A loop whose recording is refused stays without sound, so that the
        // list keeps every loop of the file and the loops after it are read too.
        if (!addLoopData(path, rpmMin, rpmMax, rpmRoot, gain, curveAlpha, true))
        {
            Logger::instance()->error("Error: SteadyLoopSettings::loadKVTP: Invalid loops settings.\n");
            return false;
        }
    }

    const bool allLoaded = !hasMissingRecordings();
    if (!allLoaded)
        Logger::instance()->error("Error: SteadyLoopSettings::loadKVTP: Invalid loops settings.\n");
    const auto withSound = [](const LoopData& loop) { return loop.hasSound(); };
    // Counts loops with sound, not list entries, since loops with a refused recording stay in the
    // list. Three entries with one missing recording log 2/3, and the result is false.
    const uint32_t kept = static_cast<uint32_t>(std::count_if(loops.begin(), loops.end(), withSound));
    if (kept < count)
        Logger::instance()->warning(
            "Warning: SteadyLoopSettings::loadKVTP: %s: Missing loops, number of loops read = %d/%d\n", kind,
            static_cast<int>(kept), static_cast<int>(count));
    if (kept == 0)
        Logger::instance()->warning("Warning: SteadyLoopSettings::loadKVTP: %s: No loops.\n", kind);
    return allLoaded;
}

// False means that at least one loop was left out; the others are in the document all the same.
// notWritten may be null and is only appended to, so the caller can gather engine and exhaust
// loops in one list.
bool SteadyLoopSettings::writeKVTP(const std::string& projectPath, DomXMLFile& document,
                                    std::vector<std::string>* notWritten) const
{
    const char* const list = loopListElement(isEngine);
    if (loops.empty())
    {
        document.remove(list);
        return true;
    }

    char key[kProjectKeySize];
    uint32_t index = 0;
    bool allWritten = true;
    for (const LoopData& loop : loops)
    {
        // A file entry without a file cannot be read back; the other loops still can.
        if (loop.name.empty())
        {
            Logger::instance()->error("Error: Filename empty.\n");
            allWritten = false;
            if (notWritten != nullptr)
            {
                char description[96];
                std::snprintf(description, sizeof description, "%s loop at %g RPM", isEngine != 0 ? "engine" : "exhaust",
                              static_cast<double>(loop.rpmRoot));
                notWritten->push_back(description);
            }
            // index does not advance for a skipped loop, so the saved entries have no gaps: of
            // loops A, an unnamed one and C, A becomes loop(0) and C loop(1).
            continue;
        }
        std::snprintf(key, sizeof(key), "%s.loop(%u)#filename", list, index);
        document.set(key, projectRelativeFileName(projectPath, loop.name).c_str());
        std::snprintf(key, sizeof(key), "%s.loop(%u)#rpmMin", list, index);
        setReadableFloat(document, key, loop.rpmMin, 8, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loop(%u)#rpmMax", list, index);
        setReadableFloat(document, key, loop.rpmMax, 8, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loop(%u)#rpmRecorded", list, index);
        setReadableFloat(document, key, loop.rpmRoot, 8, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loop(%u)#gainDb", list, index);
        setReadableFloat(document, key, gainToDb(loop.gain), 6, 0.0f);
        std::snprintf(key, sizeof(key), "%s.loop(%u)#curveAlpha", list, index);
        setReadableFloat(document, key, loop.curveAlpha, 2, 0.0f);
        ++index;
    }
    // Everything from the first unused index on is left from an earlier save. When every loop was
    // skipped, index is 0 and the whole run of entries goes.
    std::snprintf(key, sizeof(key), "%s.loop(%u)", list, index);
    removeListEntriesFrom(document, key);
    return allWritten;
}

// These values must stay the same as the ones hasDefaultValues() tests: writeXML drops the element
// for them, and readXML calls this when the element is absent.
void StaticSoundSettings::resetValues()
{
    gain = 1.0f;
    fadeMs = 0;
    rpm = 0;
    useEqualPowerFade = false;
}

bool StaticSoundSettings::hasDefaultValues() const
{
    return gain == 1.0f && fadeMs == 0 && rpm == 0 && !useEqualPowerFade;
}

bool StaticSoundSettings::readXML(const std::string& projectPath, DomXMLFile& document)
{
    // The values stay until read: only the sound itself goes.
    name.clear();
    oggData.reset();
    pcmData.reset();
    bytes = 0;
    numSamples = 0;
    format = 0;

    const char* const element = staticSoundElement(*this);
    if (!document.has(element, nullptr))
    {
        resetValues();
        return true;
    }
    char key[kProjectKeySize];
    std::snprintf(key, sizeof(key), "%s#gainDb", element);
    gain = dbToGain(document.getFloat(key, 0.0f));
    std::snprintf(key, sizeof(key), "%s#fadeMs", element);
    fadeMs = document.getInt(key, 0);
    std::snprintf(key, sizeof(key), "%s#useEqualPowerFade", element);
    // Here the present value is the fallback, unlike the fixed defaults above, so a missing
    // attribute leaves the flag as it was.
    useEqualPowerFade = document.getBool(key, useEqualPowerFade);
    if (!isStop)
    {
        std::snprintf(key, sizeof(key), "%s#rpm", element);
        rpm = document.getInt(key, 0);
    }
    std::snprintf(key, sizeof(key), "%s#filename", element);
    const char* fileName = document.get(key, false);
    // writeXML saves such an element when a sound has changed values but no recording, so this is
    // a complete result and not a failure.
    if (fileName == nullptr)
        return true;
    return readSoundFile(resolveProjectFileName(projectPath, fileName));
}

bool StaticSoundSettings::writeXML(const std::string& projectPath, DomXMLFile& document) const
{
    const char* const element = staticSoundElement(*this);
    // Both conditions are needed: an unnamed sound with a gain of 0.5 still has something to save.
    if (name.empty() && hasDefaultValues())
    {
        document.remove(element);
        return true;
    }

    char key[kProjectKeySize];
    std::snprintf(key, sizeof(key), "%s#filename", element);
    // An old filename left in the element would bring back a recording that the sound no longer
    // has.
    if (name.empty())
        document.remove(key);
    else
        document.set(key, projectRelativeFileName(projectPath, name).c_str());
    std::snprintf(key, sizeof(key), "%s#gainDb", element);
    setReadableFloat(document, key, gainToDb(gain), 6, 0.0f);
    std::snprintf(key, sizeof(key), "%s#fadeMs", element);
    document.setInt(key, fadeMs);
    std::snprintf(key, sizeof(key), "%s#useEqualPowerFade", element);
    document.setBool(key, useEqualPowerFade);
    if (!isStop)
    {
        std::snprintf(key, sizeof(key), "%s#rpm", element);
        document.setInt(key, rpm);
    }
    return true;
}
