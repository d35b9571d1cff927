/*
 * Negotiates the output stream with the platform, opens it again when the device changes and tears
 * it down. initWasapi picks an endpoint, settles a format, sizes the buffer and configures the
 * core, and only then creates the thread and starts the stream. Later, setRenderDeviceUsage just
 * raises mDeviceChanged and wakes the thread, while openRenderDevice repeats the negotiation from
 * the stored format. The state between these steps lives in the WasapiBackend that the core's
 * mBackendData points to.
 */
#include "audio/core/WasapiBackend.h"

#include "audio/core/Core.h"
#include "audio/core/MMNotificationClient.h"
#include "audio/core/WasapiFormat.h"
#include "platform/AudioPlatform.h"

#include <system_error>

namespace SoLoud
{
namespace
{
bool isPersonalFormFactor(uint32_t aFormFactor)
{
    return aFormFactor == kAudioFormFactorHeadphones || aFormFactor == kAudioFormFactorHeadset ||
           aFormFactor == kAudioFormFactorHandset;
}

// The default output endpoint; with usage 2 a headphone, headset or handset endpoint is
// preferred to it when the default is none of those.
bool chooseRenderDevice(WasapiBackend* aBackend, AudioEndpoint* aEndpoint)
{
    IAudioPlatform& platform = *aBackend->mPlatform;
    AudioEndpoint chosen;
    // The result is built in a local and copied out at the end, so aEndpoint stays untouched on
    // failure.
    if (platform.getDefaultEndpoint(AudioFlow::Render, &chosen) != kAudioPlatformOk)
        return false;
    if (aBackend->mUsage.load() == 2 && !isPersonalFormFactor(chosen.formFactor))
    {
        std::vector<AudioEndpoint> endpoints;
        // Usage 2 is a preference, not a requirement: a failed listing, or one without a match,
        // leaves the default endpoint chosen. With several matches the first in list order wins.
        if (platform.getActiveEndpoints(AudioFlow::Render, &endpoints) == kAudioPlatformOk)
        {
            for (const AudioEndpoint& endpoint : endpoints)
            {
                if (endpoint.formFactor != kAudioFormFactorEmpty && isPersonalFormFactor(endpoint.formFactor))
                {
                    chosen = endpoint;
                    break;
                }
            }
        }
    }
    *aEndpoint = chosen;
    return true;
}

// Initialises the stream in the stored format and derives the pass size from it.
bool initializeStream(WasapiBackend* aBackend)
{
    IAudioClient& client = *aBackend->mClient;
    uint32_t bufferFrames = 0;
    int64_t period = 0;
    // The order matters: the buffer size is asked for only once initialize has succeeded, because
    // it belongs to the initialised stream.
    if (!client.initialize(aBackend->mStreamFormat, aBackend->mBufferDuration) || !client.getBufferSize(&bufferFrames) ||
        !client.getDevicePeriod(&period))
        return false;
    // The pass count goes in by address so that it can be adjusted to the buffer. Both callers set
    // it to 4 beforehand, so a re-open does not start from a count worked out for the previous
    // stream.
    aBackend->mFramesPerPass = framesPerPass(aBackend->mSampleRate, period, aBackend->mRequestedBufferFrames,
                                             bufferFrames, &aBackend->mPassesPerBuffer);
    return client.setEventHandle(&aBackend->mBufferEvent);
}

bool createAudioThread(WasapiBackend* aBackend)
{
    try
    {
        // The std::thread constructor throws when no thread can be started. mThread then stays
        // null, and cleanupWasapi skips the join.
        aBackend->mThread = std::make_unique<std::thread>(renderThread, aBackend);
    }
    catch (const std::system_error&)
    {
        return false;
    }
    return true;
}
}

result initWasapi(Core* aCore, unsigned int aSampleRate, unsigned int aBufferFrames, unsigned int aSpeakerMode,
                  unsigned int aUsage)
{
    WasapiBackend* backend = new WasapiBackend;
    // Stored before anything can fail: the early returns below free nothing themselves and leave a
    // half-built backend for cleanupWasapi, which checks each part for null.
    aCore->mBackendData = backend;
    aCore->mBackendCleanupFunc = cleanupWasapi;
    aCore->mBackendOpenRecordingFunc = openCaptureDevice;
    aCore->mBackendCloseRecordingFunc = closeCaptureDevice;
    aCore->mBackendEnumerateRecordingFunc = enumerateCaptureDevices;
    aCore->mBackendReadRecordingFunc = readCaptureDevice;
    aCore->mBackendSetUsageFunc = setRenderDeviceUsage;
    backend->mCore = aCore;
    backend->mUsage.store(aUsage);
    backend->mRequestedBufferFrames = aBufferFrames;
    backend->mPassesPerBuffer = 4;
    backend->mPlatform = acquireAudioPlatform();
    if (!backend->mBufferEvent.isValid() || !backend->mStopEvent.isValid() || !backend->mPlatform)
        return UNKNOWN_ERROR;

    backend->mNotificationClient = std::make_unique<MMNotificationClient>(backend);
    // Registered before the endpoint is chosen, so a change during the set-up still leaves
    // mDeviceChanged raised for the output thread.
    backend->mPlatform->setDeviceListener(backend->mNotificationClient.get());

    if (!chooseRenderDevice(backend, &backend->mEndpoint))
        return UNKNOWN_ERROR;
    backend->mHasEndpoint = true;
    backend->mClient = backend->mPlatform->activate(AudioFlow::Render, backend->mEndpoint);
    if (!backend->mClient)
        return UNKNOWN_ERROR;

    AudioStreamFormat mixFormat;
    if (!backend->mClient->getMixFormat(&mixFormat) || !toExtensibleFormat(mixFormat, &mixFormat))
        return UNKNOWN_ERROR;

    uint16_t channels = 0;
    uint32_t channelMask = 0;
    unsigned int speakerMode = chooseLayout(aSpeakerMode, mixFormat, &channels, &channelMask);
    const unsigned int rate = aSampleRate != 0 ? aSampleRate : mixFormat.samplesPerSec;
    AudioStreamFormat format = makeExtensibleAudioFormat(AudioSubFormat::IeeeFloat, 32, channels, rate, channelMask);
    AudioStreamFormat closest;
    switch (backend->mClient->isFormatSupported(format, &closest))
    {
    case AudioFormatSupport::Unsupported:
        return UNKNOWN_ERROR;
    case AudioFormatSupport::ClosestMatch:
        if (!toExtensibleFormat(closest, &format))
            return UNKNOWN_ERROR;
        // The offered format may differ from the requested one in channels and encoding, so the
        // speaker mode and the sample type are worked out again from it.
        speakerMode = speakerModeOfFormat(&format, true);
        backend->mOutputSampleType = settleSampleType(&format);
        break;
    case AudioFormatSupport::Supported:
        backend->mOutputSampleType = 0;
        break;
    }

    backend->mStreamFormat = format;
    // The negotiated rate counts from here on, not aSampleRate: if 48000 was asked for and 44100
    // offered, the core is set up for 44100.
    backend->mSampleRate = format.samplesPerSec;
    backend->mCoreFlags = Core::CLIP_ROUNDOFF;
    backend->mBufferDuration = bufferDurationFor(aBufferFrames, backend->mSampleRate);
    if (!initializeStream(backend))
        return UNKNOWN_ERROR;

    // Only the automatic layout turns into the headphone mode here; a caller that asked for a
    // specific speaker mode does not get it replaced because of the endpoint.
    if (aSpeakerMode == 0 && speakerMode == Core::SPEAKERS_STEREO &&
        backend->mEndpoint.formFactor == kAudioFormFactorHeadphones)
        speakerMode = Core::SPEAKERS_HEADPHONES;
    // The core has its rate and pass size before the output thread exists, so the thread cannot
    // mix with an unconfigured core.
    aCore->postinit(backend->mSampleRate, backend->mFramesPerPass, backend->mCoreFlags, speakerMode);

    if (!createAudioThread(backend))
        return UNKNOWN_ERROR;
    {
        // A device change may already have the thread re-opening (and starting) the stream.
        std::lock_guard<std::mutex> lock(backend->mLock);
        // Null when the thread's re-open failed, since openRenderDevice drops the old client
        // before it tries the new endpoint.
        if (backend->mClient)
            backend->mClient->start();
    }
    aCore->mBackendString = backend->mPlatform->name();
    // The result is dropped on purpose: output works without a capture endpoint.
    enumerateCaptureDevices(aCore);
    return SO_NO_ERROR;
}

// Opens the endpoint again after a device change or a failed pass, on the output thread
// with the backend lock held. The global volume survives the core's new set-up.
bool openRenderDevice(WasapiBackend* aBackend)
{
    AudioEndpoint endpoint;
    const bool chosen = chooseRenderDevice(aBackend, &endpoint);
    aBackend->mClient.reset();
    aBackend->mHasEndpoint = false;
    if (!chosen)
        return false;
    aBackend->mEndpoint = endpoint;
    aBackend->mHasEndpoint = true;
    aBackend->mClient = aBackend->mPlatform->activate(AudioFlow::Render, endpoint);
    if (!aBackend->mClient)
        return false;

    // The format in use is tried first, so the core keeps its rate and channels wherever the new
    // endpoint accepts them.
    AudioStreamFormat format = aBackend->mStreamFormat;
    AudioStreamFormat closest;
    switch (aBackend->mClient->isFormatSupported(format, &closest))
    {
    case AudioFormatSupport::Unsupported:
        return false;
    case AudioFormatSupport::ClosestMatch:
        if (!toExtensibleFormat(closest, &format))
            return false;
        // The writer follows the new encoding: float frames in a 16-bit stream would
        // overrun its buffer.
        aBackend->mOutputSampleType = settleSampleType(&format);
        break;
    case AudioFormatSupport::Supported:
        // The stored format is used unchanged, so the sample type settled for it still holds.
        break;
    }
    unsigned int speakerMode = speakerModeOfFormat(&format, false);
    if (speakerMode == Core::SPEAKERS_STEREO && endpoint.formFactor == kAudioFormFactorHeadphones)
        speakerMode = Core::SPEAKERS_HEADPHONES;

    aBackend->mStreamFormat = format;
    aBackend->mSampleRate = format.samplesPerSec;
    aBackend->mPassesPerBuffer = 4;
    aBackend->mBufferDuration = bufferDurationFor(aBackend->mRequestedBufferFrames, aBackend->mSampleRate);
    if (!initializeStream(aBackend))
        return false;

    Core* core = aBackend->mCore;
    // Unlike in initWasapi, the core is already in use. The backend lock is held here and the
    // audio mutex comes second; taking the two in the opposite order elsewhere could deadlock.
    core->lockAudioMutex();
    const float globalVolume = core->mGlobalVolume;
    core->postinit(aBackend->mSampleRate, aBackend->mFramesPerPass, aBackend->mCoreFlags, speakerMode);
    core->mGlobalVolume = globalVolume;
    core->unlockAudioMutex();
    return true;
}

void setRenderDeviceUsage(Core* aCore, unsigned int aUsage)
{
    WasapiBackend* backend = static_cast<WasapiBackend*>(aCore->mBackendData);
    if (!backend)
        return;
    backend->mUsage.store(aUsage);
    // Raised even when the usage is the same as before, so each call asks for a re-open.
    backend->mDeviceChanged.store(true);
    backend->mBufferEvent.signal();
}

void cleanupWasapi(Core* aCore)
{
    WasapiBackend* backend = static_cast<WasapiBackend*>(aCore->mBackendData);
    if (!backend)
        return;
    // The stop comes before the wake-up, so a thread that wakes on mBufferEvent finds the stop
    // already signalled.
    backend->mStopEvent.signal();
    backend->mBufferEvent.signal();
    if (backend->mThread)
    {
        // The thread works on the client, the events and the backend itself, so it has to end
        // before they are released.
        backend->mThread->join();
        backend->mThread.reset();
    }
    // The platform was given a bare pointer to the notification client, so it must let go of it
    // before the object is destroyed.
    if (backend->mPlatform)
        backend->mPlatform->setDeviceListener(nullptr);
    backend->mNotificationClient.reset();
    if (backend->mClient)
        backend->mClient->stop();
    backend->mClient.reset();
    backend->mHasEndpoint = false;
    // Each capture object points to the backend's mutex, so none may outlive the backend.
    for (CaptureDevice& device : aCore->mCaptureDevice)
    {
        WasapiCapture* capture = static_cast<WasapiCapture*>(device.mBackendData);
        if (!capture)
            continue;
        if (capture->mClient)
            capture->mClient->stop();
        delete capture;
        device.mBackendData = nullptr;
    }
    aCore->mCaptureDeviceCount = 0;
    backend->mPlatform.reset();
    delete backend;
    aCore->mBackendData = nullptr;
}
}
