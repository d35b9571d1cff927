#pragma once

#include "audio/IAudioRecordingDevice.h"

namespace SoLoud
{
class Core;
}

// A capture endpoint opened through the mixer core; used from the GUI thread.
class SoftAudioRecordingDevice : public IAudioRecordingDevice
{
public:
    SoftAudioRecordingDevice(SoLoud::Core* core, unsigned int deviceId) : m_core(core), m_deviceId(deviceId) {}
    // Closes the endpoint through the backend.
    ~SoftAudioRecordingDevice() override;
    SoftAudioRecordingDevice(const SoftAudioRecordingDevice&) = delete;
    SoftAudioRecordingDevice& operator=(const SoftAudioRecordingDevice&) = delete;

    int read(float* buffer, uint32_t count) override;

private:
    SoLoud::Core* m_core;
    unsigned int m_deviceId;
};
