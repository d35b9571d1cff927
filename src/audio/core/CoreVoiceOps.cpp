/*
 * Starts and stops voices and applies pause, volume, speed and pan to a single voice slot. play
 * builds an instance, puts it into a slot from findFreeVoice and then sets it up through the
 * setVoice functions, which find the voice by its slot and so need it installed first. Those
 * functions, the updateVoice functions and stopVoice expect the caller to hold the audio mutex,
 * while play, stop and stopAudioSource take it themselves. Volume and speed are stored as set and
 * then combined with the slot's 3D factors into the values the mixer reads.
 */
#include "audio/core/Core.h"

#include "audio/core/CoreCheck.h"
#include "audio/core/Filter.h"

#include <algorithm>
#include <cmath>

namespace SoLoud
{
handle Core::play(AudioSource& aSound, float aVolume, float aPan, float aRelativeSpeed, bool aPaused, handle aBus)
{
    // Done before the lock below, because stopAudioSource takes the mutex itself.
    if (aSound.mFlags & AudioSource::SINGLE_INSTANCE)
        stopAudioSource(aSound);
    // The instance is made outside the mutex: the output thread keeps mixing meanwhile.
    aSound.mSoloud = this;
    AudioSourceInstance* instance = aSound.createInstance();
    if (!instance)
        return 0;

    lockAudioMutex();
    const int slot = findFreeVoice();
    if (slot < 0)
    {
        unlockAudioMutex();
        delete instance;
        return UNKNOWN_ERROR;
    }
    const unsigned int voice = static_cast<unsigned int>(slot);
    // The id is given on the first play and kept, so all instances of one sound share it and
    // stopAudioSource can find them. Zero means the sound has no id yet.
    if (!aSound.mAudioSourceID)
        aSound.mAudioSourceID = mAudioSourceID++;
    mVoice[voice] = instance;
    instance->mAudioSourceID = aSound.mAudioSourceID;
    instance->mBusHandle = aBus;
    instance->mPlayIndex = mPlayIndex;
    instance->mBaseSamplerate = aSound.mBaseSamplerate;
    // Channel count and base sample rate must be in place before the calls further down:
    // setVoicePan chooses its layout by mChannels, and the speed setter multiplies
    // mBaseSamplerate.
    instance->mSamplerate = aSound.mBaseSamplerate;
    // The voice's blocks hold at most MAX_CHANNELS channels.
    instance->mChannels = std::min(aSound.mChannels, MAX_CHANNELS);
    instance->mStreamTime = 0.0;
    instance->mStreamPosition = 0.0;
    instance->mPlayLimit = aSound.mPlayLimit;
    instance->mLoopPoint = aSound.mLoopPoint;
    instance->mVoiceIndex = voice;
    instance->mFlags |= aSound.mFlags & (AudioSource::PROCESS_3D | AudioSource::LISTENER_RELATIVE |
                                         AudioSource::INAUDIBLE_KILL | AudioSource::INAUDIBLE_TICK);

    AudioSourceInstance3dData& data = m3dData[voice];
    data.m3dAttenuationModel = aSound.m3dAttenuationModel;
    data.m3dAttenuationRolloff = aSound.m3dAttenuationRolloff;
    data.m3dMinDistance = aSound.m3dMinDistance;
    data.m3dMaxDistance = aSound.m3dMaxDistance;
    data.m3dDopplerFactor = aSound.m3dDopplerFactor;
    data.mCollider = aSound.mCollider;
    data.mColliderData = aSound.mColliderData;
    data.mAttenuator = aSound.mAttenuator;
    // Neutral factors, replacing those of the slot's former voice. They must be set before
    // setVoiceVolume and setVoiceRelativePlaySpeed, which multiply by them.
    data.m3dVolume = 1.0f;
    data.mDopplerValue = 1.0f;

    const handle result = getHandleFromVoice(voice);
    // Wrapping after MAX_PLAY_INDEX keeps handles below the group range: index 0xffffe in the last
    // slot gives 0xffffe400, under 0xfffff000.
    mPlayIndex = mPlayIndex >= MAX_PLAY_INDEX ? 0 : mPlayIndex + 1;

    // Set while the mutex is still held, so a voice started paused is already paused when other
    // threads can reach it.
    if (aPaused)
        instance->mFlags |= AudioSourceInstance::PAUSED;
    setVoicePan(voice, aPan);
    // A negative volume selects the sound's own volume, as playBackground does with -1.
    setVoiceVolume(voice, aVolume < 0.0f ? aSound.mVolume : aVolume);
    // The first block starts at these gains instead of ramping up to them.
    for (unsigned int c = 0; c < MAX_CHANNELS; ++c)
        instance->mCurrentChannelVolume[c] = instance->mChannelVolume[c];
    instance->mPreviousOverallVolume = instance->mOverallVolume;
    setVoiceRelativePlaySpeed(voice, aRelativeSpeed < 0.0f ? 1.0f : aRelativeSpeed);

    // Each voice gets filter instances of its own, in the sound's slot order, which is also the
    // order readBlock runs them in.
    for (unsigned int i = 0; i < FILTERS_PER_STREAM; ++i)
    {
        if (aSound.mFilter[i])
            instance->mFilter[i] = aSound.mFilter[i]->createInstance();
    }
    mActiveVoiceDirty = true;
    unlockAudioMutex();
    return result;
}

handle Core::playBackground(AudioSource& aSound)
{
    const handle voice = play(aSound, -1.0f, 0.0f, 1.0f, false, 0);
    // The centred pan of play leaves left and right at about 0.707 each; this raises both to full
    // volume.
    setPanAbsolute(voice, 1.0f, 1.0f);
    return voice;
}

// The first free slot; with all taken, the unprotected voice with the lowest play index
// gives up its slot. -1 when every voice is protected.
int Core::findFreeVoice()
{
    // Slots from mHighestVoice up are free, so loops over the voices can stop there. The mark
    // drops by at most one slot per call.
    if (mHighestVoice > 0 && mVoice[mHighestVoice - 1] == nullptr)
        --mHighestVoice;
    int oldest = -1;
    // Above any play index, so the first unprotected voice found becomes the candidate.
    unsigned int oldestPlayIndex = 0xffffffff;
    for (unsigned int i = 0; i < VOICE_COUNT; ++i)
    {
        if (mVoice[i] == nullptr)
        {
            if (i + 1 > mHighestVoice)
                mHighestVoice = i + 1;
            return static_cast<int>(i);
        }
        if (!(mVoice[i]->mFlags & AudioSourceInstance::PROTECTED) && mVoice[i]->mPlayIndex < oldestPlayIndex)
        {
            oldestPlayIndex = mVoice[i]->mPlayIndex;
            oldest = static_cast<int>(i);
        }
    }
    // Deletes the voice and empties its slot, so play can store the new instance there.
    if (oldest >= 0)
        stopVoice(static_cast<unsigned int>(oldest));
    return oldest;
}

void Core::stop(handle aVoiceHandle)
{
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [this](unsigned int voice) { stopVoice(voice); });
    unlockAudioMutex();
}

void Core::stopAudioSource(AudioSource& aSound)
{
    if (!aSound.mAudioSourceID)
        return;
    lockAudioMutex();
    for (unsigned int i = 0; i < mHighestVoice; ++i)
    {
        if (mVoice[i] && mVoice[i]->mAudioSourceID == aSound.mAudioSourceID)
            stopVoice(i);
    }
    unlockAudioMutex();
}

void Core::stopVoice(unsigned int aVoice)
{
    SOLOUD_CHECK(mInsideAudioThreadMutex);
    if (!SOLOUD_CHECK(aVoice < VOICE_COUNT))
        return;
    mActiveVoiceDirty = true;
    AudioSourceInstance* voice = mVoice[aVoice];
    if (!voice)
        return;
    mVoice[aVoice] = nullptr;
    // Ownership entries are cleared before the delete, or they would point at a freed voice.
    for (AudioSourceInstance*& owner : mResampleDataOwner)
    {
        if (owner == voice)
            owner = nullptr;
    }
    delete voice;
    // Both flags cleared: the next voice in this slot differs from them once it is
    // measured, so its meters start afresh instead of going on with this voice's.
    mMeasureThisBlock[aVoice] = 0;
    mMeasuredLastBlock[aVoice] = 0;
}

void Core::setVoicePause(unsigned int aVoice, bool aPause)
{
    SOLOUD_CHECK(mInsideAudioThreadMutex);
    if (!SOLOUD_CHECK(aVoice < VOICE_COUNT))
        return;
    AudioSourceInstance* voice = mVoice[aVoice];
    if (!voice)
        return;
    mActiveVoiceDirty = true;
    // A direct pause or resume cancels a scheduled one.
    voice->mPauseScheduler.mActive = 0;
    if (aPause)
        voice->mFlags |= AudioSourceInstance::PAUSED;
    else
        voice->mFlags &= ~static_cast<unsigned int>(AudioSourceInstance::PAUSED);
}

void Core::setVoiceVolume(unsigned int aVoice, float aVolume)
{
    SOLOUD_CHECK(mInsideAudioThreadMutex);
    if (!SOLOUD_CHECK(aVoice < VOICE_COUNT))
        return;
    AudioSourceInstance* voice = mVoice[aVoice];
    if (!voice)
        return;
    mActiveVoiceDirty = true;
    voice->mSetVolume = aVolume;
    updateVoiceVolume(aVoice);
}

result Core::setVoiceRelativePlaySpeed(unsigned int aVoice, float aSpeed)
{
    SOLOUD_CHECK(mInsideAudioThreadMutex);
    if (!SOLOUD_CHECK(aVoice < VOICE_COUNT))
        return INVALID_PARAMETER;
    AudioSourceInstance* voice = mVoice[aVoice];
    if (!voice || !(aSpeed > 0.0f))
        return INVALID_PARAMETER;
    voice->mSetRelativePlaySpeed = aSpeed;
    updateVoiceRelativePlaySpeed(aVoice);
    return SO_NO_ERROR;
}

// Equal-power pan from -1 (left) to 1 (right); the other channels of a surround voice
// follow its front pair.
void Core::setVoicePan(unsigned int aVoice, float aPan)
{
    SOLOUD_CHECK(mInsideAudioThreadMutex);
    if (!SOLOUD_CHECK(aVoice < VOICE_COUNT))
        return;
    AudioSourceInstance* voice = mVoice[aVoice];
    if (!voice)
        return;
    voice->mPan = aPan;
    // Maps -1..1 to 0..90 degrees, so the squares of both gains add up to 1. Pan 0 gives 45
    // degrees and about 0.707 on each side; pan -1 gives left 1 and right 0.
    const double angle = (aPan + 1.0) * 3.14159265359 / 4.0;
    const float left = static_cast<float>(std::cos(angle));
    const float right = static_cast<float>(std::sin(angle));
    float* volume = voice->mChannelVolume;
    volume[0] = left;
    volume[1] = right;
    switch (voice->mChannels)
    {
    case 4:
        volume[2] = left;
        volume[3] = right;
        break;
    case 6:
        // Centre and subwoofer keep fixed gains whatever the pan; the remaining pairs copy left
        // and right.
        volume[2] = 0.70710677f;
        volume[3] = 1.0f;
        volume[4] = left;
        volume[5] = right;
        break;
    case 8:
        volume[2] = 0.70710677f;
        volume[3] = 1.0f;
        volume[4] = left;
        volume[5] = right;
        volume[6] = left;
        volume[7] = right;
        break;
    default:
        break;
    }
}

void Core::updateVoiceVolume(unsigned int aVoice)
{
    SOLOUD_CHECK(mInsideAudioThreadMutex);
    if (!SOLOUD_CHECK(aVoice < VOICE_COUNT))
        return;
    AudioSourceInstance* voice = mVoice[aVoice];
    if (!voice)
        return;
    // A set volume of 0.8 with a 3D volume of 0.5 gives 0.4. Keeping the set volume apart lets
    // this be recomputed when the 3D factor changes.
    voice->mOverallVolume = voice->mSetVolume * m3dData[aVoice].m3dVolume;
}

void Core::updateVoiceRelativePlaySpeed(unsigned int aVoice)
{
    SOLOUD_CHECK(mInsideAudioThreadMutex);
    if (!SOLOUD_CHECK(aVoice < VOICE_COUNT))
        return;
    AudioSourceInstance* voice = mVoice[aVoice];
    if (!voice)
        return;
    voice->mOverallRelativePlaySpeed = m3dData[aVoice].mDopplerValue * voice->mSetRelativePlaySpeed;
    // Speed works through the sample rate, from which mixVoice derives its step. A 44100 Hz voice
    // at speed 2 and Doppler 1 becomes 88200, two source frames per output frame at 44100 Hz.
    voice->mSamplerate = voice->mBaseSamplerate * voice->mOverallRelativePlaySpeed;
}
}
