// Extraction, refinement and playback of generated ramps whose base frequency is
// known at every sample, with tags running to the last sample of the recording.

#include "synthesis/GrainsExtractor.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"

#include "HarmonicRamps.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
constexpr double kRate = 44100.0;
// Refined grain lengths against the true period, relative: a grain spans whole samples
// and the sweep within one shifts its best match by a sample or two.
constexpr double kMedianError = 0.004;
constexpr double kWorstError = 0.012;

struct RampShape
{
    const char* name;
    int rampType;
    int count;
    std::function<double(double)> hz;  // base frequency over the ramp, progress 0..1
    int tagStep;                        // tags every tagStep samples; 0: first and last sample only

    double hzAt(double sample) const { return hz(sample / count); }
};

double linear(double from, double to, double t)
{
    return from + (to - from) * t;
}

const RampShape kShapes[] = {
    {"1 s rising 100 to 110 Hz", 0, 44100, [](double t) { return linear(100, 110, t); }, 0},
    {"1 s rising 100 to 135 Hz", 0, 44100, [](double t) { return linear(100, 135, t); }, 0},
    {"10 s rising 90 to 330 Hz", 0, 441000, [](double t) { return linear(90, 330, t); }, 4410},
    {"10 s falling 330 to 60 Hz", 1, 441000, [](double t) { return linear(330, 60, t); }, 4410},
    {"6 s exponential rise 60 to 400 Hz", 0, 264600, [](double t) { return 60.0 * std::pow(400.0 / 60.0, t); },
     2205},
    {"6 s falling 300 to 70 Hz, fast then slow", 1, 264600,
     [](double t) { return linear(300, 70, 1.0 - (1.0 - t) * (1.0 - t)); }, 2205},
};

// Tags carrying the base frequency times scale (1 is the true frequency), the last
// one on the recording's last sample.
std::unordered_map<int, float> tagsOf(const RampShape& shape, double scale)
{
    std::unordered_map<int, float> tags;
    const int last = shape.count - 1;
    if (shape.tagStep > 0)
    {
        for (int x = 0; x < last; x += shape.tagStep)
            tags[x] = static_cast<float>(shape.hzAt(x) * scale);
    }
    tags[0] = static_cast<float>(shape.hzAt(0) * scale);
    tags[last] = static_cast<float>(shape.hzAt(last) * scale);
    return tags;
}

// The frame's sequence: extract, hand over, refine, hand over the refined spans with
// the frequencies at their ends.
GrainSpanMap extractAndRefine(GranularSynthesisSettings& ramp, const std::vector<int16_t>& samples,
                              const std::unordered_map<int, float>& tags)
{
    ramp.samples = samples;
    ramp.sourceFileName = "ramp.wav";
    ramp.windowSize = 2;
    ramp.crossfade = 20;
    GrainSpanMap extracted;
    GrainFrequencyMap frequencies;
    EXPECT_TRUE(extractGrainsAndSave(tags, extracted, frequencies));
    ramp.setGrainsDataFromGranularSynthesis(ramp.rampType, extracted, frequencies);
    GrainsExtractor extractor;
    GrainSpanMap refined;
    EXPECT_TRUE(extractor.refineGrains(ramp, ramp.sourceFileName, refined));
    EXPECT_TRUE(frequenciesAtGrainEnds(tags, refined, frequencies));
    ramp.setGrainsDataFromGranularSynthesis(ramp.rampType, refined, frequencies);
    return refined;
}

// The true period (samples) over a grain: one cycle of the base frequency taken at its middle.
double truePeriod(const RampShape& shape, int first, int last)
{
    return kRate / shape.hzAt(0.5 * (first + last));
}

// The fundamental of a rendering whose period lies near expected samples: the lag of
// the highest normalised autocorrelation within 25% of it, refined by a parabola.
double fundamentalHz(const std::vector<float>& x, double expected)
{
    const int window = static_cast<int>(x.size()) / 2;
    auto correlation = [&](int lag) {
        double sum = 0.0, a = 0.0, b = 0.0;
        for (int i = 0; i < window; ++i)
        {
            sum += x[i] * x[i + lag];
            a += x[i] * x[i];
            b += x[i + lag] * x[i + lag];
        }
        return a > 0.0 && b > 0.0 ? sum / std::sqrt(a * b) : 0.0;
    };
    const int low = static_cast<int>(expected * 0.75);
    const int high = static_cast<int>(expected * 1.25) + 1;
    int best = low;
    double bestValue = correlation(low);
    for (int lag = low + 1; lag <= high; ++lag)
    {
        const double value = correlation(lag);
        if (value > bestValue)
        {
            best = lag;
            bestValue = value;
        }
    }
    const double left = correlation(best - 1);
    const double right = correlation(best + 1);
    const double curvature = left - 2.0 * bestValue + right;
    const double offset = curvature < 0.0 ? 0.5 * (left - right) / curvature : 0.0;
    return kRate / (best + offset);
}

double rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float value : x)
        sum += static_cast<double>(value) * value;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

std::vector<float> renderAt(const GranularSynthesisSettings& ramp, float rpm)
{
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    generator.setRpm(rpm);
    std::vector<float> out(16384);
    generator.render(4096, out.data());  // the crossfade in from the first grain
    generator.render(static_cast<uint32_t>(out.size()), out.data());
    return out;
}
}

// Every refined grain lies in the recording, the grains stay contiguous and each one,
// the last included, is one true period long, whether the tags carry the true
// frequency or one a few percent off.
TEST(RefinedRampTest, GrainsFollowTheTruePeriodToTheEndOfTheRecording)
{
    for (const RampShape& shape : kShapes)
    {
        const std::vector<int16_t> samples = harmonicRamp(shape.count, [&](int i) { return shape.hzAt(i); });
        for (double scale : {1.0, 0.97, 1.03})
        {
            SCOPED_TRACE(std::string(shape.name) + ", tags x" + std::to_string(scale));
            GranularSynthesisSettings ramp(shape.rampType);
            CapturedLog log;
            const GrainSpanMap refined = extractAndRefine(ramp, samples, tagsOf(shape, scale));
            EXPECT_EQ(log.errors, "");
            ASSERT_GE(refined.size(), 3u);

            // Relative period errors.
            std::vector<double> errors;
            int expectedFirst = refined.begin()->second.end - refined.begin()->second.length + 1;
            for (const auto& [k, span] : refined)
            {
                const int first = span.end - span.length + 1;
                ASSERT_EQ(first, expectedFirst) << "grain " << k << " is not contiguous with its predecessor";
                ASSERT_GE(first, 0) << "grain " << k;
                ASSERT_LT(span.end, shape.count) << "grain " << k << " runs past the recording";
                expectedFirst = span.end + 1;
                const double period = truePeriod(shape, first, span.end);
                errors.push_back(std::abs(span.length - period) / period);
            }
            const GrainSpan& last = refined.rbegin()->second;
            EXPECT_LE(errors.back(), kWorstError) << "last grain " << last.end - last.length + 1 << ".." << last.end
                                          << " of " << last.length << " samples";
            // Only the grain whose successor would run past the recording is left out.
            EXPECT_GT(last.end, shape.count - 1 - 3 * kRate / shape.hzAt(shape.count - 1));

            std::vector<double> sorted = errors;
            std::sort(sorted.begin(), sorted.end());
            EXPECT_LE(sorted[sorted.size() / 2], kMedianError) << "median period error";
            EXPECT_LE(sorted.back(), kWorstError) << "worst period error";

            EXPECT_TRUE(ramp.checkGrains());
            EXPECT_TRUE(ramp.canWriteKvt()) << "the export would refuse the ramp";
        }
    }
}

// At both ends of its RPM range a refined ramp plays at the requested pitch
// (fundamental = RPM / 120), never silence.
TEST(RefinedRampTest, RangeEndsPlayAtTheRequestedPitch)
{
    for (const RampShape& shape : kShapes)
    {
        SCOPED_TRACE(shape.name);
        GranularSynthesisSettings ramp(shape.rampType);
        CapturedLog log;
        extractAndRefine(ramp, harmonicRamp(shape.count, [&](int i) { return shape.hzAt(i); }),
                         tagsOf(shape, 1.0));
        ASSERT_TRUE(ramp.checkGrains());
        ASSERT_LT(ramp.rpmMin, ramp.rpmMax);

        // Window 0 plays the grain of the RPM itself; window 3 random neighbours stretched to it.
        for (int window : {0, 3})
        {
            ramp.windowSize = window;
            for (float rpm : {ramp.rpmMin, ramp.rpmMax})
            {
                const double requested = rpm / 120.0;
                const std::vector<float> out = renderAt(ramp, rpm);
                EXPECT_GT(rms(out), 0.1) << "silent at " << rpm << " RPM, window " << window;
                const double played = fundamentalHz(out, kRate / requested);
                EXPECT_NEAR(played / requested, 1.0, 0.02) << "at " << rpm << " RPM, window " << window << ": "
                                                           << played << " Hz played, " << requested << " Hz requested";
            }
        }
    }
}

// Labelling extracted spans by the frequency at their ends gives exactly the
// extraction's own frequencies; refined spans get the frequency where they end.
TEST(RefinedRampTest, FrequenciesAtGrainEndsAreTheExtractionsOwn)
{
    for (const RampShape& shape : kShapes)
    {
        SCOPED_TRACE(shape.name);
        const auto tags = tagsOf(shape, 1.0);
        GrainSpanMap spans;
        GrainFrequencyMap extracted;
        ASSERT_TRUE(extractGrainsAndSave(tags, spans, extracted));
        GrainFrequencyMap labelled;
        ASSERT_TRUE(frequenciesAtGrainEnds(tags, spans, labelled));
        EXPECT_EQ(labelled, extracted);
    }

    const std::unordered_map<int, float> tags = {{1000, 100.0f}, {2000, 200.0f}};
    GrainSpanMap spans = {{0, {499, 100}}, {1, {1499, 500}}, {2, {1999, 500}}, {3, {2999, 1000}}};
    GrainFrequencyMap labelled;
    ASSERT_TRUE(frequenciesAtGrainEnds(tags, spans, labelled));
    EXPECT_EQ(labelled, (GrainFrequencyMap{{0, 100.0f}, {1, 150.0f}, {2, 200.0f}, {3, 200.0f}}));

    labelled = {{7, 1.0f}};
    EXPECT_FALSE(frequenciesAtGrainEnds({}, spans, labelled));
    EXPECT_TRUE(labelled.empty());
}
