#pragma once

#include "platform/IAudioDeviceListener.h"

namespace SoLoud
{
struct WasapiBackend;

// Turns endpoint changes into a re-open on the output thread: it only sets the backend's
// device-change flag and wakes the thread, from whatever thread the platform calls it on.
class MMNotificationClient : public IAudioDeviceListener
{
public:
    explicit MMNotificationClient(WasapiBackend* aBackend) : mBackend(aBackend) {}

    void onDeviceStateChanged(const char* aEndpointId, uint32_t aState) override;
    void onDeviceAdded(const char* aEndpointId) override;
    void onDeviceRemoved(const char* aEndpointId) override;
    void onDefaultDeviceChanged(AudioFlow aFlow, const char* aEndpointId) override;
    void onPropertyValueChanged(const char* aEndpointId) override;

private:
    void deviceChanged();

    WasapiBackend* mBackend;
};
}
