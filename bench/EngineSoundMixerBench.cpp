#include "synthesis/EngineSoundMixer.h"

#include "BenchEngineModel.h"
#include "BlockTimer.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace bench;

// One render(1024) of the whole chain per iteration (engine generator and exhaust loops,
// each through a load simulation with every stage on) while the RPM sweeps and the load
// swings; the goal is a mean of at most 1% of real time and no block above 5%. Counters: the mean and the worst block as a fraction of the block's real time
// (23.2 ms) by the wall clock, the worst by the thread's CPU time, and the 99.9th
// percentile block.
static void BM_EngineSoundMixerRender(benchmark::State& state)
{
    const int mode = static_cast<int>(state.range(0));
    const bool loadSimulation = state.range(1) != 0;
    Model& m = model();
    EngineSoundMixer mixer;
    if (!mixer.configure(mode, &m.acc, &m.dec, &m.engineLoops, &m.start, &m.startAlternative, &m.stop,
                         loadSimulation ? &m.engineLoad : &m.neutralEngineLoad,
                         loadSimulation ? &m.exhaustLoad : &m.neutralExhaustLoad, &m.exhaustLoops,
                         &m.fadeMaxTimeMs))
    {
        state.SkipWithError("configure failed");
        return;
    }
    mixer.startSources();
    mixer.setUseMainGenerator(true);
    mixer.setRpm(kLowRpm);
    mixer.setTargetLoad(0.0f);
    mixer.startPlay();
    std::vector<float> block(kBlock);
    // One sweep up and down first, so that every loop and grain has been touched once.
    for (int64_t b = 0; b < 2 * kSweepBlocks; ++b)
    {
        mixer.setRpm(sweepRpm(b));
        mixer.setTargetLoad(swingLoad(b));
        mixer.render(kBlock, block.data());
    }

    int64_t position = 0;
    BlockTimer timer(kBlockSeconds);
    for (auto _ : state)
    {
        mixer.setRpm(sweepRpm(position));
        mixer.setTargetLoad(swingLoad(position));
        ++position;

        timer.time([&] {
            benchmark::DoNotOptimize(mixer.render(kBlock, block.data()));
            benchmark::DoNotOptimize(block.data());
        });
    }
    timer.report(state);
    state.SetItemsProcessed(state.iterations() * kBlock);
    mixer.stopSources();
}

// loadSim 1 is the whole chain; loadSim 0 the same with neutral load simulations.
BENCHMARK(BM_EngineSoundMixerRender)
    ->ArgNames({"mode", "loadSim"})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({1, 0})
    ->Args({2, 0})
    ->MinTime(2.0);
