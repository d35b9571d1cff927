#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"

#include "BenchRamps.h"
#include "BlockTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace
{
constexpr double kSampleRate = 44100.0;
constexpr uint32_t kBlock = 1024;

}

// One 1024-sample block per iteration while the RPM sweeps the whole ramp up and down,
// each direction in 3 s of audio (129 blocks), as the play panel's fastest slew does.
// Reports the mean and the worst block as a fraction of the block's real time (23.2 ms);
// the worst block of a long run includes whatever the machine did to the thread meanwhile.
static void BM_GranularRender1024MovingRpm(benchmark::State& state)
{
    static const GranularSynthesisRuntimeSettings ramp = makeSweepRamp(0);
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
