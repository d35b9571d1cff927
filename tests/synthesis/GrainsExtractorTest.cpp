#include "synthesis/GrainsExtractor.h"

#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"

#include "HarmonicRamps.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

namespace
{
using Tags = std::unordered_map<int, float>;

const std::string kNoTags = "Error: extractGrainsAndSave:base frequencies empty.\n";
const std::string kHandOverEmpty = "GranularSynthesisSettings::setGrainsDataFromGranularSynthesis: input empty.\n";
const std::string kRampEmpty = "GrainsExtractor::refineGrains: Error: Ramp data empty.\n";
const std::string kNoInput = "GrainsExtractor::refineGrains: Error - No input data.\n";
const std::string kRefineBadFrequency = "GrainsExtractor::refineGrains: Error: invalid base frequency ";
const std::string kRefineBadRpm = "GrainsExtractor::refineGrains: Error: invalid grain RPM ";

const double kTwoPi = HarmonicSeries::kTwoPi;

struct Extraction
{
    bool ok = false;
    GrainSpanMap spans;
    GrainFrequencyMap frequencies;
};

Extraction extract(const Tags& tags)
{
    Extraction result;
    result.ok = extractGrainsAndSave(tags, result.spans, result.frequencies);
    return result;
}

int firstSample(const GrainSpan& span)
{
    return span.end - span.length + 1;
}

// count samples repeating one period of exactly `period` samples.
std::vector<int16_t> periodicRamp(int period, int count)
{
    const HarmonicSeries series;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t>(i)] = series.at(kTwoPi * (i % period) / period);
    return samples;
}

// Base frequency running linearly from f0 to f1 Hz over count samples.
double rampFrequency(int i, int count, double f0, double f1)
{
    return f0 + (f1 - f0) * i / count;
}

std::vector<int16_t> sweptRamp(int count, double f0, double f1)
{
    const HarmonicSeries series;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const double cycles = (f0 * i + (f1 - f0) * i * (static_cast<double>(i) / (2.0 * count))) / 44100.0;
        samples[static_cast<size_t>(i)] = series.at(kTwoPi * (cycles - std::floor(cycles)));
    }
    return samples;
}

// Tags every `step` samples below `end` (and at end - 1) carrying the true frequency
// of a ramp of count samples.
Tags sweptTags(int count, int end, int step, double f0, double f1)
{
    Tags tags;
    for (int x = 0; x < end; x += step)
        tags[x] = static_cast<float>(rampFrequency(x, count, f0, f1));
    tags[end - 1] = static_cast<float>(rampFrequency(end - 1, count, f0, f1));
    return tags;
}

// A ramp settings object with its samples and the grains extracted from tags.
void extractInto(GranularSynthesisSettings& ramp, const std::vector<int16_t>& samples, const Tags& tags)
{
    ramp.samples = samples;
    ramp.sourceFileName = "ramp.wav";
    ramp.baseFrequencyTags = tags;
    GrainSpanMap spans;
    GrainFrequencyMap frequencies;
    ASSERT_TRUE(extractGrainsAndSave(tags, spans, frequencies));
    ramp.setGrainsDataFromGranularSynthesis(ramp.rampType, spans, frequencies);
}

std::vector<int> lengths(const GrainSpanMap& spans)
{
    std::vector<int> result;
    for (const auto& entry : spans)
        result.push_back(entry.second.length);
    return result;
}
} // namespace

// ---- Extraction ----

TEST(ExtractGrainsTest, ConstantHundredHzGivesHundredGrainsOf441Samples)
{
    const Extraction result = extract({{0, 100.0f}, {44100, 100.0f}});

    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.spans.size(), 100u);
    ASSERT_EQ(result.frequencies.size(), 100u);
    for (int k = 0; k < 100; ++k)
    {
        EXPECT_EQ(firstSample(result.spans.at(k)), 441 * k) << "grain " << k;
        EXPECT_EQ(result.spans.at(k).length, 441) << "grain " << k;
        EXPECT_EQ(result.frequencies.at(k), 100.0f) << "grain " << k;
    }
    EXPECT_EQ(result.spans.at(99).end, 44099);

    GranularSynthesisSettings ramp(0);
    ramp.setGrainsDataFromGranularSynthesis(0, result.spans, result.frequencies);
    ASSERT_EQ(ramp.grains.size(), 100u);
    for (const GrainData& grain : ramp.grains)
        EXPECT_EQ(grain.rpm, 12000.0f);
    EXPECT_EQ(ramp.grainLengthMin, 441);
    EXPECT_EQ(ramp.grainLengthMax, 441);
}

TEST(ExtractGrainsTest, SingleTagGivesNoGrainsAndNoTagsFail)
{
    CapturedLog log;
    const Extraction single = extract({{5000, 100.0f}});
    EXPECT_TRUE(single.ok);
    EXPECT_TRUE(single.spans.empty());
    EXPECT_TRUE(single.frequencies.empty());
    EXPECT_EQ(log.errors, "");

    const Extraction none = extract({});
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(log.errors, kNoTags);
}

// Each grain is floor(44100 / f) long for the frequency interpolated at its start,
// and carries the frequency interpolated at its end.
TEST(ExtractGrainsTest, RampGrainLengthsFollowTheFrequencyAtEachGrainStart)
{
    const Extraction result = extract({{0, 100.0f}, {44100, 200.0f}});
    ASSERT_TRUE(result.ok);
    ASSERT_GT(result.spans.size(), 100u);

    auto hzAt = [](int s) { return 100.0f + 100.0f * (static_cast<float>(s) / 44100.0f); };
    int start = 0;
    for (const auto& [k, span] : result.spans)
    {
        const float startHz = k == 0 ? 100.0f : hzAt(start);
        EXPECT_EQ(firstSample(span), start) << "grain " << k << " is not contiguous";
        EXPECT_EQ(span.length, static_cast<int>(std::floor(44100.0f / startHz))) << "grain " << k;
        EXPECT_FLOAT_EQ(result.frequencies.at(k), hzAt(span.end + 1)) << "grain " << k;
        start = span.end + 1;
    }
    // Cutting stops at the last tag: the next grain would not fit any more.
    EXPECT_LE(start, 44100);
    EXPECT_GT(start + static_cast<int>(std::floor(44100.0f / hzAt(start))), 44100);

    // The same tags entered in another order (and hashed into another table) cut the same grains.
    Tags shuffled(64);
    shuffled[44100] = 200.0f;
    shuffled[0] = 100.0f;
    const Extraction again = extract(shuffled);
    EXPECT_EQ(lengths(again.spans), lengths(result.spans));
}

TEST(ExtractGrainsTest, GrainRunningPastTheNextTagIsNotCutAndCuttingGoesOnFromThere)
{
    // 441-sample grains end at 440 and 881; the next one (882..1322) runs past the tag
    // at 1000, so it is measured against the following interval instead of being cut.
    const Extraction result = extract({{0, 100.0f}, {1000, 100.0f}, {3000, 50.0f}});
    ASSERT_TRUE(result.ok);
    ASSERT_GE(result.spans.size(), 4u);

    EXPECT_EQ(result.spans.at(1).end, 881);
    EXPECT_EQ(firstSample(result.spans.at(2)), 882);
    EXPECT_EQ(result.spans.at(2).length, 441);
    const float hzAtEnd = 100.0f + (50.0f - 100.0f) * (static_cast<float>(1323 - 1000) / 2000.0f);
    EXPECT_FLOAT_EQ(result.frequencies.at(2), hzAtEnd);
    EXPECT_EQ(firstSample(result.spans.at(3)), 1323);
    EXPECT_EQ(result.spans.at(3).length, static_cast<int>(std::floor(44100.0f / hzAtEnd)));
    for (const auto& entry : result.spans)
        EXPECT_LE(entry.second.end, 3000);
}

// 44100 / 99.7737579 is 441.99999 in double precision but rounds to 442 in single.
TEST(ExtractGrainsTest, PeriodIsFlooredInSinglePrecision)
{
    const Extraction result = extract({{0, 99.7737579f}, {10000, 99.7737579f}});
    ASSERT_TRUE(result.ok);
    ASSERT_FALSE(result.spans.empty());
    EXPECT_EQ(result.spans.at(0).length, 442);
}

TEST(ExtractGrainsTest, FrequencyOf44100HzGivesOneSampleGrains)
{
    const Extraction result = extract({{0, 44100.0f}, {10, 44100.0f}});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(lengths(result.spans), std::vector<int>(10, 1));
}

// A frequency without a whole period would cut grains of no length forever.
TEST(ExtractGrainsTest, TagsWithoutAWholePeriodAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        Tags tags;
        std::string message;
    };
    const Case cases[] = {
        {{{0, 0.0f}, {44100, 100.0f}}, "Error: extractGrainsAndSave: invalid base frequency 0.00 Hz at sample 0.\n"},
        {{{0, 100.0f}, {700, -50.0f}, {44100, 100.0f}},
         "Error: extractGrainsAndSave: invalid base frequency -50.00 Hz at sample 700.\n"},
        {{{0, 100.0f}, {44100, nan}}, "Error: extractGrainsAndSave: invalid base frequency nan Hz at sample 44100.\n"},
        {{{0, inf}, {44100, 100.0f}}, "Error: extractGrainsAndSave: invalid base frequency inf Hz at sample 0.\n"},
        {{{0, 44100.5f}, {44100, 100.0f}},
         "Error: extractGrainsAndSave: invalid base frequency 44100.50 Hz at sample 0.\n"},
        {{{0, 0.0f}}, "Error: extractGrainsAndSave: invalid base frequency 0.00 Hz at sample 0.\n"},
    };
    for (const Case& c : cases)
    {
        CapturedLog log;
        const Extraction result = extract(c.tags);
        EXPECT_FALSE(result.ok) << c.message;
        EXPECT_TRUE(result.spans.empty()) << c.message;
        EXPECT_TRUE(result.frequencies.empty()) << c.message;
        EXPECT_EQ(log.errors, c.message);
    }
}

// ---- Hand-over ----

TEST(GrainHandOverTest, EmptyFrequenciesLogAndChangeNothing)
{
    GranularSynthesisSettings ramp(0);
    ramp.grains.resize(3);
    ramp.rpmMax = 5000.0f;
    ramp.grainLengthMax = 441;

    CapturedLog log;
    ramp.setGrainsDataFromGranularSynthesis(1, {{0, {440, 441}}}, {});
    EXPECT_EQ(log.errors, kHandOverEmpty);
    EXPECT_EQ(ramp.grains.size(), 3u);
    EXPECT_EQ(ramp.rpmMax, 5000.0f);
    EXPECT_EQ(ramp.grainLengthMax, 441);
    EXPECT_EQ(ramp.GranularSynthesisRuntimeSettings::rampType, 0);
}

TEST(GrainHandOverTest, GrainsFollowEndOrderWithRpmRangeByRampType)
{
    // Spans out of time order, as a refinement may hand them over.
    const GrainSpanMap spans = {{0, {1399, 400}}, {1, {499, 500}}, {2, {999, 500}}};
    const GrainFrequencyMap frequencies = {{0, 110.0f}, {1, 90.0f}, {2, 100.0f}};
    struct Case
    {
        int rampType;
        float rpmMin;
        float rpmMax;
    };
    // In end order the grains are at 90, 100 and 110 Hz.
    for (const Case& c : {Case{0, 10800.0f, 13200.0f}, Case{1, 13200.0f, 10800.0f}})
    {
        GranularSynthesisSettings ramp(c.rampType);
        ramp.setGrainsDataFromGranularSynthesis(c.rampType, spans, frequencies);
        ASSERT_EQ(ramp.grains.size(), 3u);
        EXPECT_EQ(ramp.grains[0].wavStartIndex, 0);
        EXPECT_EQ(ramp.grains[0].wavEndIndex, 499);
        EXPECT_EQ(ramp.grains[0].rpm, 10800.0f);
        EXPECT_EQ(ramp.grains[1].wavStartIndex, 500);
        EXPECT_EQ(ramp.grains[2].wavStartIndex, 1000);
        EXPECT_EQ(ramp.grains[2].wavEndIndex, 1399);
        EXPECT_EQ(ramp.grainLengthMin, 400);
        EXPECT_EQ(ramp.grainLengthMax, 500);
        EXPECT_EQ(ramp.rpmMin, c.rpmMin) << "ramp type " << c.rampType;
        EXPECT_EQ(ramp.rpmMax, c.rpmMax) << "ramp type " << c.rampType;
        EXPECT_EQ(ramp.GranularSynthesisRuntimeSettings::rampType, c.rampType);
    }
}

TEST(GrainHandOverTest, FilterGrainsAreReappliedToTheNewGrains)
{
    GranularSynthesisSettings ramp(0);
    ramp.filterGrains = {900};  // inside the third grain of the new list
    const Extraction result = extract({{0, 100.0f}, {4410, 100.0f}});
    ramp.setGrainsDataFromGranularSynthesis(0, result.spans, result.frequencies);

    ASSERT_EQ(ramp.grains.size(), 10u);
    for (size_t k = 0; k < ramp.grains.size(); ++k)
        EXPECT_EQ(ramp.grains[k].enable, k != 2) << "grain " << k;
    EXPECT_EQ(ramp.filterGrains, std::vector<int>{900});
}

// Keys that are not 0..size-1 must not write past the end of the list.
TEST(GrainHandOverTest, IndicesWithoutRoomInTheListAreSkipped)
{
    GranularSynthesisSettings ramp(0);
    const GrainSpanMap spans = {{-1, {99, 100}}, {0, {199, 100}}, {1, {299, 100}}, {3, {499, 100}}};
    const GrainFrequencyMap frequencies = {{-1, 50.0f}, {0, 100.0f}, {3, 100.0f}};
    ramp.setGrainsDataFromGranularSynthesis(0, spans, frequencies);

    // min(4 spans, 3 frequencies) records: grain 0 is set, 1 has no frequency, 3 and -1
    // have no place; the two blank records sort first.
    ASSERT_EQ(ramp.grains.size(), 3u);
    EXPECT_EQ(ramp.grains[0].wavEndIndex, 0);
    EXPECT_EQ(ramp.grains[1].wavEndIndex, 0);
    EXPECT_EQ(ramp.grains[2].wavStartIndex, 100);
    EXPECT_EQ(ramp.grains[2].wavEndIndex, 199);
    EXPECT_EQ(ramp.grains[2].rpm, 12000.0f);
}

// ---- Refinement ----

TEST(GrainsExtractorTest, MissingRampDataOrFailingGrainCheckIsRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(GranularSynthesisSettings&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"no file name", [](GranularSynthesisSettings& ramp) { ramp.sourceFileName.clear(); }, kRampEmpty},
        {"no samples", [](GranularSynthesisSettings& ramp) { ramp.samples.clear(); }, kRampEmpty},
        {"window larger than the grain count", [](GranularSynthesisSettings& ramp) { ramp.windowSize = 1000; },
         "GranularSynthesisRuntimeSettings::checkGrains:Error:ACC: Window grain size invalid 1000.\n" + kNoInput},
        {"no grains", [](GranularSynthesisSettings& ramp) { ramp.grains.clear(); }, kNoInput},
    };
    for (const Case& c : cases)
    {
        GranularSynthesisSettings ramp(0);
        extractInto(ramp, periodicRamp(400, 8000), {{0, 110.25f}, {8000, 110.25f}});
        c.spoil(ramp);

        CapturedLog log;
        GrainsExtractor extractor;
        GrainSpanMap spans;
        std::vector<int> lags;
        EXPECT_FALSE(extractor.refineGrains(ramp, ramp.sourceFileName, spans, &lags)) << c.name;
        EXPECT_EQ(log.errors, c.message) << c.name;
        EXPECT_TRUE(spans.empty()) << c.name;
        EXPECT_TRUE(lags.empty()) << c.name;
    }
}

TEST(GrainsExtractorTest, FewerThanThreeGrainsRefineToNone)
{
    GranularSynthesisSettings ramp(0);
    extractInto(ramp, periodicRamp(400, 2000), {{0, 110.25f}, {800, 110.25f}});
    ASSERT_EQ(ramp.grains.size(), 2u);
    ramp.windowSize = 2;

    GrainsExtractor extractor;
    GrainSpanMap spans;
    std::vector<int> lags;
    EXPECT_TRUE(extractor.refineGrains(ramp, "ramp.wav", spans, &lags));
    EXPECT_TRUE(spans.empty());
    EXPECT_TRUE(lags.empty());
}

// Grains cut `offset` samples off a 400-sample period are moved onto it. The first
// pair shows the offset itself; every later current grain spans the period plus one
// sample (its end is start + period, inclusive), so later lags are one larger.
TEST(GrainsExtractorTest, GrainsCutOffTheTruePeriodAreMovedOntoIt)
{
    const int period = 400;
    for (int offset : {0, 5, 12, -4})
    {
        SCOPED_TRACE("offset " + std::to_string(offset));
        const int cut = period + offset;
        // Half a sample above the cut length, so floor(44100 / f) == cut.
        const float hz = 44100.0f / (static_cast<float>(cut) + 0.5f);
        GranularSynthesisSettings ramp(0);
        extractInto(ramp, periodicRamp(period, 30 * period), {{0, hz}, {20 * cut, hz}});
        ASSERT_EQ(ramp.grains.size(), 20u);
        ASSERT_EQ(ramp.grainLengthMax, cut);

        GrainsExtractor extractor;
        GrainSpanMap spans;
        std::vector<int> lags;
        ASSERT_TRUE(extractor.refineGrains(ramp, "ramp.wav", spans, &lags));

        // One lag per recorded grain: the grain reaching the last tag is measured
        // against the one after it too.
        ASSERT_GE(lags.size(), 19u);
        ASSERT_EQ(spans.size(), lags.size());
        EXPECT_EQ(lags[0], offset);
        for (size_t j = 1; j < lags.size(); ++j)
            EXPECT_EQ(lags[j], offset + 1) << "pair " << j;
        for (size_t k = 0; k < lags.size(); ++k)
        {
            const GrainSpan& span = spans.at(static_cast<int>(k));
            EXPECT_EQ(firstSample(span), static_cast<int>(k) * period) << "grain " << k;
            EXPECT_EQ(span.length, period) << "grain " << k;
        }
    }
}

TEST(GrainsExtractorTest, RefinedRampIsInEndOrderWithRpmRangeByRampType)
{
    const int count = 44100;
    for (int type : {0, 1})
    {
        SCOPED_TRACE(type == 0 ? "ACC" : "DEC");
        const double f0 = type == 0 ? 100.0 : 200.0;
        const double f1 = type == 0 ? 200.0 : 100.0;
        GranularSynthesisSettings ramp(type);
        // The recording runs on past the last tag, so no grain reaches beyond it.
        extractInto(ramp, sweptRamp(count + 1000, f0, f1), sweptTags(count + 1000, count, 4410, f0, f1));
        GrainSpanMap extracted;
        GrainFrequencyMap frequencies;
        ASSERT_TRUE(extractGrainsAndSave(ramp.baseFrequencyTags, extracted, frequencies));

        GrainsExtractor extractor;
        GrainSpanMap refined;
        ASSERT_TRUE(extractor.refineGrains(ramp, ramp.sourceFileName, refined));
        ramp.setGrainsDataFromGranularSynthesis(type, refined, frequencies);

        ASSERT_GT(ramp.grains.size(), 100u);
        EXPECT_TRUE(std::is_sorted(ramp.grains.begin(), ramp.grains.end(),
                                   [](const GrainData& a, const GrainData& b) { return a.wavEndIndex < b.wavEndIndex; }));
        EXPECT_EQ(ramp.rpmMin, type == 0 ? ramp.grains.front().rpm : ramp.grains.back().rpm);
        EXPECT_EQ(ramp.rpmMax, type == 0 ? ramp.grains.back().rpm : ramp.grains.front().rpm);
        EXPECT_LT(ramp.rpmMin, ramp.rpmMax);

        // Refined grains are contiguous and one true period long; the sweep within a
        // grain shifts the best match by a sample or two.
        for (size_t k = 0; k < ramp.grains.size(); ++k)
        {
            const GrainData& grain = ramp.grains[k];
            if (k > 0)
            {
                EXPECT_EQ(grain.wavStartIndex, ramp.grains[k - 1].wavEndIndex + 1) << "grain " << k;
            }
            const int middle = (grain.wavStartIndex + grain.wavEndIndex) / 2;
            const double truePeriod = 44100.0 / rampFrequency(middle, count + 1000, f0, f1);
            EXPECT_NEAR(grain.wavEndIndex - grain.wavStartIndex + 1, truePeriod, 3.0) << "grain " << k;
        }
    }
}

// Tags reaching the end of the recording: the grain whose successor would run past
// the last sample cannot be measured and is left out, instead of being aligned against
// silence (a lag at the edge of the search window) or recorded with its extracted length.
TEST(GrainsExtractorTest, GrainWhoseSuccessorRunsPastTheRecordingIsLeftOut)
{
    // Grains of 400 samples; each later current grain spans 401.
    const float hz = 44100.0f / 400.5f;
    GranularSynthesisSettings ramp(0);
    extractInto(ramp, periodicRamp(400, 8000), {{0, hz}, {8000, hz}});
    ASSERT_EQ(ramp.grains.size(), 20u);

    CapturedLog log;
    GrainsExtractor extractor;
    GrainSpanMap spans;
    std::vector<int> lags;
    ASSERT_TRUE(extractor.refineGrains(ramp, ramp.sourceFileName, spans, &lags));
    EXPECT_EQ(log.errors, "");
    // Grain 18 (7200..7600) would be measured against 7601..8001, past sample 7999.
    ASSERT_EQ(lags.size(), 18u);
    ASSERT_EQ(spans.size(), 18u);
    for (const auto& [k, span] : spans)
    {
        EXPECT_EQ(firstSample(span), 400 * k) << "grain " << k;
        EXPECT_EQ(span.length, 400) << "grain " << k;
    }

    // The top of the range plays the last grain itself: sound, not silence.
    GrainFrequencyMap frequencies;
    ASSERT_TRUE(frequenciesAtGrainEnds(ramp.baseFrequencyTags, spans, frequencies));
    ramp.setGrainsDataFromGranularSynthesis(0, spans, frequencies);
    ramp.windowSize = 0;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    generator.setRpm(ramp.rpmMax);
    std::vector<float> out(2000);
    generator.render(static_cast<uint32_t>(out.size()), out.data());
    EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.1f) << "silent at the top of the range";
}

// A grain frequency without a usable period used to stall the walk or make it run
// backwards; now it stops the refinement with a message.
TEST(GrainsExtractorTest, GrainFrequenciesWithoutAUsablePeriodAreRefused)
{
    struct Case
    {
        const char* name;
        std::function<void(std::vector<GrainData>&)> spoil;
        std::string message;
    };
    const Case cases[] = {
        {"rpm 0", [](std::vector<GrainData>& grains) { grains[5].rpm = 0.0f; },
         kRefineBadRpm + "0.00 at grain 5.\n"},
        {"negative rpm", [](std::vector<GrainData>& grains) { grains[5].rpm = -12000.0f; },
         kRefineBadRpm + "-12000.00 at grain 5.\n"},
        {"rpm nan", [](std::vector<GrainData>& grains) { grains[5].rpm = std::numeric_limits<float>::quiet_NaN(); },
         kRefineBadRpm + "nan at grain 5.\n"},
        {"rpm inf", [](std::vector<GrainData>& grains) { grains[5].rpm = std::numeric_limits<float>::infinity(); },
         kRefineBadRpm + "inf at grain 5.\n"},
        {"above 44100 Hz",
         [](std::vector<GrainData>& grains) {
             for (GrainData& grain : grains)
                 grain.rpm = 44101.0f * 120.0f;
         },
         kRefineBadFrequency},
        {"period longer than the ramp",
         [](std::vector<GrainData>& grains) {
             for (GrainData& grain : grains)
                 grain.rpm = 0.001f;
         },
         kRefineBadFrequency},
    };
    for (const Case& c : cases)
    {
        GranularSynthesisSettings ramp(0);
        extractInto(ramp, periodicRamp(400, 12000), {{0, 110.25f}, {8000, 110.25f}});
        c.spoil(ramp.grains);

        CapturedLog log;
        GrainsExtractor extractor;
        GrainSpanMap spans;
        EXPECT_FALSE(extractor.refineGrains(ramp, ramp.sourceFileName, spans)) << c.name;
        EXPECT_EQ(log.errors.rfind(c.message, 0), 0u) << c.name << ": " << log.errors;
        EXPECT_EQ(std::count(log.errors.begin(), log.errors.end(), '\n'), 1) << c.name;
        EXPECT_TRUE(spans.empty()) << c.name;
    }
}

TEST(GrainsExtractorTest, GrainStartThatDoesNotAdvanceIsRefused)
{
    GranularSynthesisSettings ramp(0);
    extractInto(ramp, periodicRamp(400, 12000), {{0, 110.25f}, {8000, 110.25f}});
    // Grain 1 repeats grain 0: the zero lag keeps the next grain where this one starts.
    ramp.grains.insert(ramp.grains.begin() + 1, ramp.grains[0]);

    CapturedLog log;
    GrainsExtractor extractor;
    GrainSpanMap spans;
    std::vector<int> lags;
    EXPECT_FALSE(extractor.refineGrains(ramp, ramp.sourceFileName, spans, &lags));
    EXPECT_EQ(log.errors, "GrainsExtractor::refineGrains: Error: grain start 0 does not advance past previous start 0.\n");
    EXPECT_EQ(lags, std::vector<int>{0});
    EXPECT_TRUE(spans.empty());
}

// Grains handed in outside the recording (a shorter recording loaded after the
// extraction, or grains edited by hand) are never aligned: nothing is correlated,
// nothing recorded, and no grain of the result lies outside the samples.
TEST(GrainsExtractorTest, GrainsOutsideTheRecordingAreNeverAligned)
{
    struct Case
    {
        const char* name;
        std::vector<GrainData> grains;
    };
    const Case cases[] = {
        {"empty grains", {{100, 99, 12000.0f, true}, {100, 99, 12000.0f, true}, {100, 3000, 12000.0f, true}}},
        {"first grain before the recording", {{-50, 349, 12000.0f, true}, {350, 749, 12000.0f, true},
                                              {750, 1149, 12000.0f, true}}},
        {"grains past the recording", {{4000, 4399, 12000.0f, true}, {4400, 4799, 12000.0f, true},
                                       {4800, 5199, 12000.0f, true}}},
    };
    for (const Case& c : cases)
    {
        GranularSynthesisSettings ramp(0);
        ramp.samples = periodicRamp(400, 4000);
        ramp.windowSize = 1;
        ramp.grains = c.grains;
        ramp.grainLengthMin = 400;
        ramp.grainLengthMax = 400;

        CapturedLog log;
        GrainsExtractor extractor;
        GrainSpanMap spans;
        std::vector<int> lags;
        EXPECT_TRUE(extractor.refineGrains(ramp, "ramp.wav", spans, &lags)) << c.name;
        EXPECT_TRUE(lags.empty()) << c.name;
        EXPECT_TRUE(spans.empty()) << c.name;
        EXPECT_EQ(log.errors, "") << c.name;
    }
}
