/*
 * Keeps one owned device pointer in a function-local static and swaps it atomically, deleting the
 * device that was replaced.
 */
#include "audio/ProcessAudioDevice.h"

#include "audio/IAudioDevice.h"

ProcessAudioDevice& ProcessAudioDevice::instance()
{
    static ProcessAudioDevice holder;
    return holder;
}

ProcessAudioDevice::~ProcessAudioDevice()
{
    install(nullptr);
}

void ProcessAudioDevice::install(IAudioDevice* device)
{
    delete m_device.exchange(device, std::memory_order_acq_rel);
}
