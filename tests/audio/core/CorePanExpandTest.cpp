// Panning and channel expansion between speaker layouts, on mix output.

#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using SoLoud::Core;
using SoLoud::handle;

namespace
{
// Channel counts other than 1, 4, 6 and 8 come out as stereo, so 2 relies on the default branch.
unsigned int speakerModeFor(unsigned int channels)
{
    switch (channels)
    {
    case 1: return Core::SPEAKERS_MONO;
    case 4: return Core::SPEAKERS_QUAD;
    case 6: return Core::SPEAKERS_5_1;
    case 8: return Core::SPEAKERS_7_1;
    default: return Core::SPEAKERS_STEREO;
    }
}

// One frame of a steady block of `source` (planar DC values per channel) played on an
// output of `outputs` channels, with every channel volume at 1 (absolute pan).
std::vector<float> steadyFrame(const std::vector<float>& channelValues, unsigned int outputs)
{
    const unsigned int channels = static_cast<unsigned int>(channelValues.size());
    std::vector<float> planar;
    // Each channel gets 2000 frames at 44100 Hz, the mixer's own rate. The two blocks mixed below
    // use 882 of them, so the sound can't run out before the sampled frame.
    for (float value : channelValues)
        planar.insert(planar.end(), 2000, value);
    MixerFixture mixer(44100, 441, speakerModeFor(outputs));
    MemorySound sound(planar, channels);  // after the core: a source goes before its core
    const handle voice = mixer.core->play(sound);
    mixer.core->setPanAbsolute(voice, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f);
    mixer.mixUnclipped(441);  // ramps from the pan's gains to 1
    const std::vector<float> out = mixer.mixUnclipped(441);
    // The mix is planar with 441 frames per channel, so channel o starts at o * 441. The input is
    // constant and the gains have settled, so frame 100 stands for the whole block.
    std::vector<float> frame;
    for (unsigned int o = 0; o < outputs; ++o)
        frame.push_back(out[o * 441 + 100]);
    return frame;
}
}

TEST(CorePanExpandTest, PanLaw)
{
    struct Case
    {
        float pan;
        float left;
        float right;
    };
    // The expected gains are the cosine and sine of (pan + 1) * 45 degrees, which keeps left² +
    // right² at 1. Pan 0.5 gives 67.5 degrees, so left is 0.3827 and right is 0.9239.
    const Case cases[] = {{-1.0f, 1.0f, 0.0f}, {0.0f, 0.70710677f, 0.70710677f}, {1.0f, 0.0f, 1.0f},
                          {0.5f, 0.38268343f, 0.92387953f}};
    for (const Case& c : cases)
    {
        MixerFixture mixer;
        MemorySound sound = MemorySound::constant(1.0f, 2000);
        mixer.core->play(sound, 1.0f, c.pan);
        // The first block is enough here, because a new voice starts at its pan gains and doesn't
        // ramp up to them. Frame 10 lies past frame 0, which is interpolated from silence.
        const std::vector<float> out = mixer.mixUnclipped(441);
        EXPECT_NEAR(c.left, out[10], 1e-6f) << "pan " << c.pan;
        EXPECT_NEAR(c.right, out[441 + 10], 1e-6f) << "pan " << c.pan;
    }
}

// Reads the gains that play() stores in the voice and mixes nothing, which is why the sound can be
// all zeros. At pan -1 the left channel of a pair has gain 1 and the right one 0, while channels 2
// and 3 of the 6 and 8 channel layouts keep gains that are not zeroed by the pan.
TEST(CorePanExpandTest, SurroundVoicesFollowTheirFrontPan)
{
    struct Case
    {
        unsigned int channels;
        std::vector<float> volumes;  // at pan -1
    };
    const Case cases[] = {
        {4, {1, 0, 1, 0}},
        {6, {1, 0, 0.70710677f, 1, 1, 0}},
        {8, {1, 0, 0.70710677f, 1, 1, 0, 1, 0}},
    };
    for (const Case& c : cases)
    {
        MixerFixture mixer(44100, 441, speakerModeFor(c.channels));
        MemorySound sound = MemorySound::constant(0.0f, 2000, c.channels);
        const handle voice = mixer.core->play(sound, 1.0f, -1.0f);
        const SoLoud::AudioSourceInstance* instance = mixer.core->mVoice[mixer.core->getVoiceFromHandle(voice)];
        for (unsigned int i = 0; i < c.channels; ++i)
            EXPECT_NEAR(c.volumes[i], instance->mChannelVolume[i], 1e-6f) << c.channels << " channels, " << i;
    }
}

// At the default centre pan only outputs 0 and 1 carry the pan gain, 0.5 * 0.7071 = 0.3536. The
// other outputs get the mono signal at its full 0.5.
TEST(CorePanExpandTest, MonoVoiceReachesEveryOutputChannel)
{
    for (unsigned int outputs : {4u, 6u, 8u})
    {
        MixerFixture mixer(44100, 441, speakerModeFor(outputs));
        MemorySound sound = MemorySound::constant(0.5f, 2000);
        mixer.core->play(sound);
        const std::vector<float> out = mixer.mixUnclipped(441);
        for (unsigned int o = 0; o < outputs; ++o)
        {
            const float expected = o < 2 ? 0.5f * 0.70710677f : 0.5f;
            EXPECT_NEAR(expected, out[o * 441 + 50], 1e-6f) << outputs << " outputs, channel " << o;
        }
    }
}

TEST(CorePanExpandTest, ExpansionMatrices)
{
    // Source channel i holds 2^i, so every sum of channels is distinct.
    const float c0 = 1, c1 = 2, c2 = 4, c3 = 8, c4 = 16, c5 = 32, c6 = 64, c7 = 128;
    struct Case
    {
        unsigned int sources;
        unsigned int outputs;
        std::vector<float> expected;
    };
    // Rows are source count, output count and the expected value per output. For 6 to 2 the left
    // output is 0.3 * (1 + 4 + 8 + 16) = 8.7 and the right is 0.3 * (2 + 4 + 8 + 32) = 13.8, so a
    // wrong channel or weight changes the number. Equal counts pass straight through.
    const Case cases[] = {
        {1, 2, {c0, c0}},
        {1, 8, {c0, c0, c0, c0, c0, c0, c0, c0}},
        {2, 1, {c0 + c1}},
        {6, 1, {c0 + c1 + c2 + c3 + c4 + c5}},
        {2, 2, {c0, c1}},
        {6, 6, {c0, c1, c2, c3, c4, c5}},
        {4, 2, {0.5f * (c0 + c2), 0.5f * (c1 + c3)}},
        {6, 2, {0.3f * (c0 + c2 + c3 + c4), 0.3f * (c1 + c2 + c3 + c5)}},
        {8, 2, {0.2f * (c0 + c2 + c3 + c4 + c6), 0.2f * (c1 + c2 + c3 + c5 + c7)}},
        {2, 4, {c0, c1, c0, c1}},
        {6, 4, {c0 + 0.7f * (c2 + c3), c1 + 0.7f * (c2 + c3), c4, c5}},
        {8, 4, {c0 + 0.7f * (c2 + c3), c1 + 0.7f * (c2 + c3), 0.5f * (c4 + c6), 0.5f * (c5 + c7)}},
        {2, 6, {c0, c1, 0.5f * (c0 + c1), 0.5f * (c0 + c1), c0, c1}},
        {4, 6, {c0, c1, 0.5f * (c0 + c1), 0.25f * (c0 + c1 + c2 + c3), c2, c3}},
        {8, 6, {c0, c1, c2, c3, 0.5f * (c4 + c6), 0.5f * (c5 + c7)}},
        {2, 8, {c0, c1, 0.5f * (c0 + c1), 0.5f * (c0 + c1), c0, c1, c0, c1}},
        {4, 8, {c0, c1, 0.5f * (c0 + c1), 0.25f * (c0 + c1 + c2 + c3), 0.5f * (c0 + c2), 0.5f * (c1 + c3), c2, c3}},
        {6, 8, {c0, c1, c2, c3, 0.5f * (c0 + c4), 0.5f * (c1 + c5), c4, c5}},
        {3, 2, {0, 0}},  // no matrix: nothing is mixed
    };
    const float values[] = {c0, c1, c2, c3, c4, c5, c6, c7};
    for (const Case& c : cases)
    {
        const std::vector<float> frame = steadyFrame(std::vector<float>(values, values + c.sources), c.outputs);
        // The tolerance grows with the expected value, since float rounding does too: 1e-4 for an
        // expected 0, but 0.0064 for the 6 to 1 sum of 63.
        for (unsigned int o = 0; o < c.outputs; ++o)
            EXPECT_NEAR(c.expected[o], frame[o], 1e-4f * (1.0f + c.expected[o]))
                << c.sources << " -> " << c.outputs << ", output channel " << o;
    }
}

// Volume and pan changes made between two blocks must not jump. They are spread linearly over the
// next block, whatever its length, and are complete when the block after it starts.
TEST(CorePanExpandTest, GainChangesRampAcrossTheBlock)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(1.0f, 4000);
    const handle voice = mixer.core->play(sound, 1.0f, -1.0f);
    // This block settles the voice at left 1 and right 0. The changes that follow then have a
    // rendered state to ramp from.
    mixer.mixUnclipped(441);
    mixer.core->setVolume(voice, 0.5f);
    mixer.core->setPanAbsolute(voice, 1.0f, 1.0f);
    // The ramp is as long as the block being mixed, so 400 frames make its progress at frame k
    // exactly k / 400.
    const std::vector<float> out = mixer.mixUnclipped(400);
    // Left: gain 1, volume 1 -> 0.5; right: gain 0 -> 1, volume 1 -> 0.5.
    for (unsigned int k : {0u, 100u, 399u})
    {
        // Pan gain and volume ramp separately and are multiplied, so the right channel follows a
        // curve and not a line. At k = 100, t is 0.25: left is 1 - 0.125 = 0.875 and right is 0.25
        // * 0.875 = 0.21875. Frame 399 is still one step short of the target.
        const float t = static_cast<float>(k) / 400.0f;
        EXPECT_NEAR(1.0f - 0.5f * t, out[k], 1e-5f) << k;
        EXPECT_NEAR(t * (1.0f - 0.5f * t), out[400 + k], 1e-5f) << k;
    }
    // The target is reached on the first frame of the following block, where both channels stand
    // at gain 1 * volume 0.5.
    const std::vector<float> next = mixer.mixUnclipped(400);
    EXPECT_NEAR(0.5f, next[0], 1e-6f);
    EXPECT_NEAR(0.5f, next[400], 1e-6f);
}
