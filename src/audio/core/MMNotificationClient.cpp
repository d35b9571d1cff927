/*
 * Funnels the platform's endpoint notifications into one helper, deviceChanged; property changes
 * are ignored, and so is a new default capture device.
 */
#include "audio/core/MMNotificationClient.h"

#include "audio/core/WasapiBackend.h"

namespace SoLoud
{
void MMNotificationClient::deviceChanged()
{
    mBackend->mDeviceChanged.store(true);
    // Signalled after the store, so the woken thread finds the flag set.
    mBackend->mBufferEvent.signal();
}

void MMNotificationClient::onDeviceStateChanged(const char*, uint32_t)
{
    deviceChanged();
}

void MMNotificationClient::onDeviceAdded(const char*)
{
    deviceChanged();
}

void MMNotificationClient::onDeviceRemoved(const char*)
{
    deviceChanged();
}

void MMNotificationClient::onDefaultDeviceChanged(AudioFlow aFlow, const char*)
{
    if (aFlow == AudioFlow::Render)
        deviceChanged();
}

void MMNotificationClient::onPropertyValueChanged(const char*)
{
}
}
