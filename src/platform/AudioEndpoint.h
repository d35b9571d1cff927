#pragma once

#include "platform/AudioStreamFormat.h"

#include <cerrno>
#include <cstdint>
#include <string>

// Direction of an endpoint's stream.
enum class AudioFlow
{
    Render,
    Capture,
};

// Endpoint form factors.
constexpr uint32_t kAudioFormFactorRemoteNetworkDevice = 0;
constexpr uint32_t kAudioFormFactorSpeakers = 1;
constexpr uint32_t kAudioFormFactorLineLevel = 2;
constexpr uint32_t kAudioFormFactorHeadphones = 3;
constexpr uint32_t kAudioFormFactorMicrophone = 4;
constexpr uint32_t kAudioFormFactorHeadset = 5;
constexpr uint32_t kAudioFormFactorHandset = 6;
constexpr uint32_t kAudioFormFactorUnknown = 10;
// The endpoint carries no form factor at all (its property is empty).
constexpr uint32_t kAudioFormFactorEmpty = 0xFFFFFFFF;

// Endpoint states reported by state-change notifications.
constexpr uint32_t kAudioEndpointActive = 1;
constexpr uint32_t kAudioEndpointDisabled = 2;
constexpr uint32_t kAudioEndpointNotPresent = 4;
constexpr uint32_t kAudioEndpointUnplugged = 8;

// Result codes of the platform's endpoint look-ups, passed on by their callers.
constexpr int kAudioPlatformOk = 0;
constexpr int kAudioPlatformNotFound = -ENODEV;
constexpr int kAudioPlatformFailed = -EIO;

// One output or input endpoint as the platform lists it.
struct AudioEndpoint
{
    std::string id;     // stable for as long as the endpoint exists
    std::string name;   // for display
    uint32_t formFactor = kAudioFormFactorUnknown;
    // The format the endpoint mixes in, as far as the listing tells without opening a
    // stream on it.
    AudioStreamFormat mixFormat;
};
