#pragma once

#include "platform/AudioEndpoint.h"
#include "platform/IAudioClient.h"

#include <memory>
#include <vector>

class IAudioDeviceListener;
class PlatformEvent;

// The endpoints of the machine and the streams opened on them. Look-ups return
// kAudioPlatformOk or a failure code; clients may outlive nothing of the platform
// (release them before it).
class IAudioPlatform
{
public:
    virtual ~IAudioPlatform() = default;

    // Short name of the platform ("ALSA", "virtual").
    virtual const char* name() const = 0;

    virtual int getDefaultEndpoint(AudioFlow flow, AudioEndpoint* endpoint) = 0;
    virtual int getActiveEndpoints(AudioFlow flow, std::vector<AudioEndpoint>* endpoints) = 0;
    virtual int findEndpoint(AudioFlow flow, const std::string& id, AudioEndpoint* endpoint) = 0;

    // Opens a stream on the endpoint; null when it cannot be opened.
    virtual std::unique_ptr<IAudioClient> activate(AudioFlow flow, const AudioEndpoint& endpoint) = 0;

    // Registers the one listener (null unregisters). Once this returns, no call of a
    // listener that was replaced is running or will start.
    virtual void setDeviceListener(IAudioDeviceListener* listener) = 0;

    // Waits until the event is signalled (true) or timeoutMs milliseconds of the
    // platform's clock have passed (false; a negative timeout waits for ever). A render
    // client given the event signals it through this wait.
    virtual bool waitForEvent(PlatformEvent& event, int timeoutMs) = 0;
};
