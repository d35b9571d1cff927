#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"

#include "BlockTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double kTwoPi = 6.283185307179586;
constexpr double kSampleRate = 44100.0;
constexpr uint32_t kBlock = 1024;

// A 10 s ramp whose fundamental rises from 100 to 200 Hz, cut into one grain per period
// (441 down to 221 samples), at 60 RPM per Hz.
GranularSynthesisRuntimeSettings makeSweepRamp()
{
    GranularSynthesisRuntimeSettings ramp;
    const size_t total = static_cast<size_t>(10.0 * kSampleRate);
    double phase = 0.0;
    int32_t grainStart = 0;
    for (size_t i = 0; i < total; ++i)
    {
        const double frequency = 100.0 + 100.0 * static_cast<double>(i) / static_cast<double>(total);
        const double value = 0.5 * std::sin(phase) + 0.2 * std::sin(3.0 * phase + 0.5) + 0.1 * std::sin(7.0 * phase);
        ramp.samples.push_back(static_cast<int16_t>(std::lround(value * 32767.0)));
        phase += kTwoPi * frequency / kSampleRate;
        if (phase >= kTwoPi)
        {
            phase -= kTwoPi;
            GrainData grain;
            grain.wavStartIndex = grainStart;
            grain.wavEndIndex = static_cast<int32_t>(i);
            grain.rpm = static_cast<float>(60.0 * frequency);
            ramp.grains.push_back(grain);
            grainStart = static_cast<int32_t>(i) + 1;
        }
    }
    ramp.windowSize = 3;
    ramp.crossfade = 20;
    ramp.grainLengthMin = 200;
    ramp.grainLengthMax = 500;
    ramp.prepareGrainDataForRuntime();
    return ramp;
}
}

// One 1024-sample block per iteration while the RPM sweeps the whole ramp up and down,
// each direction in 3 s of audio (129 blocks), as the play panel's fastest slew does.
// Reports the mean and the worst block as a fraction of the block's real time (23.2 ms);
// the worst block of a long run includes whatever the machine did to the thread meanwhile.
static void BM_GranularRender1024MovingRpm(benchmark::State& state)
{
    static const GranularSynthesisRuntimeSettings ramp = makeSweepRamp();
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    std::vector<float> out(kBlock);

    const int blocksPerSweep = 129;
    BlockTimer timer(kBlock / kSampleRate);
    int64_t block = 0;
    for (auto _ : state)
    {
        const int64_t phase = block % (2 * blocksPerSweep);
        const double t =
            static_cast<double>(phase < blocksPerSweep ? phase : 2 * blocksPerSweep - phase) / blocksPerSweep;
        generator.setRpm(static_cast<float>(ramp.rpmMin + t * (ramp.rpmMax - ramp.rpmMin)));
        timer.time([&] {
            generator.render(kBlock, out.data());
            benchmark::DoNotOptimize(out.data());
        });
        ++block;
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    timer.report(state);
}
BENCHMARK(BM_GranularRender1024MovingRpm);
