#pragma once

#include <cstdint>
#include <vector>

namespace SoLoud
{
// One capture endpoint as the core keeps it: the backend fills the identity, name and
// rates when it enumerates endpoints and opens one; the core resamples what the backend
// reads into the format and rate that the opener asked for. A record is cleared by
// assigning a fresh CaptureDevice.
struct CaptureDevice
{
    uint64_t mIdHash = 0;  // identity hash of the endpoint id
    unsigned int mDeviceId = 0;
    unsigned int mNativeSampleRate = 0;
    unsigned int mBackendSampleRate = 0;  // after opening
    unsigned int mBackendBufferLength = 0;  // samples the backend delivers per read
    char mName[64] = {};
    void* mBackendData = nullptr;  // the backend's capture object
    unsigned int mOutputFormat = 0;  // 0 16-bit, 1 float
    unsigned int mResampleStep = 0;  // 12.20
    unsigned int mReadPosition = 0;  // 12.20
    unsigned int mFramesAvailable = 0;
    float mLastSample = 0.0f;  // last sample of the previous buffer
    std::vector<float> mSampleBuffer;
};
}
