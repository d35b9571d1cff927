/*
 * Answers questions about the core's list of capture devices and opens one of them. The lookups by
 * index test it against getRecordingDeviceCount, which is 0 without a core, so that one test
 * covers both cases. An index belongs to the list as last enumerated and may mean another device
 * after a refresh.
 */
#include "audio/SoftAudioDevice.h"

#include "audio/SoftAudioRecordingDevice.h"
#include "audio/core/Core.h"

#include <algorithm>
#include <cstring>

namespace
{
constexpr uint32_t kCaptureRecords = 8;
}

uint32_t SoftAudioDevice::getRecordingDeviceCount()
{
    // With 11 devices found this gives 8, so the lookups accept indexes 0 to 7.
    return m_core ? std::min(m_core->mCaptureDeviceCount, kCaptureRecords) : 0;
}

bool SoftAudioDevice::getRecordingDeviceName(uint32_t index, char out[64])
{
    if (index >= getRecordingDeviceCount())
        return false;
    // Copies all 64 bytes, so out must have room for them; a name that fills the field loses its
    // last character to the terminator. On false, out is left untouched.
    std::memcpy(out, m_core->mCaptureDevice[index].mName, 64);
    out[63] = 0;
    return true;
}

uint32_t SoftAudioDevice::getRecordingDeviceSampleRate(uint32_t index)
{
    return index < getRecordingDeviceCount() ? m_core->mCaptureDevice[index].mNativeSampleRate : 0;
}

int SoftAudioDevice::getDefaultRecordingDevice()
{
    // Without a core this is -1, which openRecordingDevice turns down.
    return m_core ? m_core->mDefaultCaptureDevice : -1;
}

uint64_t SoftAudioDevice::getRecordingDeviceId(uint32_t index)
{
    return index < getRecordingDeviceCount() ? m_core->mCaptureDevice[index].mIdHash : 0;
}

void SoftAudioDevice::refreshRecordingDevices()
{
    if (m_core && m_core->mBackendEnumerateRecordingFunc)
        m_core->mBackendEnumerateRecordingFunc(m_core.get());
}

IAudioRecordingDevice* SoftAudioDevice::openRecordingDevice(int index, int sampleFormat, uint32_t sampleRate)
{
    // Tested before the cast below, where -1 would turn into a huge unsigned index.
    if (!m_core || index < 0)
        return nullptr;
    unsigned int deviceId = 0;
    const unsigned int format = sampleFormat == 1 ? 1 : 0;
    if (m_core->openRecordingDevice(static_cast<unsigned int>(index), format, sampleRate, &deviceId) !=
        SoLoud::SO_NO_ERROR)
        return nullptr;
    // Nothing here keeps the pointer, so the caller has to delete the object.
    return new SoftAudioRecordingDevice(m_core.get(), deviceId);
}
