#pragma once

#include "audio/core/AlignedFloatBuffer.h"
#include "audio/core/AudioSource.h"
#include "audio/core/AudioSourceInstance3dData.h"
#include "audio/core/CaptureDevice.h"
#include "audio/core/CoreTypes.h"
#include "audio/core/Fader.h"
#include "audio/core/VoiceLoudnessSlot.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace SoLoud
{
class Filter;
class FilterInstance;

// The real-time mixer: up to VOICE_COUNT voices addressed by handles, of which the
// loudest mMaxActiveVoices are mixed into a planar float block on the audio output thread,
// each resampled to the output rate, filtered, panned and expanded to the output's
// channels; the sum is clipped. Every voice's level and loudness are measured.
//
// Threads. The output backend calls postinit and mix on the audio output thread; the
// device layer calls the handle operations from the GUI thread. Every handle operation
// and every mix holds the audio mutex (mix releases it before clipping); the device layer
// calls the voice-level operations (setVoice..., stopVoice, updateVoice...) with the
// mutex held. Values read without the mutex: mMixLoad, mSampleClock, mMeteringEnabled and
// the per-slot level and loudness (getVoiceLevel, getVoiceLoudnessMeter).
//
// The operations are spread over files by family: Core.cpp (life cycle, mutex, handles),
// CoreVoiceOps.cpp, CoreSetters.cpp, CoreGetters.cpp, CoreFilterOps.cpp, Core3d.cpp,
// CoreMix.cpp, CoreMixVoice.cpp, CoreMeter.cpp and CoreCapture.cpp.
class Core
{
public:
    // The functions the output backend installs.
    typedef void (*backendCleanupFunc)(Core* aCore);
    typedef void (*backendCloseRecordingFunc)(Core* aCore, CaptureDevice* aDevice);
    typedef result (*backendOpenRecordingFunc)(Core* aCore, CaptureDevice* aDevice, unsigned int aSamplerate);
    typedef result (*backendEnumerateRecordingFunc)(Core* aCore);
    // Fills aBuffer (aLength floats) from the endpoint: frames delivered, 0 for none yet,
    // negative on failure.
    typedef int (*backendReadRecordingFunc)(Core* aCore, CaptureDevice* aDevice, float* aBuffer, unsigned int aLength);
    typedef void (*backendSetUsageFunc)(Core* aCore, unsigned int aUsage);

    enum FLAGS
    {
        CLIP_ROUNDOFF = 1,
        ENABLE_VISUALIZATION = 2,
        LEFT_HANDED_3D = 4
    };

    enum ATTENUATION_MODELS
    {
        NO_ATTENUATION = 0,
        INVERSE_DISTANCE = 1,
        LINEAR_DISTANCE = 2,
        EXPONENTIAL_DISTANCE = 3,
        // 10^(-rolloff * r) over the distance range r in [0, 1], faded out to 0 over its last 8 %.
        FADED_EXPONENTIAL_DISTANCE = 4
    };

    // Speaker modes of the output (the channel counts follow from them).
    enum SPEAKER_MODES
    {
        SPEAKERS_MONO = 1,
        SPEAKERS_STEREO = 2,
        SPEAKERS_HEADPHONES = 3,
        SPEAKERS_QUAD = 4,
        SPEAKERS_5_1 = 5,
        SPEAKERS_7_1 = 6
    };

    Core();
    ~Core();
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    // --- Life cycle (device layer and output backend) ---
    // Sets the core up for an output (also after every re-open of the device): rate,
    // frames per mix, flags (CLIP_ROUNDOFF) and speaker mode.
    void postinit(unsigned int aSamplerate, unsigned int aBufferSize, unsigned int aFlags, unsigned int aSpeakerMode);
    // Runs the backend's cleanup (which stops the output thread) and destroys the audio mutex.
    void deinit();
    // Voices mixed at most per block (256 for the device); takes the audio mutex, since the
    // output thread may be mixing. INVALID_PARAMETER for 0 or VOICE_COUNT and more.
    result setMaxActiveVoiceCount(unsigned int aVoiceCount);
    void lockAudioMutex();
    void unlockAudioMutex();

    // --- Voices by handle (each takes the audio mutex) ---
    // Starts a voice: aVolume < 0 takes the source's volume, aRelativeSpeed < 0 is 1.
    // Returns its handle, UNKNOWN_ERROR when every slot holds a protected voice, 0 when the
    // source makes no instance.
    handle play(AudioSource& aSound, float aVolume = -1.0f, float aPan = 0.0f, float aRelativeSpeed = -1.0f,
                bool aPaused = false, handle aBus = 0);
    // Full volume on left and right, not paused, on the main output.
    handle playBackground(AudioSource& aSound);
    // A positional voice, left paused for the caller to start.
    handle play3d(AudioSource& aSound, float aPosX, float aPosY, float aPosZ, float aVelX = 0.0f, float aVelY = 0.0f,
                  float aVelZ = 0.0f, float aVolume = -1.0f, float aRelativeSpeed = -1.0f, handle aBus = 0);
    void stop(handle aVoiceHandle);
    // Stops every voice started from the source.
    void stopAudioSource(AudioSource& aSound);
    void setPause(handle aVoiceHandle, bool aPause);
    void setVolume(handle aVoiceHandle, float aVolume);
    // INVALID_PARAMETER for a speed <= 0.
    result setRelativePlaySpeed(handle aVoiceHandle, float aSpeed);
    void setPanAbsolute(handle aVoiceHandle, float aLVolume, float aRVolume, float aLBVolume = 0.0f,
                        float aRBVolume = 0.0f, float aCVolume = 0.0f, float aSVolume = 0.0f);
    // The voice outputs silence for that many frames first.
    void setDelaySamples(handle aVoiceHandle, unsigned int aSamples);
    float getInfo(handle aVoiceHandle, unsigned int aInfoKey);
    float getVolume(handle aVoiceHandle);
    float getRelativePlaySpeed(handle aVoiceHandle);
    // The voice slot, or -1 (the first voice of a group).
    int getVoiceFromHandle(handle aVoiceHandle);
    void setGlobalVolume(float aVolume);
    void setFilterParameter(unsigned int aVoice, unsigned int aFilterId, unsigned int aAttributeId, float aValue);

    // --- Voice-level operations (audio mutex held by the caller) ---
    void setVoicePause(unsigned int aVoice, bool aPause);
    void setVoiceVolume(unsigned int aVoice, float aVolume);
    result setVoiceRelativePlaySpeed(unsigned int aVoice, float aSpeed);
    void setVoicePan(unsigned int aVoice, float aPan);
    void stopVoice(unsigned int aVoice);
    void updateVoiceVolume(unsigned int aVoice);
    void updateVoiceRelativePlaySpeed(unsigned int aVoice);
    handle getHandleFromVoice(unsigned int aVoice) const;

    // --- Level and loudness of a voice slot (any thread, no lock) ---
    // The mean level in dB of the blocks measured since the last reset, 0 before the first.
    float getVoiceLevel(unsigned int aVoice) const;
    const LoudnessMeter& getVoiceLoudnessMeter(unsigned int aVoice) const;

    // --- 3D ---
    void set3dListenerPosition(float aX, float aY, float aZ);
    void set3dListenerAt(float aX, float aY, float aZ);
    void set3dListenerUp(float aX, float aY, float aZ);
    void set3dListenerVelocity(float aX, float aY, float aZ);
    void set3dSourceParameters(handle aVoiceHandle, float aPosX, float aPosY, float aPosZ, float aVelX, float aVelY,
                               float aVelZ);
    void set3dSourcePosition(handle aVoiceHandle, float aX, float aY, float aZ);
    void set3dSourceVelocity(handle aVoiceHandle, float aX, float aY, float aZ);
    void set3dSourceMinMaxDistance(handle aVoiceHandle, float aMinDistance, float aMaxDistance);
    void set3dSourceAttenuation(handle aVoiceHandle, unsigned int aAttenuationModel, float aRolloffFactor);
    // Recomputes the volumes, channel volumes and speeds of every positional voice (GUI thread).
    void update3dAudio();

    // --- Capture ---
    // Opens capture record aIndex for aFormat (0 16-bit, 1 float) at aSamplerate; its
    // device id goes to aDeviceId. UNKNOWN_ERROR for a bad index, NOT_IMPLEMENTED without a
    // backend, or the backend's error.
    result openRecordingDevice(unsigned int aIndex, unsigned int aFormat, unsigned int aSamplerate,
                               unsigned int* aDeviceId);
    // Up to aFrames frames (float or 16-bit, as opened) into aBuffer: the frames read, or -1.
    int readRecording(unsigned int aDeviceId, void* aBuffer, unsigned int aFrames);

    // --- Mixing (audio output thread) ---
    // Renders aSamples frames into mScratch, planar: channel c starts at c * aSamples.
    void mix(unsigned int aSamples);
    // Mixes the voices of bus aBus: aSamplesToRead frames per channel into aBuffer (channel
    // c at c * aBufferSize), with aScratch as the voices' working area (MAX_CHANNELS *
    // aSamplesToRead floats). With aAddMonoChannel the voices' mono mix also goes into the
    // plane after the last channel.
    void mixBus(float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize, float* aScratch, handle aBus,
                float aSamplerate, unsigned int aChannels, bool aAddMonoChannel);

    // --- Data (plain, as the backend and the device layer use it) ---
    void* mBackendData = nullptr;
    backendCleanupFunc mBackendCleanupFunc = nullptr;
    backendCloseRecordingFunc mBackendCloseRecordingFunc = nullptr;
    backendOpenRecordingFunc mBackendOpenRecordingFunc = nullptr;
    backendEnumerateRecordingFunc mBackendEnumerateRecordingFunc = nullptr;
    backendReadRecordingFunc mBackendReadRecordingFunc = nullptr;
    backendSetUsageFunc mBackendSetUsageFunc = nullptr;

    // Recursive like the critical section it stands for, so that the check after
    // entering reports a re-entry instead of deadlocking. Made by the device layer.
    std::unique_ptr<std::recursive_mutex> mAudioThreadMutex;
    std::atomic<bool> mInsideAudioThreadMutex{false};

    std::unique_ptr<VoiceLoudnessSlot[]> mVoiceLoudness;  // VOICE_COUNT slots
    unsigned char mMeasuredLastBlock[VOICE_COUNT];
    unsigned char mMeasureThisBlock[VOICE_COUNT];
    std::atomic<bool> mMeteringEnabled{true};

    unsigned int mMaxActiveVoices = 16;
    unsigned int mHighestVoice = 0;  // one past the highest occupied slot

    AlignedFloatBuffer mScratch;        // the clipped block, and the voices' working area
    AlignedFloatBuffer mOutputScratch;  // the mixed block before clipping
    unsigned int mScratchSize = 0;
    unsigned int mScratchNeeded = 0;
    // Two SAMPLE_GRANULARITY * MAX_CHANNELS blocks per active voice, and their owners.
    AlignedFloatBuffer mResampleData;
    std::vector<AudioSourceInstance*> mResampleDataOwner;
    // Per-slot mono blocks for metering, mLevelBlockFrames each.
    AlignedFloatBuffer mLevelBlocks;
    unsigned int mLevelBlockFrames = 0;
    // Where a looping voice's seek discards the frames it skips.
    AlignedFloatBuffer mSeekScratch;

    AudioSourceInstance* mVoice[VOICE_COUNT] = {};

    unsigned int mSamplerate = 0;
    unsigned int mChannels = 2;
    unsigned int mSpeakerMode = 0;
    const char* mBackendString = nullptr;
    unsigned int mBufferSize = 0;
    unsigned int mFlags = 0;
    float mGlobalVolume = 1.0f;
    float mPostClipScaler = 0.95f;
    unsigned int mPlayIndex = 0;
    unsigned int mAudioSourceID = 1;
    Fader mGlobalVolumeFader;

    std::atomic<uint64_t> mSampleClock{0};  // frames mixed so far
    double mStreamTime = 0.0;  // seconds mixed so far
    double mLastClockedTime = 0.0;

    Filter* mFilter[FILTERS_PER_STREAM] = {};
    FilterInstance* mFilterInstance[FILTERS_PER_STREAM] = {};

    // Gains (output channel x source channel) for each pair of channel counts 1, 2, 4, 6, 8.
    float mChannelMatrix[5][5][MAX_CHANNELS][MAX_CHANNELS] = {};

    std::atomic<float> mMixLoad{0.0f};  // microseconds of mixing per second of audio

    CaptureDevice mCaptureDevice[8];
    unsigned int mCaptureDeviceCount = 0;
    int mDefaultCaptureDevice = -1;

    float mVisualizationChannelVolume[MAX_CHANNELS] = {};
    float mVisualizationWaveData[256] = {};

    float m3dPosition[3] = {0.0f, 0.0f, 0.0f};
    float m3dAt[3] = {0.0f, 0.0f, 1.0f};
    float m3dUp[3] = {0.0f, 1.0f, 0.0f};
    float m3dVelocity[3] = {0.0f, 0.0f, 0.0f};
    float m3dSoundSpeed = 343.3f;
    float m3dSpeakerPosition[3 * MAX_CHANNELS] = {};
    AudioSourceInstance3dData m3dData[VOICE_COUNT];

    // Voice groups: the handles of each group (nothing in this system creates one).
    std::vector<std::vector<handle>> mVoiceGroup;

    unsigned int mActiveVoice[VOICE_COUNT] = {};
    unsigned int mActiveVoiceCount = 0;
    bool mActiveVoiceDirty = true;

private:
    // The 3D values of a voice computed outside the mutex, applied under it.
    struct Voice3dValues
    {
        float mVolume = 1.0f;
        float mDopplerValue = 1.0f;
        float mChannelVolume[MAX_CHANNELS] = {};
    };

    int findFreeVoice();
    // Slot of a voice handle (not a group), or -1; the caller holds the mutex.
    int voiceOfHandle(handle aVoiceHandle) const;
    // The handle's voice, or a group's first live voice; -1 for none. Mutex held.
    int firstVoice(handle aVoiceHandle);
    // Calls aOperation(slot) for every voice the handle names; the caller holds the mutex.
    template <typename Operation>
    void forEachVoice(handle aVoiceHandle, Operation aOperation);

    result allocateResampleBuffers();
    void allocateLevelBlocks(unsigned int aFrames);
    void growScratch(unsigned int aScratchSize);
    void calcActiveVoices();
    void mapResampleBuffers();
    void buildChannelMatrices();
    const float (*channelMatrix(unsigned int aSourceChannels, unsigned int aOutputChannels) const)[MAX_CHANNELS];

    bool mixVoice(AudioSourceInstance* aVoice, float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize,
                  float* aScratch, float aSamplerate, unsigned int aChannels, bool aAddMonoChannel, bool aAudible,
                  bool aMetering);
    bool readBlock(AudioSourceInstance* aVoice, bool aFiltered);
    void panAndExpand(AudioSourceInstance* aVoice, float* aBuffer, unsigned int aSamplesToRead,
                      unsigned int aBufferSize, const float* aScratch, unsigned int aChannels, bool aAddMonoChannel);
    void clip(unsigned int aSamples, float aVolume0, float aVolume1);
    void fillVisualization(unsigned int aSamples);
    void measureVoiceLevel(unsigned int aVoice);

    void compute3d(unsigned int aVoice, Voice3dValues& aValues) const;
    void apply3d(unsigned int aVoice, const Voice3dValues& aValues);
    void setSpeakerPositions();

    Voice3dValues m3dValues[VOICE_COUNT];  // update3dAudio's results between its two locks
};

template <typename Operation>
void Core::forEachVoice(handle aVoiceHandle, Operation aOperation)
{
    if (aVoiceHandle >= VOICE_GROUP_HANDLE)
    {
        const unsigned int group = aVoiceHandle & 0xfff;
        if (group >= mVoiceGroup.size())
            return;
        for (handle member : mVoiceGroup[group])
        {
            const int voice = voiceOfHandle(member);
            if (voice >= 0)
                aOperation(static_cast<unsigned int>(voice));
        }
        return;
    }
    const int voice = voiceOfHandle(aVoiceHandle);
    if (voice >= 0)
        aOperation(static_cast<unsigned int>(voice));
}
}
