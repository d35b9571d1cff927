/*
 * Reads from and closes one capture endpoint, which the mixer core knows by its device id.
 */
#include "audio/SoftAudioRecordingDevice.h"

#include "audio/core/Core.h"

SoftAudioRecordingDevice::~SoftAudioRecordingDevice()
{
    if (!m_core->mBackendCloseRecordingFunc)
        return;
    // Closes nothing when none of the entries looked at has the id.
    for (unsigned int i = 0; i < m_core->mCaptureDeviceCount && i < 8; ++i)
    {
        if (m_core->mCaptureDevice[i].mDeviceId == m_deviceId)
        {
            m_core->mBackendCloseRecordingFunc(m_core, &m_core->mCaptureDevice[i]);
            return;
        }
    }
}

int SoftAudioRecordingDevice::read(float* buffer, uint32_t count)
{
    return m_core->readRecording(m_deviceId, buffer, count);
}
