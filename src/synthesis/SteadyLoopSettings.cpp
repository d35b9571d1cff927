/*
 * Builds loops from recordings on disk and remembers why a recording is absent. addLoopData checks
 * the RPMs, loads the file through the scratch record, and hands the finished loop to the base
 * class, which sorts and checks the list. Reasons are kept by file name apart from the loops, so
 * the queries combine both: a note counts only while a loop of that name is in the list without
 * sound. validateLoopRpms is a separate, stricter check that touches no list.
 */
#include "synthesis/SteadyLoopSettings.h"

#include "base/Logger.h"
#include "synthesis/RecordingLoader.h"
#include "synthesis/RecordingStorage.h"

#include <algorithm>
#include <utility>

SteadyLoopSettings::SteadyLoopSettings(int isEngine) : isEngine(isEngine)
{
    resetScratchRecord(m_scratch);
}

SteadyLoopSettings::SteadyLoopSettings(const SteadyLoopSettings& other)
    : SteadyLoopRuntimeSettings(other), isEngine(other.isEngine), m_missingReasons(other.m_missingReasons)
{
    resetScratchRecord(m_scratch);
}

SteadyLoopSettings& SteadyLoopSettings::operator=(const SteadyLoopSettings& other)
{
    if (this != &other)
    {
        SteadyLoopRuntimeSettings::operator=(other);
        isEngine = other.isEngine;
        m_missingReasons = other.m_missingReasons;
        resetScratchRecord(m_scratch);
    }
    return *this;
}

void SteadyLoopSettings::clear()
{
    SteadyLoopRuntimeSettings::clear();
    m_missingReasons.clear();
}

// built must be another object, since the last step empties it. That clear also matters for the
// map, whose content after a move is unspecified. isEngine and the refusal text are not taken
// over.
void SteadyLoopSettings::takeLoops(SteadyLoopSettings& built)
{
    loops = std::move(built.loops);
    m_missingReasons = std::move(built.m_missingReasons);
    built.clear();
}

const std::string* SteadyLoopSettings::missingRecordingReason(const std::string& name) const
{
    for (const LoopData& loop : loops)
    {
        // A loop of the same name that has its sound is passed over, so an old note for a file
        // that has since loaded is not reported.
        if (loop.name == name && !loop.hasSound())
        {
            const auto found = m_missingReasons.find(name);
            return found != m_missingReasons.end() ? &found->second : nullptr;
        }
    }
    return nullptr;
}

std::vector<std::string> SteadyLoopSettings::missingRecordings() const
{
    std::vector<std::string> missing;
    for (const LoopData& loop : loops)
    {
        const std::string* reason = loop.hasSound() ? nullptr : missingRecordingReason(loop.name);
        if (reason != nullptr)
            missing.push_back(loop.name + ": " + *reason);
    }
    return missing;
}

bool SteadyLoopSettings::hasMissingRecordings() const
{
    // Needs no note, unlike missingRecordings: a soundless loop without one counts here but is not
    // listed there.
    return std::any_of(loops.begin(), loops.end(), [](const LoopData& loop) { return !loop.hasSound(); });
}

bool SteadyLoopSettings::addLoopData(const std::string& path, float rpmMin, float rpmMax, float rpmRoot, float gain,
                                     float curveAlpha, bool keepWithoutSound)
{
    LoopData loop;
    loop.name = path;
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.gain = gain;
    loop.curveAlpha = curveAlpha;
    m_lastRefusal.clear();
    // Checked before the file is read: the RPMs, not the recording, are at fault.
    std::string problem;
    if (!checkLoopRpmBounds(loop, "Loop", static_cast<uint32_t>(loops.size() + 1), &problem))
    {
        // Gives, for a third loop, "<path>: loop 3, RPM Max=120000 is not a number from 0 to
        // 100000".
        m_lastRefusal = path + ": loop " + std::to_string(loops.size() + 1) + ", " + problem;
        return false;
    }
    std::string reason;
    if (!loadAnalysisAudio(path.c_str(), m_scratch, &reason))
    {
        m_lastRefusal = path + ": " + reason;
        Logger::instance()->error("Error: SteadyLoopRuntimeSettings::addLoopData: Cannot read file '%s'\n",
                                  path.c_str());
        m_scratch.release();
        // A loop without a path is not kept, because its note is filed under the path.
        if (!keepWithoutSound || path.empty())
            return false;
        m_missingReasons[path] = reason;
        // The list's checks decide the result, so a kept loop can return true while lastRefusal
        // still holds the load error.
        return SteadyLoopRuntimeSettings::addLoopData(std::move(loop));
    }

    storeRecording(m_scratch, loop);
    return SteadyLoopRuntimeSettings::addLoopData(std::move(loop));
}

bool validateLoopRpms(float previousRpmRoot, float previousRpmMin, float previousRpmMax, float rpmRoot, float rpmMin,
                      float rpmMax)
{
    Logger* logger = Logger::instance();
    if (rpmMin < 0.0f || rpmMax < 0.0f || rpmRoot < 0.0f)
    {
        logger->error("Error: Invalid RPMs: Must be positive.\n");
        return false;
    }
    if (rpmMin > rpmMax)
    {
        logger->error("Error: Invalid RPMs: RPM min should be lower than RPM max.\n");
        return false;
    }
    // With a root of 1000, RPM max must be below 4000 and RPM min above 250. A root or minimum of
    // 0 fails, and the negated form also rejects NaN.
    if (!(rpmMax < 4.0f * rpmRoot && rpmRoot < 4.0f * rpmMin))
    {
        logger->error("Error: Maximum pitch is 4.\n");
        return false;
    }
    // The first row has no previous row to be checked against.
    if (previousRpmRoot == -1.0f || previousRpmMin == -1.0f || previousRpmMax == -1.0f)
        return true;
    // After a row with root 1000 and maximum 1500, this row must reach at least 1000 and start no
    // higher than 1500.
    if (previousRpmRoot > rpmMax || previousRpmMax < rpmMin)
    {
        logger->error("Error: Invalid RPMs: Current RPM max should be greater than previous RPM root.\n");
        return false;
    }
    // Limits only the step upwards: after a root of 1000, 3999 passes and 4000 fails.
    if (!(rpmRoot < 4.0f * previousRpmRoot))
    {
        logger->error("Error: Maximum pitch is 4 between RPM Roots.\n");
        return false;
    }
    return true;
}
