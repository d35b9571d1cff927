#include "audio/ReverbPresets.h"
#include "audio/ReverbProcessor.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
constexpr uint32_t kBlock = 512;
}

// One reverb at 48 kHz, a block of 512 frames of noise per iteration, with the preset
// given as the argument; the goal is at least 200 times real time. Counter: seconds of
// sound processed per second (the real-time factor).
static void BM_ReverbProcessor48k(benchmark::State& state)
{
    ReverbProcessor processor(kRate);
    processor.update(ReverbParameters::from(reverbPreset(static_cast<uint32_t>(state.range(0)))));
    std::mt19937 generator(3);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> input(kBlock * 64);
    for (float& value : input)
        value = noise(generator);
    std::vector<float> output(kBlock * ReverbProcessor::kOutputChannels);
    size_t offset = 0;
    for (auto _ : state)
    {
        processor.process(input.data() + offset, output.data(), kBlock);
        benchmark::DoNotOptimize(output.data());
        offset = (offset + kBlock) % input.size();
    }
    state.SetItemsProcessed(state.iterations() * kBlock);
    state.counters["realTimeFactor"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kBlock / kRate, benchmark::Counter::kIsRate);
}

BENCHMARK(BM_ReverbProcessor48k)->ArgName("preset")->Arg(0)->Arg(8)->Arg(14);
