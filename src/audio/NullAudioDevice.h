#pragma once

#include "audio/IAudioDevice.h"

#include <cstdint>
#include <vector>

class NullAudioSource;
class PerformanceCounter;

// The silent device that takes over when no output can start. It has no audio thread:
// buffers and sources work as usual, and each update advances every playing source by
// the real time since the last one, pulling streams on the calling (GUI) thread.
class NullAudioDevice : public IAudioDevice
{
public:
    // counter: the clock that paces the sources (the steady clock when null); it must
    // outlive the device.
    explicit NullAudioDevice(PerformanceCounter* counter = nullptr);
    // Sources and buffers are deleted by their owners.
    ~NullAudioDevice() override = default;
    NullAudioDevice(const NullAudioDevice&) = delete;
    NullAudioDevice& operator=(const NullAudioDevice&) = delete;

    bool init(const AudioDeviceSettings& settings) override;
    const AudioLoaderEntry* getLoaderTable() override;
    uint32_t getSpeakerMode() override { return SpeakerModeStereo; }
    uint32_t getSampleRate() override { return 44100; }
    // Never null.
    IAudioBuffer* createBuffer(const AudioFileInfo& info) override;
    IAudioSource* createSource(const AudioSourceDesc& desc) override;

    void setListenerPosition(const float[3]) override {}
    void setListenerVelocity(const float[3]) override {}
    void setListenerOrientation(const float[3], const float[3]) override {}
    uint32_t getCapabilities() override { return 0; }
    void setReverbPreset(uint32_t, float, float, float, float, float, float, float, float, float, float, const float[3],
                         float, float, const float[3], float, float, float, float, float, float, float, float,
                         int32_t) override
    {
    }
    void getReverbPreset(uint32_t, ReverbProperties&) override {}
    void applyReverb(uint32_t, const ReverbProperties&, const ReverbProperties&, float, float) override {}
    void getEffectSlotReverb(uint32_t, ReverbProperties&) override {}
    void scaleEffectSlotGain(uint32_t, float) override {}
    void scaleEffectSlotDecayTime(uint32_t, float) override {}
    void scaleEffectSlotReflectionsGain(uint32_t, float) override {}
    void scaleEffectSlotLateReverbGain(uint32_t, float) override {}
    void setGroupVolume(uint32_t, float) override {}
    void setGroupFilter(uint32_t, float, float, float, float, float, float) override {}

    const char* getVendorName() override { return "KORVEL"; }
    const char* getDeviceName() override { return "NullAudioDevice"; }
    void getVersion(int* major, int* minor) override;

    uint32_t getSourceCount() override { return 0; }
    uint32_t getMaxSourceCount() override { return 0; }
    uint32_t getPlayingSourceCount() override { return 0; }
    uint32_t getMaxPlayingSourceCount() override { return 0; }
    uint32_t getStaticBufferCount() override { return 0; }
    uint32_t getMaxStaticBufferCount() override { return 0; }
    uint32_t getStreamedBufferCount() override { return 0; }
    uint32_t getMaxStreamedBufferCount() override { return 0; }
    uint32_t getMemoryBytes() override { return 0; }
    uint32_t getMaxMemoryBytes() override { return 0; }
    float getMixLoad() override { return 0.0f; }
    bool hasFailed() override { return false; }

    void setMasterVolume(float) override {}
    float getMasterVolume() override { return 0.0f; }
    void setMuted(bool) override {}
    bool isMuted() override { return false; }

    void update() override;

    uint32_t getRecordingDeviceCount() override { return 0; }
    bool getRecordingDeviceName(uint32_t, char[64]) override { return false; }
    uint32_t getRecordingDeviceSampleRate(uint32_t) override { return 0; }
    bool isRecordingSupported() override { return false; }
    int getDefaultRecordingDevice() override { return 0; }
    uint64_t getRecordingDeviceId(uint32_t) override { return 0; }
    void refreshRecordingDevices() override {}
    IAudioRecordingDevice* openRecordingDevice(int, int, uint32_t) override { return nullptr; }

    // The counter's ticks at the last init or update.
    uint64_t getClock() override { return m_lastTick; }
    double clockToMilliseconds(uint64_t clock) override { return ticksToMilliseconds(clock); }
    uint64_t millisecondsToClock(double ms) override;
    void getPlayingSources(std::vector<IAudioSource*>&) override {}
    void setVoiceMetering(int) override {}

    double ticksToMilliseconds(uint64_t ticks) const;

    // For the sources: they join when made and leave when destroyed.
    void removeSource(NullAudioSource* source);

private:
    std::vector<NullAudioSource*> m_sources;
    PerformanceCounter& m_counter;
    const double m_ticksPerMillisecond;
    uint64_t m_lastTick = 0;
};
