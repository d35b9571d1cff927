#pragma once

#include "audio/AudioFileLoader.h"
#include "audio/ReverbProperties.h"

#include <cstdint>
#include <vector>

class IAudioBuffer;
class IAudioRecordingDevice;
class IAudioSource;

// Speaker layout of the output; the device information names them.
enum SpeakerMode : uint32_t
{
    SpeakerModeDefault = 0,
    SpeakerModeMono = 1,
    SpeakerModeStereo = 2,
    SpeakerModeStereoHeadphones = 3,
    SpeakerModeQuadraphonic = 4,
    SpeakerModeSurround51 = 5,
    SpeakerModeSurround71 = 6,
};

// What IAudioDevice::init asks for; 0 everywhere takes the output's own choices.
struct AudioDeviceSettings
{
    uint32_t speakerMode = SpeakerModeDefault;
    // 0 game media; 1 chat; 2 chat, preferring a headphone, headset or handset output.
    uint32_t usage = 0;
    // 0: the output's own mix rate.
    uint32_t sampleRate = 0;
};

struct AudioSourceDesc
{
    IAudioBuffer* buffer = nullptr;
    bool positional = false;
};

// The audio device as the rest of the system sees it. One device serves the whole
// process; it is used from the GUI thread.
class IAudioDevice
{
public:
    virtual ~IAudioDevice() = default;

    virtual bool init(const AudioDeviceSettings& settings) = 0;
    // The loaders sound files are read with, ended by a null row.
    virtual const AudioLoaderEntry* getLoaderTable() = 0;
    virtual uint32_t getSpeakerMode() = 0;
    virtual uint32_t getSampleRate() = 0;
    // Null when the sound cannot be held.
    virtual IAudioBuffer* createBuffer(const AudioFileInfo& info) = 0;
    virtual IAudioSource* createSource(const AudioSourceDesc& desc) = 0;

    virtual void setListenerPosition(const float position[3]) = 0;
    virtual void setListenerVelocity(const float velocity[3]) = 0;
    virtual void setListenerOrientation(const float at[3], const float up[3]) = 0;
    virtual uint32_t getCapabilities() = 0;

    // Reverb: preset slots 0 to 15 and effect slots 0 to 7. A source given an effect
    // slot (IAudioSource::addEffect) plays on the slot's bus, dry and through its reverbs.
    virtual void setReverbPreset(uint32_t slot, float density, float diffusion, float gain, float gainHF, float gainLF,
                                 float decayTime, float decayHFRatio, float decayLFRatio, float reflectionsGain,
                                 float reflectionsDelay, const float reflectionsPan[3], float lateReverbGain,
                                 float lateReverbDelay, const float lateReverbPan[3], float echoTime, float echoDepth,
                                 float modulationTime, float modulationDepth, float airAbsorptionGainHF,
                                 float HFReference, float LFReference, float roomRolloffFactor,
                                 int32_t decayHFLimit) = 0;
    virtual void getReverbPreset(uint32_t slot, ReverbProperties& out) = 0;
    // Two reverbs on the slot, blended by mix (0 only a, 1 only b), their gains scaled by
    // gain.
    virtual void applyReverb(uint32_t effectSlot, const ReverbProperties& a, const ReverbProperties& b, float mix,
                             float gain) = 0;
    // The values reverb a of a slot in use runs with, in the used fields of out.
    virtual void getEffectSlotReverb(uint32_t effectSlot, ReverbProperties& out) = 0;
    // A value of both reverbs of a slot in use set to factor times the applied one.
    virtual void scaleEffectSlotGain(uint32_t effectSlot, float factor) = 0;
    virtual void scaleEffectSlotDecayTime(uint32_t effectSlot, float factor) = 0;
    virtual void scaleEffectSlotReflectionsGain(uint32_t effectSlot, float factor) = 0;
    virtual void scaleEffectSlotLateReverbGain(uint32_t effectSlot, float factor) = 0;

    // Volume groups 0 to 127.
    virtual void setGroupVolume(uint32_t group, float volume) = 0;
    virtual void setGroupFilter(uint32_t group, float gainLF, float gainHF, float cutoffLow, float cutoffHigh,
                                float resonanceLow, float resonanceHigh) = 0;

    virtual const char* getVendorName() = 0;
    virtual const char* getDeviceName() = 0;
    virtual void getVersion(int* major, int* minor) = 0;

    // Statistics: each value and the highest it has reached.
    virtual uint32_t getSourceCount() = 0;
    virtual uint32_t getMaxSourceCount() = 0;
    virtual uint32_t getPlayingSourceCount() = 0;
    virtual uint32_t getMaxPlayingSourceCount() = 0;
    virtual uint32_t getStaticBufferCount() = 0;
    virtual uint32_t getMaxStaticBufferCount() = 0;
    virtual uint32_t getStreamedBufferCount() = 0;
    virtual uint32_t getMaxStreamedBufferCount() = 0;
    virtual uint32_t getMemoryBytes() = 0;
    virtual uint32_t getMaxMemoryBytes() = 0;
    // Microseconds of mixing per second of sound.
    virtual float getMixLoad() = 0;
    virtual bool hasFailed() = 0;

    virtual void setMasterVolume(float volume) = 0;
    virtual float getMasterVolume() = 0;
    virtual void setMuted(bool muted) = 0;
    virtual bool isMuted() = 0;

    // Positional audio and finished fades; called every 16 ms by the play panel.
    virtual void update() = 0;

    virtual uint32_t getRecordingDeviceCount() = 0;
    virtual bool getRecordingDeviceName(uint32_t index, char out[64]) = 0;
    virtual uint32_t getRecordingDeviceSampleRate(uint32_t index) = 0;
    virtual bool isRecordingSupported() = 0;
    virtual int getDefaultRecordingDevice() = 0;
    virtual uint64_t getRecordingDeviceId(uint32_t index) = 0;
    virtual void refreshRecordingDevices() = 0;
    // sampleFormat 1: float samples; anything else 16-bit integers. Null on failure.
    virtual IAudioRecordingDevice* openRecordingDevice(int index, int sampleFormat, uint32_t sampleRate) = 0;

    virtual uint64_t getClock() = 0;
    virtual double clockToMilliseconds(uint64_t clock) = 0;
    virtual uint64_t millisecondsToClock(double ms) = 0;
    // Appends the sources that are playing.
    virtual void getPlayingSources(std::vector<IAudioSource*>& sources) = 0;
    // Non-zero: every playing voice's level and loudness are measured.
    virtual void setVoiceMetering(int enabled) = 0;
};
