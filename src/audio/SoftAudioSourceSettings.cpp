/*
 * Changes a source's settings and passes them on to its voice if it has one. All but the pitch are
 * also stored, for a later play to use. The source's volume and filter gains are multiplied with
 * its group's. updateFilter decides the low-pass, keeps it in m_filter and reports what changed;
 * applyFilter takes the audio mutex to pass this on, while the functions ending in Locked need it
 * held already.
 */
#include "audio/SoftAudioSource.h"

#include "audio/SoftAudioDevice.h"
#include "audio/SoftAudioVoice.h"
#include "audio/core/Core.h"
#include "base/Logger.h"

// A voice that is fading out is not reached from here, only through reapplyVolumeLocked.
void SoftAudioSource::setVolume(float volume)
{
    m_volume = volume;
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle != 0)
        m_core->setVolume(voiceHandle, groupVolume() * volume);
}

// The level follows the new group at once. Its filter is read by the next filter update, its
// effect slot by the next play.
void SoftAudioSource::setGroup(uint32_t group)
{
    m_group = group;
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle != 0)
        m_core->setVolume(voiceHandle, groupVolume() * m_volume);
}

void SoftAudioSource::reapplyVolumeLocked()
{
    const float level = groupVolume() * m_volume;
    if (SoftAudioVoice* voice = voiceOf(getVoiceHandle()))
    {
        // A running fader would otherwise replace the new level.
        voice->mVolumeFader.mActive = 0;
        m_core->setVoiceVolume(voice->mVoiceIndex, level);
    }
    if (SoftAudioVoice* fading = voiceOf(m_stoppingHandle))
    {
        // A running fade starts again from the new level and takes as long as the
        // whole fade (its delay and fade time together) from now.
        if (fading->mVolumeFader.mActive > 0)
            fading->mVolumeFader.set(level, 0.0f, fading->mVolumeFader.mTime, fading->mStreamTime);
        else
            m_core->setVoiceVolume(fading->mVoiceIndex, level);
    }
}

void SoftAudioSource::setPosition(const float position[3])
{
    for (int i = 0; i < 3; ++i)
        m_position[i] = position[i];
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle != 0)
        m_core->set3dSourcePosition(voiceHandle, position[0], position[1], position[2]);
}

void SoftAudioSource::setVelocity(const float velocity[3])
{
    // Stored already scaled, so this call and play hand the core the same value: 0.005 becomes 5.
    for (int i = 0; i < 3; ++i)
        m_velocity[i] = velocity[i] * 1000.0f;
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle != 0)
        m_core->set3dSourceVelocity(voiceHandle, m_velocity[0], m_velocity[1], m_velocity[2]);
}

void SoftAudioSource::setDistanceRange(float minDistance, float maxDistance)
{
    m3dMinDistance = minDistance;
    m3dMaxDistance = maxDistance;
    // A range without width turns attenuation off: 1 and 10 fade with distance, 5 and 5 do not.
    m3dAttenuationModel =
        minDistance < maxDistance ? SoLoud::Core::FADED_EXPONENTIAL_DISTANCE : SoLoud::Core::NO_ATTENUATION;
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle != 0)
    {
        m_core->set3dSourceMinMaxDistance(voiceHandle, minDistance, maxDistance);
        m_core->set3dSourceAttenuation(voiceHandle, m3dAttenuationModel, m3dAttenuationRolloff);
    }
}

// Without a voice the call has no effect, since play takes a pitch of its own.
void SoftAudioSource::setPitch(float pitch)
{
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if (voiceHandle != 0)
        m_core->setRelativePlaySpeed(voiceHandle, pitch);
}

void SoftAudioSource::setFilter(float gainLF, float gainHF, float cutoffLow, float cutoffHigh, float resonanceLow,
                                float resonanceHigh)
{
    m_gainLF = gainLF;
    m_gainHF = gainHF;
    m_cutoffLow = cutoffLow;
    m_cutoffHigh = cutoffHigh;
    m_resonanceLow = resonanceLow;
    m_resonanceHigh = resonanceHigh;
    applyFilter();
}

// Works out the low-pass and stores it even when nothing plays, because the next voice starts from
// m_filter. A cutoff or resonance of 0 or less on the source means that the group's is used.
SoftAudioSource::FilterChange SoftAudioSource::updateFilter()
{
    const AudioGroupFilter group = m_device->groupFilterOf(m_group);
    const float cutoff = m_cutoffHigh > 0.0f ? m_cutoffHigh : group.cutoffHigh;
    const float resonance = m_resonanceHigh > 0.0f ? m_resonanceHigh : group.resonanceHigh;
    const float lf = group.gainLF * m_gainLF;
    const float hf = group.gainHF * m_gainHF;
    // Leaves the low-pass as it was and reports no change.
    if (lf < 1.0f)
    {
        if (hf >= 1.0f)
            Logger::instance()->warning("SoftAudioSource: High Pass filter is currently not supported.\n");
        else
            Logger::instance()->warning("SoftAudioSource: Band Pass filter is currently not supported.\n");
        return FilterChange();
    }
    FilterChange change;
    float wet = 0.0f;
    if (hf < 1.0f)
    {
        // The more the highs are cut, the more of the filtered signal is heard: 0.5 from the
        // source and 0.5 from the group make 0.25, so wet is 0.75. From 1 up, wet is 0 and the
        // filter is not heard.
        wet = 1.0f - hf;
        // Set whenever the filter accepts the values, even if they equal the old ones.
        change.parameters =
            m_filter.setParams(static_cast<float>(m_device->getSampleRate()), cutoff, resonance) == SoLoud::SO_NO_ERROR;
    }
    // Compared with the last stored value, not with the voice's. This works because voices are
    // created with the stored value and are told of later changes.
    change.wet = wet != m_filter.mDefaultWet;
    m_filter.mDefaultWet = wet;
    return change;
}

void SoftAudioSource::applyFilterToVoiceLocked(SoLoud::handle voiceHandle, const FilterChange& change)
{
    SoftAudioVoice* voice = voiceOf(voiceHandle);
    // The voice may have ended since its handle was read.
    if (voice == nullptr || voice->mFilter[0] == nullptr)
        return;
    SoLoud::FilterInstance* filter = voice->mFilter[0];
    filter->setFilterParameter(SoLoud::BiquadResonantFilter::WET, m_filter.mDefaultWet);
    if (change.parameters)
    {
        filter->setFilterParameter(SoLoud::BiquadResonantFilter::FREQUENCY, m_filter.mFrequency);
        filter->setFilterParameter(SoLoud::BiquadResonantFilter::RESONANCE, m_filter.mResonance);
    }
}

void SoftAudioSource::applyFilter()
{
    const FilterChange change = updateFilter();
    const SoLoud::handle voiceHandle = getVoiceHandle();
    if ((!change.wet && !change.parameters) || voiceHandle == 0)
        return;
    m_core->lockAudioMutex();
    applyFilterToVoiceLocked(voiceHandle, change);
    m_core->unlockAudioMutex();
}

void SoftAudioSource::applyFilterLocked()
{
    // Called once for both voices: a second call would find the wet value already stored and
    // report no change.
    const FilterChange change = updateFilter();
    if (!change.wet && !change.parameters)
        return;
    applyFilterToVoiceLocked(getVoiceHandle(), change);
    applyFilterToVoiceLocked(m_stoppingHandle, change);
}

// play picks the bus, so a slot can't be changed under a running voice. A source holds one slot at
// most, and -1 means none.
void SoftAudioSource::addEffect(int effectSlot)
{
    if (isPlaying())
    {
        Logger::instance()->error("SoftAudioSource: Attempted to add effect while audio source is playing.\n");
        return;
    }
    if (m_effectSlot != -1)
    {
        Logger::instance()->error("SoftAudioSource: Attempted to add more than one effect to audio source.\n");
        return;
    }
    m_effectSlot = effectSlot;
}

void SoftAudioSource::removeEffect(int effectSlot)
{
    if (isPlaying())
    {
        Logger::instance()->error("SoftAudioSource: Attempted to remove effect while audio source is playing.\n");
        return;
    }
    // Naming a slot the source does not hold changes nothing.
    if (m_effectSlot == effectSlot)
        m_effectSlot = -1;
}
