#include "audio/core/Core.h"
#include "audio/core/WasapiBackend.h"

#include <chrono>
#include <cstring>

namespace SoLoud
{
namespace
{
// While no endpoint can be opened, the thread tries again after this long (or at once
// when a device change or the stop wakes it).
constexpr int kReopenRetryMs = 200;

constexpr unsigned int kLoadPasses = 64;

// Frame i of channel c goes to i * channels + c.
void interleave(const float* aPlanar, unsigned int aFrames, unsigned int aChannels, unsigned int aSampleType,
                uint8_t* aOut)
{
    if (aSampleType == 0)
    {
        float* out = reinterpret_cast<float*>(aOut);
        for (unsigned int c = 0; c < aChannels; ++c)
        {
            const float* in = aPlanar + static_cast<size_t>(c) * aFrames;
            for (unsigned int i = 0; i < aFrames; ++i)
                out[static_cast<size_t>(i) * aChannels + c] = in[i];
        }
        return;
    }
    int16_t* out = reinterpret_cast<int16_t*>(aOut);
    for (unsigned int c = 0; c < aChannels; ++c)
    {
        const float* in = aPlanar + static_cast<size_t>(c) * aFrames;
        for (unsigned int i = 0; i < aFrames; ++i)
            out[static_cast<size_t>(i) * aChannels + c] = static_cast<int16_t>(static_cast<int>(in[i] * 32767));
    }
}

// Microseconds of work per second of audio, averaged over the last 64 passes.
void recordLoad(WasapiBackend* aBackend, double aMicroseconds, unsigned int aFrames)
{
    const float figure = static_cast<float>(aMicroseconds / aFrames * aBackend->mSampleRate);
    aBackend->mLoadRing[aBackend->mLoadNext] = figure;
    aBackend->mLoadNext = (aBackend->mLoadNext + 1) % kLoadPasses;
    if (aBackend->mLoadCount < kLoadPasses)
        ++aBackend->mLoadCount;
    double sum = 0.0;
    for (unsigned int i = 0; i < aBackend->mLoadCount; ++i)
        sum += aBackend->mLoadRing[i];
    aBackend->mCore->mMixLoad.store(static_cast<float>(sum / aBackend->mLoadCount));
}
}

bool renderPass(WasapiBackend* aBackend)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    IAudioClient& client = *aBackend->mClient;
    uint32_t padding = 0;
    if (!client.getCurrentPadding(&padding))
        return false;
    // A wake that finds the pass still queued has nothing to add (and the frame count
    // must not wrap below zero).
    if (padding >= aBackend->mFramesPerPass)
        return true;
    const unsigned int frames = aBackend->mFramesPerPass - padding;
    uint8_t* data = nullptr;
    if (!client.getBuffer(frames, &data))
        return false;
    Core* core = aBackend->mCore;
    core->mix(frames);
    interleave(core->mScratch.mData, frames, core->mChannels, aBackend->mOutputSampleType, data);
    if (!client.releaseBuffer(frames))
        return false;
    const std::chrono::duration<double, std::micro> elapsed = Clock::now() - start;
    recordLoad(aBackend, elapsed.count(), frames);
    return true;
}

void renderThread(WasapiBackend* aBackend)
{
    bool failed = false;
    while (!aBackend->mStopEvent.tryWait())
    {
        const bool changed = aBackend->mDeviceChanged.exchange(false);
        if (failed || changed)
        {
            {
                std::lock_guard<std::mutex> lock(aBackend->mLock);
                failed = !openRenderDevice(aBackend) || !aBackend->mClient->start();
            }
            if (failed)
                aBackend->mPlatform->waitForEvent(aBackend->mBufferEvent, kReopenRetryMs);
            continue;
        }
        if (!renderPass(aBackend))
        {
            failed = true;
            continue;
        }
        aBackend->mPlatform->waitForEvent(aBackend->mBufferEvent, -1);
    }
}
}
