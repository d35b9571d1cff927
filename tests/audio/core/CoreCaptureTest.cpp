// Reading a capture endpoint through the backend's functions, resampled by the core.

#include "audio/core/Core.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

using SoLoud::CaptureDevice;
using SoLoud::Core;

namespace
{
// A backend endpoint at 48000 Hz delivering 10 ms buffers of a ramp (sample i = i / 1000).
int g_nextSample = 0;
int g_readResult = 0;  // 0: deliver a buffer

SoLoud::result openEndpoint(Core*, CaptureDevice* device, unsigned int)
{
    device->mBackendSampleRate = 48000;
    device->mBackendBufferLength = 480;
    return SoLoud::SO_NO_ERROR;
}

int readEndpoint(Core*, CaptureDevice*, float* buffer, unsigned int length)
{
    if (g_readResult != 0)
        return g_readResult;
    for (unsigned int i = 0; i < length; ++i)
        buffer[i] = static_cast<float>(g_nextSample++) / 1000.0f;
    return static_cast<int>(length);
}

std::unique_ptr<Core> coreWithEndpoint()
{
    auto core = std::make_unique<Core>();
    core->mCaptureDeviceCount = 1;
    core->mCaptureDevice[0].mDeviceId = 7;
    core->mBackendOpenRecordingFunc = openEndpoint;
    core->mBackendReadRecordingFunc = readEndpoint;
    g_nextSample = 0;
    g_readResult = 0;
    return core;
}
}

TEST(CoreCaptureTest, OpenAndReadResampled)
{
    auto core = coreWithEndpoint();
    unsigned int id = 0;
    EXPECT_EQ(SoLoud::UNKNOWN_ERROR, core->openRecordingDevice(1, 1, 24000, &id));
    ASSERT_EQ(SoLoud::SO_NO_ERROR, core->openRecordingDevice(0, 1, 24000, &id));
    EXPECT_EQ(7u, id);
    EXPECT_EQ(2u << 20, core->mCaptureDevice[0].mResampleStep);

    // Every second endpoint sample, across the 480-sample buffers. Frame k interpolates
    // between the samples before and at position 2k, so with whole steps it is sample
    // 2k - 1 (the first frame takes the sample before the first buffer, 0).
    std::vector<float> frames(500);
    ASSERT_EQ(500, core->readRecording(7, frames.data(), 500));
    EXPECT_FLOAT_EQ(0.0f, frames[0]);
    EXPECT_FLOAT_EQ(0.001f, frames[1]);
    EXPECT_FLOAT_EQ(0.477f, frames[239]);
    EXPECT_FLOAT_EQ(0.479f, frames[240]) << "from the second buffer, after the first one's last sample";
    EXPECT_FLOAT_EQ(0.997f, frames[499]);
    EXPECT_EQ(-1, core->readRecording(8, frames.data(), 10));
}

TEST(CoreCaptureTest, SixteenBitOutputInterpolatesAndRounds)
{
    auto core = coreWithEndpoint();
    unsigned int id = 0;
    // 48000 to 32000: steps of 1.5 endpoint samples.
    ASSERT_EQ(SoLoud::SO_NO_ERROR, core->openRecordingDevice(0, 0, 32000, &id));
    std::vector<int16_t> frames(4);
    ASSERT_EQ(4, core->readRecording(id, frames.data(), 4));
    // Positions 0, 1.5, 3 and 4.5: values 0, 0.0005, 0.002 and 0.0035 times 32767, rounded.
    EXPECT_EQ((std::vector<int16_t>{0, 16, 66, 115}), frames);
}

TEST(CoreCaptureTest, BackendFailuresAndMissingFunctions)
{
    auto core = coreWithEndpoint();
    unsigned int id = 0;
    ASSERT_EQ(SoLoud::SO_NO_ERROR, core->openRecordingDevice(0, 1, 48000, &id));
    std::vector<float> frames(1000);
    g_readResult = -5;
    EXPECT_EQ(-5, core->readRecording(id, frames.data(), 100));
    EXPECT_EQ(0u, core->mCaptureDevice[0].mFramesAvailable);
    g_readResult = 0;
    EXPECT_EQ(100, core->readRecording(id, frames.data(), 100));
    core->mBackendReadRecordingFunc = nullptr;
    EXPECT_EQ(-1, core->readRecording(id, frames.data(), 1000));
    core->mBackendOpenRecordingFunc = nullptr;
    EXPECT_EQ(SoLoud::NOT_IMPLEMENTED, core->openRecordingDevice(0, 1, 48000, &id));
}
