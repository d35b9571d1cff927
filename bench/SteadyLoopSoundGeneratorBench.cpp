#include "synthesis/SteadyLoopRuntimeSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include "support/SoundFixtures.h"

#include "BlockTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <random>
#include <time.h>
#include <vector>

namespace
{
constexpr uint32_t kRate = 44100;
constexpr uint32_t kBlock = 1024;
constexpr uint32_t kLoopSamples = 2 * kRate;
constexpr double kBlockSeconds = static_cast<double>(kBlock) / kRate;  // 23.2 ms
// Blocks for one sweep from the lowest RPM to the highest.
constexpr int kSweepBlocks = 200;
const float kRoots[] = {1000.0f, 1800.0f, 2800.0f, 4000.0f, 5400.0f, 7000.0f};

// Two seconds of an engine-like tone at rpm: eight decaying harmonics of the firing
// frequency and some noise.
std::vector<float> engineTone(float rpm, uint32_t seed)
{
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    const double firing = rpm / 30.0;
    const double twoPi = 2.0 * std::acos(-1.0);
    std::vector<float> samples(kLoopSamples);
    for (uint32_t k = 0; k < kLoopSamples; ++k)
    {
        double v = 0.0;
        for (int h = 1; h <= 8; ++h)
            v += 0.3 / h * std::sin(twoPi * firing * h * k / kRate + h);
        samples[k] = static_cast<float>(v) + noise(generator);
    }
    return samples;
}

// Six loops whose ranges (0.7 to 1.45 times the root) overlap their neighbours'.
SteadyLoopRuntimeSettings makeLoops(bool ogg)
{
    SteadyLoopRuntimeSettings settings;
    uint32_t seed = 1;
    for (float root : kRoots)
    {
        const std::vector<float> tone = engineTone(root, seed++);
        LoopData loop;
        loop.name = "loop.ogg";
        loop.rpmMin = root * 0.7f;
        loop.rpmMax = root * 1.45f;
        loop.rpmRoot = root;
        loop.gain = 0.8f;
        loop.curveAlpha = 0.0f;
        loop.numSamples = kLoopSamples;
        if (ogg)
        {
            const std::string bytes = encodeOgg(tone, 1, kRate);
            loop.format = 1;
            loop.bytes = static_cast<uint32_t>(bytes.size());
            loop.oggData.reset(new uint8_t[bytes.size()]);
            std::memcpy(loop.oggData.get(), bytes.data(), bytes.size());
        }
        else
        {
            const std::vector<int16_t> pcm = toPcm16(tone);
            loop.format = 0;
            loop.bytes = kLoopSamples * 2;
            loop.pcmData.reset(new int16_t[kLoopSamples]);
            std::memcpy(loop.pcmData.get(), pcm.data(), loop.bytes);
        }
        settings.loops.push_back(std::move(loop));
    }
    return settings;
}

const SteadyLoopRuntimeSettings& loopsOf(bool ogg)
{
    static const SteadyLoopRuntimeSettings pcm = makeLoops(false);
    static const SteadyLoopRuntimeSettings encoded = makeLoops(true);
    return ogg ? encoded : pcm;
}

// One block of 1024 samples per iteration while the RPM sweeps up and down through every
// overlap, as the mixer drives it. Counters: the mean and the worst block as a fraction of
// the block's real time (23.2 ms), by the wall clock and by the thread's CPU time, and the
// 99.9th percentile block.
void BM_SteadyLoopRender(benchmark::State& state)
{
    const bool ogg = state.range(0) != 0;
    const SteadyLoopRuntimeSettings& settings = loopsOf(ogg);
    SteadyLoopSoundGenerator generator;
    if (!generator.setLoops(&settings))
    {
        state.SkipWithError("setLoops failed");
        return;
    }
    generator.start();
    generator.restart();
    const float low = settings.loops.front().rpmMin;
    const float high = settings.loops.back().rpmMax;
    std::vector<float> block(kBlock);
    auto sweepRpm = [&](int position) {
        const int phase = position % (2 * kSweepBlocks);
        const int step = phase <= kSweepBlocks ? phase : 2 * kSweepBlocks - phase;
        return low + (high - low) * static_cast<float>(step) / kSweepBlocks;
    };
    // One sweep up and down first, so that every loop's data has been touched once.
    for (int position = 0; position < 2 * kSweepBlocks; ++position)
    {
        generator.setRpm(sweepRpm(position));
        generator.render(kBlock, block.data());
    }

    int position = 0;
    BlockTimer timer(kBlockSeconds);
    for (auto _ : state)
    {
        const float rpm = sweepRpm(position++);

        timer.time([&] {
            generator.setRpm(rpm);
            generator.render(kBlock, block.data());
            benchmark::DoNotOptimize(block.data());
        });
    }
    timer.report(state);
    state.SetItemsProcessed(state.iterations() * kBlock);
}
}

BENCHMARK(BM_SteadyLoopRender)->ArgName("ogg")->Arg(0)->Arg(1)->MinTime(2.0);
