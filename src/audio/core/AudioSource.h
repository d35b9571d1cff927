#pragma once

#include "audio/core/CoreTypes.h"
#include "audio/core/Fader.h"

namespace SoLoud
{
class AudioSource;
class AudioSourceInstance3dData;
class Core;
class Filter;
class FilterInstance;

// Decides how audible a positional voice is (1 = unchanged) before distance attenuation.
class AudioCollider
{
public:
    virtual ~AudioCollider();
    virtual float collide(Core* aCore, const AudioSourceInstance3dData& a3dData, int aUserData) = 0;
};

// Replaces the distance attenuation model of a positional voice.
class AudioAttenuator
{
public:
    virtual ~AudioAttenuator();
    virtual float attenuate(float aDistance, float aMinDistance, float aMaxDistance, float aRolloffFactor) = 0;
};

// One playing of a source: a voice of the core.
class AudioSourceInstance
{
public:
    enum FLAGS
    {
        PROTECTED = 1,          // never stolen for a new voice
        PAUSED = 2,
        PROCESS_3D = 4,
        LISTENER_RELATIVE = 8,
        INAUDIBLE = 16,
        INAUDIBLE_KILL = 32,
        INAUDIBLE_TICK = 64
    };

    AudioSourceInstance();
    virtual ~AudioSourceInstance();
    // Up to aSamplesToRead frames; channel c starts at aBuffer + c * aBufferSize. Returns
    // the frames delivered (fewer at the end of the sound).
    virtual unsigned int getAudio(float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize) = 0;
    virtual bool hasEnded() = 0;
    // Moves to aSeconds by reading and discarding from the start (rewinding first when the
    // target is not ahead); aScratch takes the discarded frames.
    virtual result seek(double aSeconds, float* aScratch, unsigned int aScratchSize);
    // NOT_IMPLEMENTED unless a voice can go back to its start.
    virtual result rewind();
    virtual float getInfo(unsigned int aInfoKey);

    unsigned int mPlayIndex = 0;
    unsigned int mLoopCount = 0;  // plays completed
    unsigned int mPlayLimit = 1;  // number of plays, 0 = endless
    unsigned int mFlags = 0;
    float mPan = 0.0f;
    // Gains per output channel; 1 until a pan sets them, so a mono voice reaches every
    // channel of a surround output.
    float mChannelVolume[MAX_CHANNELS] = {1, 1, 1, 1, 1, 1, 1, 1};
    float mSetVolume = 1.0f;
    float mOverallVolume = 1.0f;  // set volume * 3D volume
    float mBaseSamplerate = 44100.0f;
    float mSamplerate = 44100.0f;  // base rate * overall relative speed
    unsigned int mChannels = 1;
    float mSetRelativePlaySpeed = 1.0f;
    float mOverallRelativePlaySpeed = 1.0f;  // set speed * Doppler value
    double mStreamTime = 0.0;
    double mStreamPosition = 0.0;
    Fader mPanFader;
    Fader mVolumeFader;
    Fader mRelativePlaySpeedFader;
    Fader mPauseScheduler;
    Fader mStopScheduler;
    int mActiveFader = 0;
    // The gains the last mixed block ended with; the next block ramps from them.
    float mCurrentChannelVolume[MAX_CHANNELS] = {1, 1, 1, 1, 1, 1, 1, 1};
    float mPreviousOverallVolume = 1.0f;
    unsigned int mAudioSourceID = 0;
    handle mBusHandle = ~0u;
    FilterInstance* mFilter[FILTERS_PER_STREAM] = {};
    // The current and the previous source block, SAMPLE_GRANULARITY frames per channel.
    float* mResampleData[2] = {nullptr, nullptr};
    unsigned int mSrcOffset = 0;  // 12.20 position in the current block
    unsigned int mLeftoverSamples = 0;
    unsigned int mDelaySamples = 0;
    double mLoopPoint = 0.0;  // seconds
    unsigned int mVoiceIndex = 0;
};

// A sound that the core can play: it makes one instance per voice.
class AudioSource
{
public:
    enum FLAGS
    {
        SINGLE_INSTANCE = 1,
        VISUALIZATION_DATA = 2,
        PROCESS_3D = 4,
        LISTENER_RELATIVE = 8,
        DISTANCE_DELAY = 16,
        INAUDIBLE_KILL = 32,
        INAUDIBLE_TICK = 64
    };

    AudioSource();
    // Filter slot 0 to 7 for the voices started from now on (null clears it).
    virtual void setFilter(unsigned int aFilterId, Filter* aFilter);
    // Stops the voices still playing on the core it last played on.
    virtual ~AudioSource();
    virtual AudioSourceInstance* createInstance() = 0;

    unsigned int mFlags = 0;
    float mBaseSamplerate = 44100.0f;
    float mVolume = 1.0f;
    unsigned int mPlayLimit = 1;
    double mLoopPoint = 0.0;
    unsigned int mChannels = 1;
    unsigned int mAudioSourceID = 0;
    float m3dMinDistance = 1.0f;
    float m3dMaxDistance = 1000000.0f;
    float m3dAttenuationRolloff = 1.0f;
    unsigned int m3dAttenuationModel = 0;
    float m3dDopplerFactor = 1.0f;
    Filter* mFilter[FILTERS_PER_STREAM] = {};
    Core* mSoloud = nullptr;
    AudioCollider* mCollider = nullptr;
    AudioAttenuator* mAttenuator = nullptr;
    int mColliderData = 0;
};
}
