/*
 * Loads one recording as a start or stop sound. readSoundFile fills the scratch record first and
 * changes the name and sound only once that has succeeded, so a failed load leaves the previous
 * sound playable. Copies take the sound and flags but reset their own scratch record, and do not
 * take over the refusal text.
 */
#include "synthesis/StaticSoundSettings.h"

#include "base/Logger.h"
#include "synthesis/RecordingLoader.h"
#include "synthesis/RecordingStorage.h"

StaticSoundSettings::StaticSoundSettings(bool isStop, bool isAlternative)
    : isStop(isStop), isAlternative(isAlternative)
{
    resetScratchRecord(m_scratch);
}

StaticSoundSettings::StaticSoundSettings(const StaticSoundSettings& other)
    : StaticSoundRuntimeSettings(other), isStop(other.isStop), isAlternative(other.isAlternative)
{
    resetScratchRecord(m_scratch);
}

StaticSoundSettings& StaticSoundSettings::operator=(const StaticSoundSettings& other)
{
    if (this != &other)
    {
        StaticSoundRuntimeSettings::operator=(other);
        isStop = other.isStop;
        isAlternative = other.isAlternative;
        resetScratchRecord(m_scratch);
    }
    return *this;
}

bool StaticSoundSettings::readSoundFile(const std::string& path, std::string* formatText)
{
    // Returns before the refusal text is cleared, so the text of an earlier call stays.
    if (path.empty())
        return false;

    m_lastRefusal.clear();
    std::string reason;
    if (!loadAnalysisAudio(path.c_str(), m_scratch, &reason))
    {
        m_lastRefusal = path + ": " + reason;
        Logger::instance()->error("Error: StaticSoundSettings:: Cannot read file '%s'\n", path.c_str());
        m_scratch.release();
        return false;
    }

    name = path;
    storeRecording(m_scratch, *this);
    if (formatText != nullptr)
        *formatText = describeAudioFormat(m_scratch);
    return true;
}
