/*
 * Takes volume, filter, mute and listener changes and passes them to the mixer. A group setting is
 * stored first, then applyToGroup has the group's playing and stopping sources fetch it again;
 * with no core it is just stored. Listener values wait in members until update hands them to the
 * core. The same update also finishes the stops whose fade-out has ended.
 */
#include "audio/SoftAudioDevice.h"

#include "audio/SoftAudioSource.h"
#include "audio/core/Core.h"
#include "base/Logger.h"

// True means out of range, and the caller must not index with the group: 127 passes, 128 warns.
bool SoftAudioDevice::warnGroup(uint32_t group)
{
    if (group < kGroupCount)
        return false;
    Logger::instance()->warning("SoftAudioDevice groupId must be less than %u.", kGroupCount);
    return true;
}

// The caller checks that there is a core. Each list lock is held while apply runs and is not
// recursive, so apply must not add to or remove from that list, or the thread would block on
// itself. The blocks end the first list lock before the second is taken.
void SoftAudioDevice::applyToGroup(uint32_t group, void (SoftAudioSource::*apply)())
{
    m_core->lockAudioMutex();
    {
        std::lock_guard<std::mutex> lock(m_playingLock);
        for (SoftAudioSource* source : m_playing)
        {
            if (source->getGroup() == group)
                (source->*apply)();
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_pendingStopLock);
        for (SoftAudioSource* source : m_pendingStops)
        {
            if (source->getGroup() == group)
                (source->*apply)();
        }
    }
    m_core->unlockAudioMutex();
}

float SoftAudioDevice::groupVolumeOf(uint32_t group)
{
    return warnGroup(group) ? 1.0f : m_groupVolume[group];
}

AudioGroupFilter SoftAudioDevice::groupFilterOf(uint32_t group)
{
    return warnGroup(group) ? AudioGroupFilter() : m_groupFilter[group];
}

void SoftAudioDevice::setGroupVolume(uint32_t group, float volume)
{
    // The range test must stand first, as it guards the array access after it.
    if (warnGroup(group) || m_groupVolume[group] == volume)
        return;
    // Stored before the sources are called: apply takes no arguments, so they can get the new
    // value just from the device.
    m_groupVolume[group] = volume;
    if (!m_core)
        return;
    applyToGroup(group, &SoftAudioSource::reapplyVolumeLocked);
}

void SoftAudioDevice::setGroupFilter(uint32_t group, float gainLF, float gainHF, float cutoffLow, float cutoffHigh,
                                     float resonanceLow, float resonanceHigh)
{
    if (warnGroup(group))
        return;
    AudioGroupFilter filter;
    filter.gainLF = gainLF;
    filter.gainHF = gainHF;
    // Zero, negative and NaN values all fail the comparison and take the default, so a cutoff of 0
    // becomes 5000. The gains are kept as given, zero included.
    filter.cutoffLow = cutoffLow > 0.0f ? cutoffLow : 5000.0f;
    filter.cutoffHigh = cutoffHigh > 0.0f ? cutoffHigh : 5000.0f;
    filter.resonanceLow = resonanceLow > 0.0f ? resonanceLow : 2.0f;
    filter.resonanceHigh = resonanceHigh > 0.0f ? resonanceHigh : 2.0f;
    const AudioGroupFilter& stored = m_groupFilter[group];
    // Compared after the defaults are filled in, so a cutoff of 0 against a stored 5000 is no
    // change and the sources are left alone.
    if (filter.gainLF == stored.gainLF && filter.gainHF == stored.gainHF && filter.cutoffLow == stored.cutoffLow &&
        filter.cutoffHigh == stored.cutoffHigh && filter.resonanceLow == stored.resonanceLow &&
        filter.resonanceHigh == stored.resonanceHigh)
        return;
    m_groupFilter[group] = filter;
    if (!m_core)
        return;
    applyToGroup(group, &SoftAudioSource::applyFilterLocked);
}

void SoftAudioDevice::setMasterVolume(float volume)
{
    // Kept while muted too, for setMuted to restore: muted at 0.8 and then set to 0.5, the device
    // comes back at 0.5.
    m_masterVolume = volume;
    if (!m_muted && m_core)
        m_core->setGlobalVolume(volume);
}

void SoftAudioDevice::setMuted(bool muted)
{
    if (muted == m_muted)
        return;
    if (m_core)
        m_core->setGlobalVolume(muted ? 0.0f : m_masterVolume);
    m_muted = muted;
}

void SoftAudioDevice::setListenerPosition(const float position[3])
{
    for (int i = 0; i < 3; ++i)
        m_listenerPosition[i] = position[i];
}

void SoftAudioDevice::setListenerVelocity(const float velocity[3])
{
    for (int i = 0; i < 3; ++i)
        m_listenerVelocity[i] = velocity[i] * 1000.0f;
}

void SoftAudioDevice::setListenerOrientation(const float at[3], const float up[3])
{
    for (int i = 0; i < 3; ++i)
    {
        m_listenerAt[i] = at[i];
        m_listenerUp[i] = up[i];
    }
}

void SoftAudioDevice::update()
{
    if (!m_core)
        return;
    m_core->set3dListenerPosition(m_listenerPosition[0], m_listenerPosition[1], m_listenerPosition[2]);
    m_core->set3dListenerVelocity(m_listenerVelocity[0], m_listenerVelocity[1], m_listenerVelocity[2]);
    m_core->set3dListenerAt(m_listenerAt[0], m_listenerAt[1], m_listenerAt[2]);
    m_core->set3dListenerUp(m_listenerUp[0], m_listenerUp[1], m_listenerUp[2]);
    // Comes after the four setters so that the voices are worked out against this update's
    // listener.
    m_core->update3dAudio();

    // Spares the audio mutex when nothing is fading. The count releases its own lock on return, so
    // below the audio mutex can be taken first, as the lock order asks. A stop added after this
    // test waits for the next update.
    if (getPendingStopCount() == 0)
        return;
    m_core->lockAudioMutex();
    {
        std::lock_guard<std::mutex> lock(m_pendingStopLock);
        for (auto it = m_pendingStops.begin(); it != m_pendingStops.end();)
        {
            // The result decides the removal: finishStopLocked must not call removePendingStop,
            // whose lock is already held here. Erasing returns the next entry, so the walk stays
            // valid.
            if ((*it)->finishStopLocked())
                it = m_pendingStops.erase(it);
            else
                ++it;
        }
    }
    m_core->unlockAudioMutex();
}
