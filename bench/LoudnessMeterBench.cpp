// LoudnessMeter beside libebur128 (the reference meter, momentary, short-term and
// integrated) on the same 10 minutes of mono audio at 44100 Hz, fed in blocks of 1024
// samples with the momentary loudness read after each block. realTimeFactor is seconds of
// audio measured per second of wall-clock time.

#include "audio/loudness/LoudnessMeter.h"

#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

namespace
{
constexpr uint32_t kRate = 44100;
constexpr uint32_t kBlock = 1024;
constexpr double kSeconds = 600.0;

// Noise and a tone whose levels wander slowly between about -45 and -10 dBFS.
const std::vector<float>& tenMinutes()
{
    // Built on the first call and kept, so both benchmarks measure the same 26,460,000 samples,
    // and the fixed seed repeats the same noise. Both fetch it before their timed loop, which
    // keeps the synthesis out of the figures.
    static const std::vector<float> signal = [] {
        std::vector<float> samples(static_cast<size_t>(kSeconds * kRate));
        std::mt19937 random(5);
        std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
        double phase = 0.0;
        for (size_t i = 0; i < samples.size(); ++i)
        {
            const double t = static_cast<double>(i) / kRate;
            const double level = std::pow(10.0, (-28.0 + 17.0 * std::sin(0.05 * t)) / 20.0);
            // The tone glides between 20 and 420 Hz, so its phase is summed step by step; a sine
            // of frequency times t would sweep at the wrong pitch.
            phase += 2.0 * 3.14159265358979323846 * (220.0 + 200.0 * std::sin(0.3 * t)) / kRate;
            samples[i] = static_cast<float>(level * (0.5 * std::sin(phase) + 0.3 * uniform(random)));
        }
        return samples;
    }();
    return signal;
}

void setCounters(benchmark::State& state)
{
    // This kind of rate is multiplied by the iteration count and divided by the measured time: 3
    // iterations in 6 s give 3 * 600 / 6 = 300.
    state.counters["realTimeFactor"] =
        benchmark::Counter(kSeconds, benchmark::Counter::kIsIterationInvariantRate);
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kSeconds * kRate));
}
}

static void BM_LoudnessMeter(benchmark::State& state)
{
    const std::vector<float>& signal = tenMinutes();
    for (auto _ : state)
    {
        // A new meter for each pass, since integrated loudness builds up over the audio already
        // fed.
        auto meter = std::make_unique<LoudnessMeter>();
        float momentary = 0.0f;
        // Feeds whole blocks only: 25839 of them, leaving out the last 864 samples. The reference
        // loop stops at the same place.
        for (size_t offset = 0; offset + kBlock <= signal.size(); offset += kBlock)
        {
            meter->process(signal.data() + offset, kBlock);
            momentary += meter->momentaryLoudness.load(std::memory_order_relaxed);
        }
        benchmark::DoNotOptimize(momentary);
        benchmark::DoNotOptimize(meter->integratedLoudness.load());
    }
    setCounters(state);
}
BENCHMARK(BM_LoudnessMeter)->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_Ebur128Reference(benchmark::State& state)
{
    const std::vector<float>& signal = tenMinutes();
    for (auto _ : state)
    {
        // Mono, so 1024 samples are also 1024 frames. The integrated mode must be requested here
        // for ebur128_loudness_global to give a result.
        ebur128_state* meter = ebur128_init(1, kRate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I);
        double momentary = 0.0;
        for (size_t offset = 0; offset + kBlock <= signal.size(); offset += kBlock)
        {
            ebur128_add_frames_float(meter, signal.data() + offset, kBlock);
            double value = 0.0;
            ebur128_loudness_momentary(meter, &value);
            momentary += value;
        }
        double integrated = 0.0;
        ebur128_loudness_global(meter, &integrated);
        benchmark::DoNotOptimize(momentary);
        benchmark::DoNotOptimize(integrated);
        ebur128_destroy(&meter);
    }
    setCounters(state);
}
BENCHMARK(BM_Ebur128Reference)->Unit(benchmark::kMillisecond)->Iterations(3);
