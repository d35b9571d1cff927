/*
 * Times grain extraction and refinement on a synthetic ramp whose base frequency is known at each
 * sample. The samples and tags are built once, before timing. Each iteration turns the tags into
 * spans and frequencies, stores them in the ramp, refines them and stores the result, so the
 * ramp's grains are replaced while its input stays the same.
 */
#include "synthesis/GrainsExtractor.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

namespace
{
constexpr int kRampSamples = 441000;  // 10 s at 44100 Hz
constexpr double kStartHz = 100.0;
constexpr double kEndHz = 200.0;
constexpr double kTwoPi = 6.283185307179586;

double rampFrequency(int i)
{
    return kStartHz + (kEndHz - kStartHz) * i / kRampSamples;
}

// A harmonic series (40 partials, fixed random phases) whose base frequency rises
// linearly from 100 to 200 Hz.
std::vector<int16_t> makeRamp()
{
    std::mt19937 generator(7);
    std::uniform_real_distribution<double> phase(0.0, kTwoPi);
    double phases[40];
    for (double& value : phases)
        value = phase(generator);

    std::vector<int16_t> samples(kRampSamples);
    for (int i = 0; i < kRampSamples; ++i)
    {
        // The phase is the integral of rampFrequency, not frequency times time. At the end of the
        // ramp it comes to 1500 cycles: 10 s at the mean of 150 Hz.
        const double cycles =
            (kStartHz * i + (kEndHz - kStartHz) * i * (static_cast<double>(i) / (2.0 * kRampSamples))) / 44100.0;
        // Dropping whole cycles changes no partial, as each is an integer multiple of the base,
        // and keeps the cosine arguments small.
        const double phi = kTwoPi * (cycles - std::floor(cycles));
        double sum = 0.0;
        for (int h = 0; h < 40; ++h)
            sum += std::cos((h + 1) * phi + phases[h]);
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(std::lround(sum * 2500.0));
    }
    return samples;
}

// Tags about every half second with the true base frequency, the last at the last sample.
std::unordered_map<int, float> makeTags()
{
    std::unordered_map<int, float> tags;
    // Gives 20 tags, at 0 to 418950 and 5 Hz apart; the line after the loop adds the 21st at
    // 440999.
    for (int x = 0; x < kRampSamples; x += 22050)
        tags[x] = static_cast<float>(rampFrequency(x));
    tags[kRampSamples - 1] = static_cast<float>(rampFrequency(kRampSamples - 1));
    return tags;
}
}

// What the frame does for one ramp: extract, hand over, refine, hand over again.
static void BM_GrainExtractionAndRefinement(benchmark::State& state)
{
    GranularSynthesisSettings ramp(0);
    ramp.samples = makeRamp();
    ramp.sourceFileName = "ramp.wav";
    ramp.baseFrequencyTags = makeTags();

    size_t grains = 0;
    for (auto _ : state)
    {
        GrainSpanMap spans;
        GrainFrequencyMap frequencies;
        if (!extractGrainsAndSave(ramp.baseFrequencyTags, spans, frequencies))
        {
            state.SkipWithError("extraction failed");
            break;
        }
        // refineGrains receives the ramp and not the spans, so the extracted grains must be stored
        // in it first.
        ramp.setGrainsDataFromGranularSynthesis(0, spans, frequencies);

        GrainsExtractor extractor;
        GrainSpanMap refined;
        if (!extractor.refineGrains(ramp, ramp.sourceFileName, refined))
        {
            state.SkipWithError("refinement failed");
            break;
        }
        // Refinement yields only spans; the frequencies are still those from the extraction.
        ramp.setGrainsDataFromGranularSynthesis(0, refined, frequencies);
        grains = ramp.grains.size();
        benchmark::DoNotOptimize(ramp.grains.data());
    }
    state.counters["grains"] = static_cast<double>(grains);
}
BENCHMARK(BM_GrainExtractionAndRefinement)->Unit(benchmark::kMillisecond);
