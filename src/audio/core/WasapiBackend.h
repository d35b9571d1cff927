#pragma once

#include "audio/core/CoreTypes.h"
#include "platform/AudioEndpoint.h"
#include "platform/AudioStreamFormat.h"
#include "platform/IAudioClient.h"
#include "platform/IAudioPlatform.h"
#include "platform/PlatformEvent.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace SoLoud
{
class Core;
struct CaptureDevice;
class MMNotificationClient;

// The output backend's state, one per core (in the core's mBackendData): the platform's
// endpoint and stream it renders to, the output thread and its events, the negotiated
// format and pass size, and the lock that serialises a re-open against capture reads.
struct WasapiBackend
{
    std::shared_ptr<IAudioPlatform> mPlatform;
    AudioEndpoint mEndpoint;
    bool mHasEndpoint = false;
    std::unique_ptr<IAudioClient> mClient;
    // Signalled once per device period, by device-change notifications and by
    // setRenderDeviceUsage.
    PlatformEvent mBufferEvent;
    PlatformEvent mStopEvent;
    std::unique_ptr<std::thread> mThread;
    Core* mCore = nullptr;

    unsigned int mFramesPerPass = 0;
    unsigned int mRequestedBufferFrames = 0;
    unsigned int mPassesPerBuffer = 4;
    int64_t mBufferDuration = 0;  // 100-ns units
    unsigned int mSampleRate = 0;
    // Set by notification threads and setRenderDeviceUsage, taken by the output thread.
    std::atomic<bool> mDeviceChanged{false};

    std::unique_ptr<MMNotificationClient> mNotificationClient;
    AudioStreamFormat mStreamFormat;
    unsigned int mCoreFlags = 0;
    unsigned int mOutputSampleType = 0;  // 0 32-bit float, 1 16-bit integer
    std::atomic<unsigned int> mUsage{0};  // 0 normal, 1 voice chat, 2 voice chat on a personal device
    std::mutex mLock;

    // Mix load: the last 64 per-pass figures (output thread only).
    float mLoadRing[64] = {};
    unsigned int mLoadCount = 0;
    unsigned int mLoadNext = 0;
    double mLoadSum = 0.0;
};

// The capture object of one capture record (in the record's mBackendData).
struct WasapiCapture
{
    AudioEndpoint mEndpoint;
    bool mHasEndpoint = false;  // open
    std::unique_ptr<IAudioClient> mClient;
    unsigned int mDeviceSampleFormat = 3;  // 0 32-bit float, 1 16-bit, 2 32-bit integer, 3 unsupported
    unsigned int mBytesPerSample = 0;
    unsigned int mChannels = 0;
    std::string mEndpointId;  // at most 128 UTF-16 units
    bool mPresent = false;
    unsigned int mPacketFramesDelivered = 0;
    std::mutex* mLock = nullptr;  // the backend's
};

// Opens the output on the platform's chosen endpoint, sets up the core for it and starts
// the output thread. aSampleRate 0 takes the endpoint's rate; aSpeakerMode 0 its layout.
// SO_NO_ERROR or UNKNOWN_ERROR; on failure the core's deinit cleans up.
result initWasapi(Core* aCore, unsigned int aSampleRate, unsigned int aBufferFrames, unsigned int aSpeakerMode,
                  unsigned int aUsage);
// Stops the output thread and releases everything (through the core's deinit).
void cleanupWasapi(Core* aCore);
// Stores the usage and makes the output thread re-open the endpoint.
void setRenderDeviceUsage(Core* aCore, unsigned int aUsage);

// Capture endpoints as the core's capture records.
result enumerateCaptureDevices(Core* aCore);
result openCaptureDevice(Core* aCore, CaptureDevice* aDevice, unsigned int aSampleRate);
void closeCaptureDevice(Core* aCore, CaptureDevice* aDevice);
// Frames delivered into aBuffer (at most aLength), or -1 when the endpoint is lost.
int readCaptureDevice(Core* aCore, CaptureDevice* aDevice, float* aBuffer, unsigned int aLength);

// The output thread's parts: its loop, one pass (false when the stream failed; also
// run by the benchmarks) and the re-open after a device change or failed pass.
void renderThread(WasapiBackend* aBackend);
bool renderPass(WasapiBackend* aBackend);
bool openRenderDevice(WasapiBackend* aBackend);
}
