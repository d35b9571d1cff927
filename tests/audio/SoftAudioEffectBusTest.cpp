/*
 * Measures how an effect bus with two reverbs weights and adds their output, by rendering the same
 * noise through it several times and comparing the results. With both reverb gains at 0 a render
 * holds the dry signal alone, so subtracting it from a render with one gain at 1 leaves that
 * reverb's contribution. This works because the noise comes from a fixed seed and each render
 * builds its own mixer, reverbs and bus.
 */
#include "audio/SoftAudioEffectBus.h"

#include "audio/ReverbEffect.h"
#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr unsigned int kRate = 44100;
constexpr unsigned int kBlock = 441;

ReverbParameters room(float gain)
{
    ReverbParameters v;
    v.gain = gain;
    v.gainHF = 0.8f;
    v.gainLF = 1.0f;
    // Short enough for the tail to die away within the second of silence after the burst.
    v.decayTime = 0.6f;
    v.decayHFRatio = 0.7f;
    v.reflectionsGain = 0.4f;
    v.reflectionsDelay = 0.004f;
    v.lateReverbGain = 1.0f;
    v.lateReverbDelay = 0.006f;
    v.HFReference = 5000.0f;
    v.LFReference = 250.0f;
    return v;
}

// A second of noise, then silence.
MemorySound noiseBurst()
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> samples(kRate * 2, 0.0f);
    for (unsigned int i = 0; i < kRate; ++i)
        samples[i] = noise(generator);
    return MemorySound(samples, 1);
}

// A core with one effect bus of two reverbs (A with gainA, B with gainB) playing the
// burst; the left channel of `blocks` blocks before clipping.
std::vector<float> renderThroughBus(float gainA, float gainB, float mix, int blocks)
{
    MixerFixture mixer(kRate, kBlock);
    ReverbEffect a(static_cast<float>(kRate));
    ReverbEffect b(static_cast<float>(kRate));
    a.request(room(gainA));
    b.request(room(gainB));
    SoftAudioEffectBus bus(static_cast<float>(kRate), &a, &b, mix);
    mixer.core->playBackground(bus);
    MemorySound burst = noiseBurst();
    EXPECT_NE(0u, bus.play(burst, 1.0f, 1.0f, false));
    std::vector<float> left;
    for (int i = 0; i < blocks; ++i)
    {
        const std::vector<float> out = mixer.mixUnclipped(kBlock);
        // The channels lie one after the other, so the first 441 values of a block are the left
        // one.
        left.insert(left.end(), out.begin(), out.begin() + kBlock);
    }
    // Both are stopped while they still exist; the locals then go in reverse order, the bus before
    // the reverbs it points to.
    mixer.core->stopAudioSource(burst);
    mixer.core->stopAudioSource(bus);
    return left;
}

// Needs a non-empty a, and a b at least as long, since the length is taken from a.
double rmsDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    double sum = 0.0;
    for (size_t i = 0; i < a.size(); ++i)
        sum += (static_cast<double>(a[i]) - b[i]) * (static_cast<double>(a[i]) - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size()));
}
}

TEST(SoftAudioEffectBusTest, MixBlendsTheTwoReverbsWithConstantPower)
{
    constexpr int kBlocks = 150;  // 1.5 s
    const std::vector<float> dry = renderThroughBus(0.0f, 0.0f, 0.5f, kBlocks);
    // Each reverb alone at full weight: its wet part.
    const double wetA = rmsDifference(renderThroughBus(1.0f, 0.0f, 0.0f, kBlocks), dry);
    const double wetB = rmsDifference(renderThroughBus(0.0f, 1.0f, 1.0f, kBlocks), dry);
    // With no audible wet part the weight checks below would compare zeros and pass.
    ASSERT_GT(wetA, 0.01);
    ASSERT_NEAR(wetA, wetB, 1e-6) << "the same room in either slot";

    struct Case
    {
        float mix;
        double weightA;
        double weightB;
    };
    // Constant power means that the squared weights add up to 1: at mix 0.5 each is the square
    // root of 0.5, 0.7071. A weight scales the wet part linearly, so its RMS shrinks by the same
    // factor.
    const Case cases[] = {{0.0f, 1.0, 0.0}, {1.0f, 0.0, 1.0}, {0.5f, 0.70710678, 0.70710678}};
    for (const Case& c : cases)
    {
        EXPECT_NEAR(c.weightA * wetA, rmsDifference(renderThroughBus(1.0f, 0.0f, c.mix, kBlocks), dry), 1e-4)
            << "reverb A at mix " << c.mix;
        EXPECT_NEAR(c.weightB * wetB, rmsDifference(renderThroughBus(0.0f, 1.0f, c.mix, kBlocks), dry), 1e-4)
            << "reverb B at mix " << c.mix;
    }
}

TEST(SoftAudioEffectBusTest, SourcesOnTheBusAreHeardDryAndWet)
{
    constexpr int kBlocks = 200;  // 2 s: one of noise, one after it
    const std::vector<float> dry = renderThroughBus(0.0f, 0.0f, 0.0f, kBlocks);
    const std::vector<float> wet = renderThroughBus(1.0f, 1.0f, 0.3f, kBlocks);
    const size_t second = kRate;
    // During the burst the dry signal is there (panned centre on the bus) ...
    const std::vector<float> burstDry(dry.begin() + 1000, dry.begin() + second);
    const std::vector<float> burstWet(wet.begin() + 1000, wet.begin() + second);
    double dryLevel = 0.0;
    for (float v : burstDry)
        dryLevel += static_cast<double>(v) * v;
    dryLevel = std::sqrt(dryLevel / static_cast<double>(burstDry.size()));
    // Uniform noise between -0.5 and 0.5 has an RMS of 0.5 / sqrt(3) = 0.2887; the centre pan
    // brings it to 0.2041.
    EXPECT_NEAR(0.5 / std::sqrt(3.0) * 0.70710678, dryLevel, 0.01);
    EXPECT_GT(rmsDifference(burstWet, burstDry), 0.01) << "the reverb adds to the dry signal";
    // ... and after it only the reverb's tail sounds, fading.
    const size_t after = second + 4410;
    EXPECT_EQ(0.0f, dry[after]);
    double tailStart = 0.0;
    double tailEnd = 0.0;
    for (size_t i = after; i < after + 4410; ++i)
        tailStart += static_cast<double>(wet[i]) * wet[i];
    for (size_t i = wet.size() - 4410; i < wet.size(); ++i)
        tailEnd += static_cast<double>(wet[i]) * wet[i];
    EXPECT_GT(tailStart, 1e-3);
    // The two stretches start 0.8 s apart, at frames 48510 and 83790; in between the energy must
    // fall by a factor of 1000, or 30 dB.
    EXPECT_LT(tailEnd, tailStart * 1e-3);
}
