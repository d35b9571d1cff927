/*
 * Writes a source's debug table row and reports the metering of its voices. The metering switch
 * selects one of two layouts; header and row each read it, so their columns match only while it
 * stays the same. The row copies the voice's values under the audio mutex and formats them after
 * releasing it.
 */
#include "audio/SoftAudioSource.h"

#include "audio/SoftAudioBuffer.h"
#include "audio/SoftAudioVoice.h"
#include "audio/core/Core.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// Returns a pointer into path, not a copy: "sounds/step.wav" gives "step.wav", and a path without
// a slash comes back whole.
const char* baseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}
}

bool SoftAudioSource::printDebugHeader(char out[256])
{
    if (m_core->mMeteringEnabled.load(std::memory_order_relaxed))
        std::snprintf(out, 256, "name                                 group  i  voiceI  volume  rms  lufsI  lufsM");
    else
        std::snprintf(out, 256, "name                                 offset  loop/max  volume  pitch  group");
    return true;
}

// Returns false and leaves out unwritten when the source has no current voice; a fading one gets
// no row.
bool SoftAudioSource::printDebugRow(char out[256])
{
    const char* name = baseName(m_buffer->getName());
    const bool loudness = m_core->mMeteringEnabled.load(std::memory_order_relaxed);
    m_core->lockAudioMutex();
    SoftAudioVoice* voice = voiceOf(getVoiceHandle());
    if (voice == nullptr)
    {
        m_core->unlockAudioMutex();
        return false;
    }
    const unsigned int slot = voice->mVoiceIndex;
    const float volume = voice->mSetVolume;
    const float speed = voice->mSetRelativePlaySpeed;
    const unsigned int playsDone = voice->mLoopCount;
    const unsigned int playCount = voice->mPlayLimit;
    // The pending delay counts as negative progress: a voice that has played nothing and waits
    // 1200 frames shows -1200.
    const long played = std::lround(voice->getInfo(0)) - std::lround(voice->getInfo(3));
    m_core->unlockAudioMutex();

    if (loudness)
    {
        // The meter's values are atomics, so they can be read without the lock.
        const LoudnessMeter& meter = m_core->getVoiceLoudnessMeter(slot);
        std::snprintf(out, 256, "%-32.32s  %5u  %5u  %5d  %1.4f  %3.2f  %4.2f  %4.2f", name, m_group, slot,
                      static_cast<int>(slot), volume, m_core->getVoiceLevel(slot),
                      meter.integratedLoudness.load(std::memory_order_relaxed),
                      meter.momentaryLoudness.load(std::memory_order_relaxed));
    }
    else
    {
        std::snprintf(out, 256, "%-32.32s  %9d  %4u/%3u  %1.4f  %1.3f  %5u", name, static_cast<int>(played),
                      playsDone, playCount, volume, speed, m_group);
    }
    return true;
}

// Compares only the slot bits of the two handles and does not ask the core whether the voices
// still exist. Handle 12293 matches slot 4.
bool SoftAudioSource::ownsSlot(int voiceSlot) const
{
    for (const SoLoud::handle voiceHandle : {getVoiceHandle(), m_stoppingHandle})
    {
        if (voiceHandle != 0 && static_cast<int>(voiceHandle & 0xfff) - 1 == voiceSlot)
            return true;
    }
    return false;
}

float SoftAudioSource::getVoiceLevel(int voiceSlot)
{
    // Negative slots are turned away before the cast to unsigned.
    if (voiceSlot < 0 || !ownsSlot(voiceSlot))
        return 0.0f;
    return m_core->getVoiceLevel(static_cast<unsigned int>(voiceSlot));
}

float SoftAudioSource::getVoiceLoudness(int voiceSlot)
{
    // On a loudness scale 0 would be very loud, so a far lower value stands for no voice.
    if (voiceSlot < 0 || !ownsSlot(voiceSlot))
        return -300.0f;
    return m_core->getVoiceLoudnessMeter(static_cast<unsigned int>(voiceSlot)).momentaryLoudness.load(
        std::memory_order_relaxed);
}
