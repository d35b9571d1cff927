#pragma once

#include "audio/AudioStatistic.h"
#include "audio/IAudioDevice.h"
#include "audio/ReverbPresets.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace SoLoud
{
class Core;
}
class ReverbEffect;
class SoftAudioEffectBus;
class SoftAudioSource;

// The filter values of a volume group; sources read gainLF, gainHF, cutoffHigh and
// resonanceHigh.
struct AudioGroupFilter
{
    float gainLF = 1.0f;
    float gainHF = 1.0f;
    float cutoffLow = 5000.0f;
    float cutoffHigh = 5000.0f;
    float resonanceLow = 2.0f;
    float resonanceHigh = 2.0f;
};

// The audio device on the mixer core and its output backend, whose output thread mixes
// the voices of the sources made here.
//
// Locks: the core's audio mutex first, then either the playing-list lock or the
// pending-stop lock, never both. The playing list and the statistics also change on the
// output thread (voices that end there leave the list and free their readers).
class SoftAudioDevice : public IAudioDevice
{
public:
    static constexpr uint32_t kGroupCount = 128;
    static constexpr uint32_t kMaxActiveVoices = 256;
    static constexpr uint32_t kEffectSlotCount = 8;

    SoftAudioDevice();
    // Stops the output thread, then deletes the effect buses and the core. Buffers and
    // sources must be gone.
    ~SoftAudioDevice() override;
    SoftAudioDevice(const SoftAudioDevice&) = delete;
    SoftAudioDevice& operator=(const SoftAudioDevice&) = delete;

    bool init(const AudioDeviceSettings& settings) override;
    // A device whose core is mixed by the caller (SoLoud::Core::mix) instead of an output
    // thread: for tests and benchmarks. No device information is logged.
    bool initWithoutOutput(uint32_t sampleRate, uint32_t framesPerMix, uint32_t speakerMode);

    const AudioLoaderEntry* getLoaderTable() override;
    uint32_t getSpeakerMode() override { return m_speakerMode; }
    uint32_t getSampleRate() override { return m_sampleRate; }
    IAudioBuffer* createBuffer(const AudioFileInfo& info) override;
    // Null before the device is initialised.
    IAudioSource* createSource(const AudioSourceDesc& desc) override;

    void setListenerPosition(const float position[3]) override;
    void setListenerVelocity(const float velocity[3]) override;
    void setListenerOrientation(const float at[3], const float up[3]) override;
    uint32_t getCapabilities() override { return 7; }

    void setReverbPreset(uint32_t slot, float density, float diffusion, float gain, float gainHF, float gainLF,
                         float decayTime, float decayHFRatio, float decayLFRatio, float reflectionsGain,
                         float reflectionsDelay, const float reflectionsPan[3], float lateReverbGain,
                         float lateReverbDelay, const float lateReverbPan[3], float echoTime, float echoDepth,
                         float modulationTime, float modulationDepth, float airAbsorptionGainHF, float HFReference,
                         float LFReference, float roomRolloffFactor, int32_t decayHFLimit) override;
    void getReverbPreset(uint32_t slot, ReverbProperties& out) override;
    void applyReverb(uint32_t effectSlot, const ReverbProperties& a, const ReverbProperties& b, float mix,
                     float gain) override;
    void getEffectSlotReverb(uint32_t effectSlot, ReverbProperties& out) override;
    void scaleEffectSlotGain(uint32_t effectSlot, float factor) override;
    void scaleEffectSlotDecayTime(uint32_t effectSlot, float factor) override;
    void scaleEffectSlotReflectionsGain(uint32_t effectSlot, float factor) override;
    void scaleEffectSlotLateReverbGain(uint32_t effectSlot, float factor) override;

    void setGroupVolume(uint32_t group, float volume) override;
    void setGroupFilter(uint32_t group, float gainLF, float gainHF, float cutoffLow, float cutoffHigh,
                        float resonanceLow, float resonanceHigh) override;

    const char* getVendorName() override { return "KORVEL"; }
    const char* getDeviceName() override { return "SoftAudioDevice"; }
    void getVersion(int* major, int* minor) override;

    uint32_t getSourceCount() override { return m_sources.value(); }
    uint32_t getMaxSourceCount() override { return m_sources.maximum(); }
    uint32_t getPlayingSourceCount() override { return m_playingSources.value(); }
    uint32_t getMaxPlayingSourceCount() override { return m_playingSources.maximum(); }
    uint32_t getStaticBufferCount() override { return m_staticBuffers.value(); }
    uint32_t getMaxStaticBufferCount() override { return m_staticBuffers.maximum(); }
    uint32_t getStreamedBufferCount() override { return m_streamedBuffers.value(); }
    uint32_t getMaxStreamedBufferCount() override { return m_streamedBuffers.maximum(); }
    uint32_t getMemoryBytes() override { return m_memoryBytes.value(); }
    uint32_t getMaxMemoryBytes() override { return m_memoryBytes.maximum(); }
    float getMixLoad() override;
    bool hasFailed() override { return false; }

    void setMasterVolume(float volume) override;
    float getMasterVolume() override { return m_masterVolume; }
    void setMuted(bool muted) override;
    bool isMuted() override { return m_muted; }

    void update() override;

    uint32_t getRecordingDeviceCount() override;
    bool getRecordingDeviceName(uint32_t index, char out[64]) override;
    uint32_t getRecordingDeviceSampleRate(uint32_t index) override;
    bool isRecordingSupported() override { return true; }
    int getDefaultRecordingDevice() override;
    uint64_t getRecordingDeviceId(uint32_t index) override;
    void refreshRecordingDevices() override;
    IAudioRecordingDevice* openRecordingDevice(int index, int sampleFormat, uint32_t sampleRate) override;

    uint64_t getClock() override;
    double clockToMilliseconds(uint64_t clock) override;
    uint64_t millisecondsToClock(double ms) override;
    void getPlayingSources(std::vector<IAudioSource*>& sources) override;
    void setVoiceMetering(int enabled) override;

    // --- For the buffers, sources and readers of this device ---
    SoLoud::Core* getCore() const { return m_core.get(); }
    // Any thread.
    void addAudioMemory(uint32_t bytes) { m_memoryBytes.add(bytes); }
    void removeAudioMemory(uint32_t bytes) { m_memoryBytes.subtract(bytes); }
    void bufferDestroyed(bool streamed);
    void sourceDestroyed() { m_sources.subtract(1); }
    // A group's volume and filter; a group out of range warns and reads as the defaults.
    float groupVolumeOf(uint32_t group);
    AudioGroupFilter groupFilterOf(uint32_t group);
    // Playing list (the output thread removes sources whose voice ends).
    void addPlayingSource(SoftAudioSource* source);
    void removePlayingSource(SoftAudioSource* source);
    // Sources whose fade-out stop is running; the audio mutex may be held.
    void addPendingStop(SoftAudioSource* source);
    void removePendingStop(SoftAudioSource* source);
    size_t getPendingStopCount();
    // The bus a source plays on: its own effect slot's, else the first of its group's
    // effect list; null when that slot is not in use.
    SoftAudioEffectBus* effectBusFor(int effectSlot, uint32_t group);

private:
    // Steps of init around the backend: the core with its audio mutex, and what follows
    // once the output runs.
    void createCore();
    void finishInit();
    static bool warnGroup(uint32_t group);
    // Calls (source->*apply)() for every playing or stopping source of group, under the
    // core's audio mutex.
    void applyToGroup(uint32_t group, void (SoftAudioSource::*apply)());

    // An effect slot: its bus, the bus's two reverbs, and what the last applyReverb gave
    // it, which the scale operations start from.
    struct EffectSlot
    {
        std::unique_ptr<SoftAudioEffectBus> bus;
        std::unique_ptr<ReverbEffect> effectA;
        std::unique_ptr<ReverbEffect> effectB;
        ReverbProperties appliedA;
        ReverbProperties appliedB;
        float appliedGain = 1.0f;
    };
    // Both reverbs' requested value of one field set to factor times the applied one.
    void scaleEffectSlot(uint32_t effectSlot, float ReverbParameters::*field, float factor);
    void deleteEffectSlots();

    std::unique_ptr<SoLoud::Core> m_core;
    std::mutex m_playingLock;
    std::vector<SoftAudioSource*> m_playing;
    std::mutex m_pendingStopLock;
    std::unordered_set<SoftAudioSource*> m_pendingStops;
    float m_groupVolume[kGroupCount];
    AudioGroupFilter m_groupFilter[kGroupCount];
    bool m_muted = false;
    float m_masterVolume = 1.0f;
    float m_listenerPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_listenerVelocity[3] = {0.0f, 0.0f, 0.0f};  // times 1000
    float m_listenerAt[3] = {0.0f, 0.0f, 1.0f};
    float m_listenerUp[3] = {0.0f, 1.0f, 0.0f};
    AudioStatistic m_sources;
    AudioStatistic m_playingSources;
    AudioStatistic m_staticBuffers;
    AudioStatistic m_streamedBuffers;
    AudioStatistic m_memoryBytes;
    uint32_t m_speakerMode = SpeakerModeStereo;
    uint32_t m_sampleRate = 0;
    EffectSlot m_effectSlots[kEffectSlotCount];
    // Effect slots per volume group; nothing fills them, so a source without an effect
    // of its own plays without reverb.
    std::vector<uint32_t> m_groupEffects[kGroupCount];
    ReverbProperties m_reverbPresets[kReverbPresetCount];
};
