/*
 * Handle-based setters that take the audio mutex, let forEachVoice run a lambda on each voice slot
 * behind the handle, and release the mutex again. Most of the lambdas first switch off the fader
 * for the value they set, then store it directly or through the setVoice functions, which expect
 * the mutex to be held already. The mixing pass picks the new values up from the voice, ramping
 * volumes across its next block.
 */
#include "audio/core/Core.h"

namespace SoLoud
{
void Core::setPause(handle aVoiceHandle, bool aPause)
{
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [this, aPause](unsigned int voice) { setVoicePause(voice, aPause); });
    unlockAudioMutex();
}

void Core::setVolume(handle aVoiceHandle, float aVolume)
{
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [this, aVolume](unsigned int voice) {
        mVoice[voice]->mVolumeFader.mActive = 0;
        setVoiceVolume(voice, aVolume);
    });
    unlockAudioMutex();
}

result Core::setRelativePlaySpeed(handle aVoiceHandle, float aSpeed)
{
    // Written as a negated comparison so that NaN is refused along with zero and negative speeds,
    // before the mutex is taken.
    if (!(aSpeed > 0.0f))
        return INVALID_PARAMETER;
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [this, aSpeed](unsigned int voice) {
        mVoice[voice]->mRelativePlaySpeedFader.mActive = 0;
        setVoiceRelativePlaySpeed(voice, aSpeed);
    });
    unlockAudioMutex();
    return SO_NO_ERROR;
}

// Channel volumes by the voice's channel count: left and right always; quadraphonic
// adds the back pair; 5.1 centre, subwoofer and back pair; 7.1 centre, subwoofer, the
// side pair between front and back, and the back pair.
void Core::setPanAbsolute(handle aVoiceHandle, float aLVolume, float aRVolume, float aLBVolume, float aRBVolume,
                          float aCVolume, float aSVolume)
{
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [&](unsigned int slot) {
        AudioSourceInstance* voice = mVoice[slot];
        voice->mPanFader.mActive = 0;
        float* volume = voice->mChannelVolume;
        volume[0] = aLVolume;
        volume[1] = aRVolume;
        switch (voice->mChannels)
        {
        case 4:
            volume[2] = aLBVolume;
            volume[3] = aRBVolume;
            break;
        case 6:
            volume[2] = aCVolume;
            volume[3] = aSVolume;
            volume[4] = aLBVolume;
            volume[5] = aRBVolume;
            break;
        case 8:
            // The side pair is the mean of front and back: a left volume of 1.0 with a left back
            // volume of 0.5 gives 0.75.
            volume[2] = aCVolume;
            volume[3] = aSVolume;
            volume[4] = (aLVolume + aLBVolume) * 0.5f;
            volume[5] = (aRVolume + aRBVolume) * 0.5f;
            volume[6] = aLBVolume;
            volume[7] = aRBVolume;
            break;
        default:
            break;
        }
    });
    unlockAudioMutex();
}

void Core::setDelaySamples(handle aVoiceHandle, unsigned int aSamples)
{
    lockAudioMutex();
    // Replaces what is left of an earlier delay. mixVoice counts it down in output frames: with
    // 700 samples and passes of 512 frames, the first pass is silent and the sound starts at frame
    // 188 of the second.
    forEachVoice(aVoiceHandle, [this, aSamples](unsigned int voice) { mVoice[voice]->mDelaySamples = aSamples; });
    unlockAudioMutex();
}

// Under the mutex, since mix reads the volume and its fader.
void Core::setGlobalVolume(float aVolume)
{
    lockAudioMutex();
    mGlobalVolumeFader.mActive = 0;
    mGlobalVolume = aVolume;
    unlockAudioMutex();
}
}
