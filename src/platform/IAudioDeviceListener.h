#pragma once

#include "platform/AudioEndpoint.h"

#include <cstdint>

// Told about endpoint changes, on a thread of the platform's own. Calls must return
// quickly and take no lock that the listener's owner may hold while unregistering.
class IAudioDeviceListener
{
public:
    virtual ~IAudioDeviceListener() = default;

    virtual void onDeviceStateChanged(const char* endpointId, uint32_t state) = 0;
    virtual void onDeviceAdded(const char* endpointId) = 0;
    virtual void onDeviceRemoved(const char* endpointId) = 0;
    virtual void onDefaultDeviceChanged(AudioFlow flow, const char* endpointId) = 0;
    virtual void onPropertyValueChanged(const char* endpointId) = 0;
};
