/*
 * Places voices in space around one listener and turns distance, direction and motion into volume,
 * Doppler value and per-channel gains. The setters only store listener, source and distance
 * settings. compute3d derives a voice's values from them without touching the voice, and apply3d
 * then copies the result into it. A new voice goes through both steps at once in play3d, while
 * later changes reach the sound at the next update3dAudio. Source data lives in m3dData, indexed
 * by voice slot and tagged with the handle it belongs to. compute3d also needs the table filled by
 * setSpeakerPositions.
 */
#include "audio/core/Core.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace SoLoud
{
namespace
{
struct Vec3
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// Reads exactly three consecutive floats, so a pointer into a packed table such as
// m3dSpeakerPosition works as well as a separate array.
Vec3 vec(const float* v)
{
    return {v[0], v[1], v[2]};
}

float dot(const Vec3& a, const Vec3& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// The order of the arguments sets the sign: cross(b, a) is the negative of cross(a, b). compute3d
// relies on this to get a side axis that points left.
Vec3 cross(const Vec3& a, const Vec3& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

float length(const Vec3& a)
{
    return std::sqrt(dot(a, a));
}

// A zero vector stays zero.
Vec3 normalize(const Vec3& a)
{
    const float l = length(a);
    if (l == 0.0f)
        return a;
    return {a.x / l, a.y / l, a.z / l};
}

Vec3 minus(const Vec3& a, const Vec3& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

Vec3 scaled(const Vec3& a, float s)
{
    return {a.x * s, a.y * s, a.z * s};
}

// Distance attenuation by model, the distance held inside [min, max].
float attenuation(unsigned int aModel, float aDistance, float aMin, float aMax, float aRolloff)
{
    // Below aMin the source gets no louder and beyond aMax no quieter. If the two limits cross,
    // aMin wins, because the outer max is applied last.
    const float distance = std::max(aMin, std::min(aMax, aDistance));
    switch (aModel)
    {
    case Core::INVERSE_DISTANCE:
        // With min 1 and rolloff 1, a distance of 4 gives 1 / (1 + 3) = 0.25.
        return aMin / (aMin + aRolloff * (distance - aMin));
    case Core::LINEAR_DISTANCE:
        // With min 1, max 101 and rolloff 1, a distance of 51 gives 1 - 50 / 100 = 0.5. A rolloff
        // above 1 takes the result below zero near aMax.
        return 1.0f - aRolloff * (distance - aMin) / (aMax - aMin);
    case Core::EXPONENTIAL_DISTANCE:
        // With min 1 and rolloff 2, a distance of 2 gives 2^-2 = 0.25.
        return std::pow(distance / aMin, -aRolloff);
    case Core::FADED_EXPONENTIAL_DISTANCE:
    {
        // Position between the limits, 0 at aMin and 1 at aMax; the division needs limits that
        // differ.
        const float range = (distance - aMin) / (aMax - aMin);
        float value = std::pow(10.0f, -aRolloff * range);
        // The last 8% of the range fades to silence. The factor is 12.5 - 11.5 = 1 at 0.92, so the
        // curve has no step there, and 0 at aMax.
        if (range > 0.92f)
            value *= 12.5f - 12.5f * range;
        return value;
    }
    default:
        return 1.0f;
    }
}
}

// The listener setters take no mutex and change no voice; compute3d picks the values up when it
// next runs.
void Core::set3dListenerPosition(float aX, float aY, float aZ)
{
    m3dPosition[0] = aX;
    m3dPosition[1] = aY;
    m3dPosition[2] = aZ;
}

void Core::set3dListenerAt(float aX, float aY, float aZ)
{
    m3dAt[0] = aX;
    m3dAt[1] = aY;
    m3dAt[2] = aZ;
}

void Core::set3dListenerUp(float aX, float aY, float aZ)
{
    m3dUp[0] = aX;
    m3dUp[1] = aY;
    m3dUp[2] = aZ;
}

void Core::set3dListenerVelocity(float aX, float aY, float aZ)
{
    m3dVelocity[0] = aX;
    m3dVelocity[1] = aY;
    m3dVelocity[2] = aZ;
}

// Position and velocity are stored under two separate locks, one for each call.
void Core::set3dSourceParameters(handle aVoiceHandle, float aPosX, float aPosY, float aPosZ, float aVelX,
                                 float aVelY, float aVelZ)
{
    set3dSourcePosition(aVoiceHandle, aPosX, aPosY, aPosZ);
    set3dSourceVelocity(aVoiceHandle, aVelX, aVelY, aVelZ);
}

void Core::set3dSourcePosition(handle aVoiceHandle, float aX, float aY, float aZ)
{
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [&](unsigned int voice) {
        AudioSourceInstance3dData& data = m3dData[voice];
        // The slot's 3D data may still carry another voice's handle, for instance when the current
        // voice was not started by play3d; such a slot is left alone. The return leaves only the
        // lambda, so a group's other voices are still visited and the mutex is still released.
        if (data.mHandle != getHandleFromVoice(voice))
            return;
        data.m3dPosition[0] = aX;
        data.m3dPosition[1] = aY;
        data.m3dPosition[2] = aZ;
    });
    unlockAudioMutex();
}

void Core::set3dSourceVelocity(handle aVoiceHandle, float aX, float aY, float aZ)
{
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [&](unsigned int voice) {
        AudioSourceInstance3dData& data = m3dData[voice];
        if (data.mHandle != getHandleFromVoice(voice))
            return;
        data.m3dVelocity[0] = aX;
        data.m3dVelocity[1] = aY;
        data.m3dVelocity[2] = aZ;
    });
    unlockAudioMutex();
}

void Core::set3dSourceMinMaxDistance(handle aVoiceHandle, float aMinDistance, float aMaxDistance)
{
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [&](unsigned int voice) {
        AudioSourceInstance3dData& data = m3dData[voice];
        if (data.mHandle != getHandleFromVoice(voice))
            return;
        data.m3dMinDistance = aMinDistance;
        data.m3dMaxDistance = aMaxDistance;
    });
    unlockAudioMutex();
}

void Core::set3dSourceAttenuation(handle aVoiceHandle, unsigned int aAttenuationModel, float aRolloffFactor)
{
    lockAudioMutex();
    forEachVoice(aVoiceHandle, [&](unsigned int voice) {
        AudioSourceInstance3dData& data = m3dData[voice];
        if (data.mHandle != getHandleFromVoice(voice))
            return;
        data.m3dAttenuationModel = aAttenuationModel;
        data.m3dAttenuationRolloff = aRolloffFactor;
    });
    unlockAudioMutex();
}

// The positional values are computed outside the mutex from data only this (GUI) thread
// writes; they reach the voices, which the output thread reads, under the mutex.
void Core::update3dAudio()
{
    unsigned int voices[VOICE_COUNT];
    AudioSourceInstance* instances[VOICE_COUNT];
    unsigned int count = 0;
    lockAudioMutex();
    for (unsigned int i = 0; i < mHighestVoice; ++i)
    {
        // Collects the 3D voices with their instance pointers, so that the second locked pass can
        // tell whether a slot still holds the same voice.
        if (mVoice[i] && (mVoice[i]->mFlags & AudioSourceInstance::PROCESS_3D))
        {
            // compute3d reads the flags from the 3D data, not from the voice, so they are copied
            // while the mutex is held.
            m3dData[i].mFlags = mVoice[i]->mFlags;
            instances[count] = mVoice[i];
            voices[count++] = i;
        }
    }
    unlockAudioMutex();

    for (unsigned int j = 0; j < count; ++j)
        compute3d(voices[j], m3dValues[voices[j]]);

    lockAudioMutex();
    for (unsigned int j = 0; j < count; ++j)
    {
        const unsigned int i = voices[j];
        // Only the output thread can have changed the slot meanwhile, and it only stops voices.
        if (mVoice[i] != instances[j])
            continue;
        apply3d(i, m3dValues[i]);
        AudioSourceInstance* voice = mVoice[i];
        // Voices below the threshold are marked inaudible, and those with INAUDIBLE_KILL are
        // stopped; the others lose the mark, so a source that comes nearer is heard again.
        if (voice->mOverallVolume < 0.0001f)
        {
            voice->mFlags |= AudioSourceInstance::INAUDIBLE;
            if (voice->mFlags & AudioSourceInstance::INAUDIBLE_KILL)
                stopVoice(i);
        }
        else
        {
            voice->mFlags &= ~static_cast<unsigned int>(AudioSourceInstance::INAUDIBLE);
        }
    }
    // Volumes and INAUDIBLE flags decide which voices are mixed, so the active list has to be
    // rebuilt.
    mActiveVoiceDirty = true;
    unlockAudioMutex();
}

handle Core::play3d(AudioSource& aSound, float aPosX, float aPosY, float aPosZ, float aVelX, float aVelY, float aVelZ,
                    float aVolume, float aRelativeSpeed, handle aBus)
{
    const handle voiceHandle = play(aSound, aVolume, 0.0f, aRelativeSpeed, true, aBus);
    unsigned int delay = 0;
    lockAudioMutex();
    // play has already returned and the mutex was free in between, so the slot is looked up again.
    // Without a slot the 3D setup is skipped and the delay stays 0.
    const int slot = voiceOfHandle(voiceHandle);
    if (slot >= 0)
    {
        const unsigned int i = static_cast<unsigned int>(slot);
        AudioSourceInstance* voice = mVoice[i];
        AudioSourceInstance3dData& data = m3dData[i];
        // Claims the slot's 3D data for this voice; the set3dSource methods ignore the slot unless
        // this handle matches.
        data.mHandle = voiceHandle;
        voice->mFlags |= AudioSourceInstance::PROCESS_3D;
        // Has to follow the PROCESS_3D change and precede compute3d, which looks at this copy for
        // LISTENER_RELATIVE.
        data.mFlags = voice->mFlags;
        data.m3dPosition[0] = aPosX;
        data.m3dPosition[1] = aPosY;
        data.m3dPosition[2] = aPosZ;
        data.m3dVelocity[0] = aVelX;
        data.m3dVelocity[1] = aVelY;
        data.m3dVelocity[2] = aVelZ;
        // Travel time of the sound in whole samples: 343 units at a sound speed of 343 and a
        // sample rate of 44100 give a delay of 44100 samples.
        if (aSound.mFlags & AudioSource::DISTANCE_DELAY)
        {
            Vec3 position = vec(data.m3dPosition);
            if (!(voice->mFlags & AudioSourceInstance::LISTENER_RELATIVE))
                position = minus(position, vec(m3dPosition));
            delay = static_cast<unsigned int>(std::floor(length(position) / m3dSoundSpeed * mSamplerate));
        }
        // A local result is used here because m3dValues is filled by update3dAudio outside the
        // mutex.
        Voice3dValues values;
        compute3d(i, values);
        apply3d(i, values);
        // No ramp-in: the first block starts at the positional gains.
        for (unsigned int c = 0; c < MAX_CHANNELS; ++c)
            voice->mCurrentChannelVolume[c] = voice->mChannelVolume[c];
        voice->mPreviousOverallVolume = voice->mOverallVolume;
        // The threshold for a new voice is higher than the 0.0001 of update3dAudio, so a voice
        // that starts at 0.002 is marked inaudible here and audible again at the next update. With
        // INAUDIBLE_KILL it is stopped at once, and the returned handle then names a stopped
        // voice.
        if (voice->mOverallVolume < 0.004f)
        {
            voice->mFlags |= AudioSourceInstance::INAUDIBLE;
            if (voice->mFlags & AudioSourceInstance::INAUDIBLE_KILL)
                stopVoice(i);
        }
        mActiveVoiceDirty = true;
    }
    unlockAudioMutex();
    setDelaySamples(voiceHandle, delay);
    return voiceHandle;
}

// Stores the values in the slot's 3D data and brings the voice's speed, channel volumes
// and volume up to date (mutex held).
void Core::apply3d(unsigned int aVoice, const Voice3dValues& aValues)
{
    // The 3D data is written first, so that the speed and volume updates below find the new
    // Doppler value and volume there.
    AudioSourceInstance3dData& data = m3dData[aVoice];
    data.m3dVolume = aValues.mVolume;
    data.mDopplerValue = aValues.mDopplerValue;
    std::memcpy(data.mChannelVolume, aValues.mChannelVolume, sizeof(data.mChannelVolume));
    updateVoiceRelativePlaySpeed(aVoice);
    std::memcpy(mVoice[aVoice]->mChannelVolume, data.mChannelVolume, sizeof(data.mChannelVolume));
    updateVoiceVolume(aVoice);
}

// Volume (collider, then attenuator or distance model), Doppler value and a gain per
// output channel from the source's direction in listener coordinates.
void Core::compute3d(unsigned int aVoice, Voice3dValues& aValues) const
{
    // Writes only to aValues, which lets update3dAudio call it without the mutex and play3d with
    // it. A collider or attenuator is therefore called in both situations.
    const AudioSourceInstance3dData& data = m3dData[aVoice];

    // Builds the listener's axes. With up (0, 1, 0) and at (0, 0, 1), side is (1, 0, 0), the
    // listener's left. The second cross product squares up an up vector that was not perpendicular
    // to at, and needs no normalizing because at and side are perpendicular unit vectors.
    const Vec3 at = normalize(vec(m3dAt));
    const Vec3 side = normalize(cross(vec(m3dUp), at));
    const Vec3 up = cross(at, side);

    Vec3 position = vec(data.m3dPosition);
    // A listener-relative position is already an offset from the listener; any other becomes one
    // here.
    if (!(data.mFlags & AudioSourceInstance::LISTENER_RELATIVE))
        position = minus(position, vec(m3dPosition));
    const float distance = length(position);

    // Without a collider the factor is 1, leaving the volume to the attenuation alone.
    float volume = data.mCollider ? data.mCollider->collide(const_cast<Core*>(this), data, data.mColliderData) : 1.0f;
    if (data.mAttenuator)
        volume *= data.mAttenuator->attenuate(distance, data.m3dMinDistance, data.m3dMaxDistance,
                                              data.m3dAttenuationRolloff);
    else
        volume *= attenuation(data.m3dAttenuationModel, distance, data.m3dMinDistance, data.m3dMaxDistance,
                              data.m3dAttenuationRolloff);
    aValues.mVolume = volume;

    // Doppler: velocities along the line from the source to the listener; positive
    // speeds close the distance for the source and open it for the listener.
    aValues.mDopplerValue = 1.0f;
    // At distance 0 there is no direction to measure along, and the value stays 1.
    if (distance > 0.0f)
    {
        const Vec3 towardListener = scaled(position, -1.0f / distance);
        const float speedOfSound = m3dSoundSpeed;
        const float factor = data.m3dDopplerFactor;
        // Caps both speeds at 99% of the point where the divisor would reach zero, which keeps it
        // positive. At a sound speed of 343 and factor 1, a source approaching at 34.3 gives 343 /
        // 308.7 = 1.11, a higher pitch.
        const float limit = speedOfSound / factor * 0.99f;
        const float listenerSpeed = dot(vec(m3dVelocity), towardListener);
        const float sourceSpeed = dot(vec(data.m3dVelocity), towardListener);
        aValues.mDopplerValue =
            (speedOfSound - factor * std::min(limit, listenerSpeed)) / (speedOfSound - factor * std::min(limit, sourceSpeed));
    }

    // Near sources pan less: the width moves toward 0.5 as the distance falls below a
    // few minimum distances. Headphones pan narrower than speakers to begin with.
    float width = mSpeakerMode == SPEAKERS_HEADPHONES ? 0.65f : 1.0f;
    width = std::max(0.5f, std::min(1.0f, width));
    // At distance 0 the exponential is 1 and the width exactly 0.5. At one minimum distance it is
    // about 0.18, so a width of 1 becomes about 0.91. A tiny minimum distance skips the step,
    // which divides by it.
    if (data.m3dMinDistance > 0.001f)
        width = width - std::exp(-1.7f * distance / data.m3dMinDistance) * (width - 0.5f);
    // Projects the offset on the listener's axes, giving x left, y up and z front as in the
    // speaker table. A source at the listener gives a zero vector and so a gain of 0.5 on each
    // directional speaker.
    Vec3 direction = normalize({dot(position, side), dot(position, up), dot(position, at)});
    if (mFlags & LEFT_HANDED_3D)
        direction.x = -direction.x;
    for (unsigned int c = 0; c < MAX_CHANNELS; ++c)
    {
        if (c >= mChannels)
        {
            aValues.mChannelVolume[c] = 0.0f;
            continue;
        }
        // A source straight to the left at width 1 gives the left stereo speaker, (0.894, 0,
        // 0.447) once normalized, 0.5 * 1.894 = 0.947 and the right one 0.053. At width 0.5 gains
        // stay between 0.25 and 0.75. A speaker at the origin has no direction and takes the full
        // signal.
        const Vec3 speaker = normalize(vec(m3dSpeakerPosition + 3 * c));
        if (speaker.x == 0.0f && speaker.y == 0.0f && speaker.z == 0.0f)
            aValues.mChannelVolume[c] = 1.0f;
        else
            aValues.mChannelVolume[c] = 0.5f * (1.0f + dot(direction, speaker) * width);
    }
}

// Speaker positions (x to the left, y up, z to the front) by output channel count.
void Core::setSpeakerPositions()
{
    // Three floats per channel, in channel order. The lengths don't matter, since compute3d
    // normalizes each entry. The zero triple in the two surround layouts marks a channel without
    // direction, which gets gain 1.
    static const float kMono[] = {0, 0, 1};
    static const float kStereo[] = {2, 0, 1, -2, 0, 1};
    static const float kQuad[] = {2, 0, 1, -2, 0, 1, 2, 0, -1, -2, 0, -1};
    static const float kSurround51[] = {2, 0, 1, -2, 0, 1, 0, 0, 1, 0, 0, 0, 2, 0, -1, -2, 0, -1};
    static const float kSurround71[] = {2, 0, 1, -2, 0, 1, 0, 0, 1, 0, 0, 0, 2, 0, 0, -2, 0, 0, 2, 0, -1, -2, 0, -1};
    // Clears the entries beyond the current channel count, so none survive from an earlier layout.
    std::memset(m3dSpeakerPosition, 0, sizeof(m3dSpeakerPosition));
    const float* positions = kStereo;
    switch (mChannels)
    {
    case 1: positions = kMono; break;
    case 4: positions = kQuad; break;
    case 6: positions = kSurround51; break;
    case 8: positions = kSurround71; break;
    default: break;
    }
    std::memcpy(m3dSpeakerPosition, positions, sizeof(float) * 3 * std::min(mChannels, MAX_CHANNELS));
}
}
