// Clipping of the mixed block, with the global volume ramping across it.

#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using SoLoud::Core;
using SoLoud::handle;

namespace
{
// The cubic meets the flat part without a step: 0.87 * 1.65 - 0.1 * 1.65^3 = 1.4355 - 0.4492125 =
// 0.9862875.
float roundOff(float y)
{
    if (y >= 1.65f)
        return 0.9862875f;
    if (y <= -1.65f)
        return -0.9862875f;
    return 0.87f * y - 0.1f * y * y * y;
}

float hard(float y)
{
    return std::max(-1.0f, std::min(1.0f, y));
}
}

// A stereo block of 441 frames (not a multiple of four) is clipped channel by channel,
// the global volume ramping from 1 to 0.5 over each channel's 441 frames.
TEST(CoreClipTest, EachChannelOfAnOddBlockIsClippedOverItsOwnFrames)
{
    // Without CLIP_ROUNDOFF the core clips hard at -1 and 1.
    for (unsigned int flags : {unsigned{Core::CLIP_ROUNDOFF}, 0u})
    {
        MixerFixture mixer(44100, 441, Core::SPEAKERS_STEREO, flags);
        // The left level stays below both limits. The right one starts at -1.8, beyond them, and
        // ends near -0.9, so the ramp takes it through the clipped and the unclipped part of
        // either curve.
        std::vector<float> planar(4000, 0.6f);
        planar.insert(planar.end(), 4000, -1.8f);
        MemorySound sound(planar, 2);
        const handle voice = mixer.core->play(sound);
        mixer.core->setPanAbsolute(voice, 1.0f, 1.0f);
        mixer.mix(441);

        // Starts at the current stream time and lasts exactly one block, 441 / 44100 = 10 ms.
        mixer.core->mGlobalVolumeFader.set(1.0f, 0.5f, 441.0 / 44100.0, mixer.core->mStreamTime);
        const std::vector<float> out = mixer.mix(441);
        // 441 is 4 * 110 + 1, so frame 440 is the one left over after the groups of four. A ramp
        // that ran on from the left channel into the right would show in the right channel's first
        // frames.
        for (unsigned int k : {0u, 1u, 2u, 3u, 4u, 220u, 437u, 438u, 439u, 440u})
        {
            const float volume = 1.0f + static_cast<float>(k) * (-0.5f / 441.0f);
            const float left = flags ? roundOff(volume * 0.6f) : hard(volume * 0.6f);
            const float right = flags ? roundOff(volume * -1.8f) : hard(volume * -1.8f);
            // The factor 0.95 is applied after clipping, so the loudest round-off output is
            // 0.9862875 * 0.95 = 0.937.
            EXPECT_NEAR(left * 0.95f, out[k], 1e-6f) << "left frame " << k << ", flags " << flags;
            EXPECT_NEAR(right * 0.95f, out[441 + k], 1e-6f) << "right frame " << k << ", flags " << flags;
        }
        EXPECT_FLOAT_EQ(0.5f, mixer.core->mGlobalVolume);
    }
}

TEST(CoreClipTest, RoundOffCurve)
{
    struct Case
    {
        float in;
        float out;
    };
    const Case cases[] = {{0.0f, 0.0f}, {0.5f, 0.4225f}, {1.0f, 0.77f}, {1.65f, 0.9862875f},
                          {3.0f, 0.9862875f}, {-1.0f, -0.77f}, {-2.0f, -0.9862875f}};
    for (const Case& c : cases)
    {
        MixerFixture mixer;
        MemorySound sound = MemorySound::constant(c.in, 2000);
        // Panned fully left, the voice reaches the left channel at its full level, so the input of
        // the curve is the constant itself.
        mixer.core->play(sound, 1.0f, -1.0f);
        const std::vector<float> out = mixer.mix(441);
        EXPECT_NEAR(c.out * 0.95f, out[100], 1e-6f) << c.in;
    }
}

TEST(CoreClipTest, VisualizationTakesTheWaveAndPeaks)
{
    MixerFixture mixer(44100, 441, Core::SPEAKERS_STEREO, Core::CLIP_ROUNDOFF | Core::ENABLE_VISUALIZATION);
    MemorySound sound = MemorySound::constant(0.5f, 2000);
    mixer.core->play(sound, 1.0f, -1.0f);
    const std::vector<float> out = mixer.mix(100);
    EXPECT_FLOAT_EQ(out[1], mixer.core->mVisualizationChannelVolume[0]);
    EXPECT_EQ(0.0f, mixer.core->mVisualizationChannelVolume[1]);
    // A block shorter than 256 frames repeats in the wave.
    EXPECT_FLOAT_EQ(out[0] + out[100], mixer.core->mVisualizationWaveData[100]);
    // Entry 201 wraps to frame 201 - 2 * 100 = 1. The wave adds both channels, and with 100 frames
    // the right one starts at index 100, so its frame 1 is out[101].
    EXPECT_FLOAT_EQ(out[1] + out[101], mixer.core->mVisualizationWaveData[201]);
}
