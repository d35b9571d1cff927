/*
 * Opens capture devices through backend callbacks and delivers their audio at the caller's rate
 * and sample format. openRecordingDevice sets up the buffer, the format and a fixed-point step;
 * readRecording walks the buffer with that step and refills it when needed. Read position and last
 * sample stay in the device between calls, so consecutive reads join without a gap.
 */
#include "audio/core/Core.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace SoLoud
{
result Core::openRecordingDevice(unsigned int aIndex, unsigned int aFormat, unsigned int aSamplerate,
                                 unsigned int* aDeviceId)
{
    if (aIndex >= mCaptureDeviceCount || aIndex >= 8)
        return UNKNOWN_ERROR;
    CaptureDevice& device = mCaptureDevice[aIndex];
    // The id is handed out before the device is opened, so the caller gets it even if opening
    // fails.
    if (aDeviceId)
        *aDeviceId = device.mDeviceId;
    if (!mBackendOpenRecordingFunc)
        return NOT_IMPLEMENTED;
    // Comes before the setup below, which takes the buffer length and sample rate from the device
    // after this call.
    const result opened = mBackendOpenRecordingFunc(this, &device, aSamplerate);
    if (opened != SO_NO_ERROR)
        return opened;
    device.mOutputFormat = aFormat;
    device.mFramesAvailable = 0;
    device.mSampleBuffer.assign(device.mBackendBufferLength, 0.0f);
    device.mLastSample = 0.0f;
    device.mReadPosition = 0;
    // Source samples per output sample, times 2^20: 48000 Hz read at 32000 Hz gives 1.5, or
    // 1572864. A ratio of 4096 or more would not fit into 32 bits, and a rate of 0 gives no finite
    // ratio; both set the step to 0.
    const double ratio = static_cast<double>(device.mBackendSampleRate) / aSamplerate;
    device.mResampleStep =
        ratio >= 0.0 && ratio < 4096.0 ? static_cast<unsigned int>(std::floor(ratio * FIXPOINT_FRAC_MUL)) : 0;
    return SO_NO_ERROR;
}

// Resamples the endpoint's buffers (linear interpolation, 12.20 positions) into the
// caller's format; a new buffer is read from the backend whenever one is used up.
int Core::readRecording(unsigned int aDeviceId, void* aBuffer, unsigned int aFrames)
{
    CaptureDevice* device = nullptr;
    for (unsigned int i = 0; i < mCaptureDeviceCount && i < 8; ++i)
    {
        if (mCaptureDevice[i].mDeviceId == aDeviceId)
        {
            device = &mCaptureDevice[i];
            break;
        }
    }
    if (!device)
        return -1;
    // Two views of the same memory. Format 1 writes floats and any other value 16-bit integers, so
    // the buffer must hold aFrames of the type chosen at opening.
    float* floats = static_cast<float*>(aBuffer);
    int16_t* shorts = static_cast<int16_t*>(aBuffer);
    unsigned int written = 0;
    while (written < aFrames)
    {
        const unsigned int whole = device->mReadPosition >> FIXPOINT_FRAC_BITS;
        if (whole < device->mFramesAvailable)
        {
            const float current = device->mSampleBuffer[whole];
            // Interpolates from the sample before the position to the one at it: position 1.5
            // gives the midpoint of samples 0 and 1. Position 0.5 needs the sample before the
            // buffer, which mLastSample supplies.
            const float previous = whole > 0 ? device->mSampleBuffer[whole - 1] : device->mLastSample;
            const float fraction =
                static_cast<float>(device->mReadPosition & (FIXPOINT_FRAC_MUL - 1)) * (1.0f / FIXPOINT_FRAC_MUL);
            const float value = previous + (current - previous) * fraction;
            if (device->mOutputFormat == 1)
            {
                floats[written] = value;
            }
            else
            {
                // Rounds to the nearest integer, so 0.5 becomes 16384, then clamps, because values
                // beyond full scale would not fit the 16-bit type.
                const double scaled = std::floor(static_cast<double>(value) * 32767.0 + 0.5);
                shorts[written] = static_cast<int16_t>(std::max(-32768.0, std::min(32767.0, scaled)));
            }
            ++written;
            device->mReadPosition += device->mResampleStep;
            continue;
        }
        // The buffer is used up: keep its last sample for the interpolation and read the next.
        if (device->mFramesAvailable > 0)
            device->mLastSample = device->mSampleBuffer[device->mFramesAvailable - 1];
        // Makes the position relative to the next buffer: 480.5 after 480 frames becomes 0.5. It
        // cannot wrap, because the whole part has reached mFramesAvailable here.
        device->mReadPosition -= device->mFramesAvailable << FIXPOINT_FRAC_BITS;
        if (!mBackendReadRecordingFunc)
            return -1;
        const int got = mBackendReadRecordingFunc(this, device, device->mSampleBuffer.data(),
                                                  static_cast<unsigned int>(device->mSampleBuffer.size()));
        // A backend error is returned as it is, in place of the number of frames already written.
        if (got < 0)
        {
            device->mFramesAvailable = 0;
            return got;
        }
        device->mFramesAvailable = std::min(static_cast<unsigned int>(got),
                                            static_cast<unsigned int>(device->mSampleBuffer.size()));
        // No data for now: returns what has been written, possibly 0, and the next call carries on
        // from the kept position.
        if (device->mFramesAvailable == 0)
            return static_cast<int>(written);
    }
    return static_cast<int>(written);
}
}
