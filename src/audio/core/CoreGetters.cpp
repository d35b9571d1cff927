/*
 * Reads voice state for callers outside the mixer. The getters that take a handle hold the mutex
 * around both the lookup and the read, while the two level getters index a slot directly and take
 * no lock.
 */
#include "audio/core/Core.h"

namespace SoLoud
{
// The voice a getter reads: the handle's voice, or a group's first live voice.
int Core::firstVoice(handle aVoiceHandle)
{
    int found = -1;
    forEachVoice(aVoiceHandle, [&found](unsigned int voice) {
        if (found < 0)
            found = static_cast<int>(voice);
    });
    return found;
}

float Core::getInfo(handle aVoiceHandle, unsigned int aInfoKey)
{
    lockAudioMutex();
    const int voice = firstVoice(aVoiceHandle);
    const float value = voice >= 0 ? mVoice[voice]->getInfo(aInfoKey) : 0.0f;
    unlockAudioMutex();
    return value;
}

float Core::getVolume(handle aVoiceHandle)
{
    lockAudioMutex();
    const int voice = firstVoice(aVoiceHandle);
    // The volume as set, before any 3D or global factor; 0 for a handle without a voice.
    const float value = voice >= 0 ? mVoice[voice]->mSetVolume : 0.0f;
    unlockAudioMutex();
    return value;
}

float Core::getRelativePlaySpeed(handle aVoiceHandle)
{
    lockAudioMutex();
    const int voice = firstVoice(aVoiceHandle);
    // A handle without a voice reports the neutral speed 1, not 0.
    const float value = voice >= 0 ? mVoice[voice]->mSetRelativePlaySpeed : 1.0f;
    unlockAudioMutex();
    return value;
}

int Core::getVoiceFromHandle(handle aVoiceHandle)
{
    lockAudioMutex();
    const int voice = firstVoice(aVoiceHandle);
    unlockAudioMutex();
    // The slot can be given up or reused as soon as the mutex is released.
    return voice;
}

float Core::getVoiceLevel(unsigned int aVoice) const
{
    if (aVoice >= VOICE_COUNT)
        return 0.0f;
    const VoiceLoudnessSlot& slot = mVoiceLoudness[aVoice];
    const int count = slot.mLevelBlockCount.load(std::memory_order_relaxed);
    if (count <= 0)
        return 0.0f;
    // Average of the block levels in dB. Sum and count are separate relaxed atomics, so a read
    // during an update can pair values of neighbouring blocks.
    return slot.mLevelSum.load(std::memory_order_relaxed) / static_cast<float>(count);
}

const LoudnessMeter& Core::getVoiceLoudnessMeter(unsigned int aVoice) const
{
    // A reference has to be returned, so an index out of range yields slot 0's meter.
    return mVoiceLoudness[aVoice < VOICE_COUNT ? aVoice : 0].mMeter;
}
}
