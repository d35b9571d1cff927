#include "synthesis/GranularSynthesisSoundGenerator.h"

#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/RuntimeSettingsTables.h"
#include "synthesis/UniformDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <set>
#include <vector>

namespace
{
constexpr float kScale = 1.0f / 32768.0f;

// Grains laid back to back over the recording, grain g at RPM 1000 + 100 g. Sample i of
// grain g holds value(g, i).
template <typename Value>
GranularSynthesisRuntimeSettings makeRamp(const std::vector<int>& lengths, Value value)
{
    GranularSynthesisRuntimeSettings ramp;
    int start = 0;
    for (size_t g = 0; g < lengths.size(); ++g)
    {
        GrainData grain;
        grain.wavStartIndex = start;
        grain.wavEndIndex = start + lengths[g] - 1;
        grain.rpm = 1000.0f + 100.0f * static_cast<float>(g);
        ramp.grains.push_back(grain);
        for (int i = 0; i < lengths[g]; ++i)
            ramp.samples.push_back(static_cast<int16_t>(value(static_cast<int>(g), i)));
        start += lengths[g];
    }
    ramp.grainLengthMin = *std::min_element(lengths.begin(), lengths.end());
    ramp.grainLengthMax = *std::max_element(lengths.begin(), lengths.end());
    ramp.rpmMin = ramp.grains.front().rpm;
    ramp.rpmMax = ramp.grains.back().rpm;
    return ramp;
}

// Every sample of every grain distinct: grain g counts up from (g + 1) * 1000.
GranularSynthesisRuntimeSettings distinctRamp(const std::vector<int>& lengths)
{
    return makeRamp(lengths, [](int g, int i) { return (g + 1) * 1000 + i; });
}

float sampleOf(const GranularSynthesisRuntimeSettings& ramp, int grain, int i)
{
    return ramp.samples[static_cast<size_t>(ramp.grains[static_cast<size_t>(grain)].wavStartIndex + i)] * kScale;
}

std::vector<float> renderBlocks(GranularSynthesisSoundGenerator& generator, size_t total, uint32_t block)
{
    std::vector<float> out(total);
    for (size_t done = 0; done < total; done += block)
        generator.render(static_cast<uint32_t>(std::min<size_t>(block, total - done)), out.data() + done);
    return out;
}

std::vector<float> render(GranularSynthesisSoundGenerator& generator, uint32_t count)
{
    return renderBlocks(generator, count, count);
}
}

// ---- findGrainForRpm ----

TEST(FindGrainForRpmTest, PicksTheNearestEnabledGrain)
{
    const std::vector<float> rising = {100, 200, 300, 400, 500};
    const std::vector<float> falling = {500, 400, 300, 200, 100};
    struct Case
    {
        const char* label;
        std::vector<float> rpms;
        int rampType;
        std::vector<int> disabled;
        float rpm;
        int32_t expected;
    };
    const Case cases[] = {
        {"acc: below the ramp", rising, 0, {}, 50, 0},
        {"acc: above the ramp", rising, 0, {}, 600, 4},
        {"acc: exact match", rising, 0, {}, 300, 2},
        {"acc: nearer the upper neighbour", rising, 0, {}, 260, 2},
        {"acc: nearer the lower neighbour", rising, 0, {}, 230, 1},
        {"acc: tie beside the bisection point goes up", rising, 0, {}, 250, 2},
        {"acc: tie with the bisection point stays with the lower grain", rising, 0, {}, 150, 0},
        {"acc: exact match on a disabled grain, tie goes to the upper neighbour", rising, 0, {2}, 300, 3},
        {"acc: disabled grains are skipped", rising, 0, {1, 2, 3}, 260, 0},
        {"acc: all disabled", rising, 0, {0, 1, 2, 3, 4}, 300, 0},
        {"dec: above the ramp", falling, 1, {}, 600, 0},
        {"dec: below the ramp", falling, 1, {}, 50, 4},
        {"dec: nearest", falling, 1, {}, 360, 1},
        {"dec: tie with the bisection point stays with the lower index", falling, 1, {}, 250, 2},
        {"dec: exact match on a disabled grain, tie goes to the upper neighbour", falling, 1, {2}, 300, 3},
        {"other ramp type: no bisection, neighbours of grain 0", rising, 2, {}, 500, 1},
        {"one grain", {700}, 0, {}, 100, 0},
        {"one disabled grain", {700}, 1, {0}, 900, 0},
    };
    for (const Case& c : cases)
    {
        std::vector<GrainData> grains(c.rpms.size());
        for (size_t i = 0; i < grains.size(); ++i)
            grains[i].rpm = c.rpms[i];
        for (int index : c.disabled)
            grains[static_cast<size_t>(index)].enable = false;
        EXPECT_EQ(c.expected, findGrainForRpm(grains, c.rampType, c.rpm)) << c.label;
    }
    EXPECT_EQ(-1, findGrainForRpm({}, 0, 100.0f)) << "an empty list has no grain";
}

// ---- the random draw ----

TEST(DrawUniformTest, FollowsMultiplyAndRejectOnKnownOutputs)
{
    // The first outputs of a default-seeded mt19937 (seed 5489).
    std::mt19937 reference;
    const uint32_t outputs[] = {3499211612u, 581869302u, 3890346734u, 3586334585u,
                                545404204u,  4161255391u, 3922919429u, 949333985u};
    for (uint32_t x : outputs)
        ASSERT_EQ(x, reference());

    std::mt19937 generator;
    // 3499211612 * 3 = 2 * 2^32 + 1907700244: result 2, low half far above k.
    EXPECT_EQ(2u, drawUniform(generator, 3));
    // 581869302 * 3 = 1745607906 < 2^32: result 0.
    EXPECT_EQ(0u, drawUniform(generator, 3));
    // k = 2^31 + 1 rejects every output whose low half is below (2^32 - k) mod k = 2^31 - 1.
    // x * k = x * 2^31 + x; for even x the high half is x / 2 and the low half x.
    const uint32_t k = 2147483649u;
    EXPECT_EQ(1945173367u, drawUniform(generator, k)) << "3890346734 is accepted";
    // 3586334585 (low 1438850937), 545404204 (low itself), 4161255391 (low 2013771743) and
    // 3922919429 (low 1775435781) are rejected; 949333985 (odd) has low 2^31 + x = 3096817633
    // and high (x - 1) / 2 = 474666992.
    EXPECT_EQ(474666992u, drawUniform(generator, k));
    EXPECT_EQ(reference(), generator()) << "the draws consumed exactly the outputs above";

    // k = 3 * 2^30: x * k = 3x * 2^30, so the low half is (3x mod 4) * 2^30, the high half
    // floor(3x / 4), and the threshold (2^32 - k) mod k is 2^30.
    std::mt19937 quarters;
    // 3499211612 = 0 mod 4: low half 0, drawn again. 581869302 = 2 mod 4: low half 2^31 is
    // below k but not below the threshold, so it is accepted: floor(1745607906 / 4).
    EXPECT_EQ(436401976u, drawUniform(quarters, 3221225472u));
    // 3890346734 = 2 mod 4: floor(11671040202 / 4).
    EXPECT_EQ(2917760050u, drawUniform(quarters, 3221225472u));

    // k = 1 always gives 0 and still consumes one output.
    std::mt19937 single(7);
    std::mt19937 singleReference(7);
    EXPECT_EQ(0u, drawUniform(single, 1));
    singleReference();
    EXPECT_EQ(singleReference(), single());
}

TEST(DrawUniformTest, IsUniformOverManyDraws)
{
    std::mt19937 generator(12345);
    for (uint32_t k : {2u, 3u, 7u})
    {
        const uint32_t draws = 70000 * k;
        std::vector<uint32_t> counts(k, 0);
        for (uint32_t i = 0; i < draws; ++i)
        {
            const uint32_t r = drawUniform(generator, k);
            ASSERT_LT(r, k);
            ++counts[r];
        }
        // Chi-square against the uniform distribution; 24.3 is its 0.1 % point for 6 degrees
        // of freedom and above that of fewer.
        const double expected = static_cast<double>(draws) / k;
        double chiSquare = 0.0;
        for (uint32_t c : counts)
            chiSquare += (c - expected) * (c - expected) / expected;
        EXPECT_LT(chiSquare, 24.3) << "k=" << k;
    }
}

// ---- the generator ----

TEST(GranularSynthesisSoundGeneratorTest, WindowSizeZeroRepeatsTheNearestGrainUnchanged)
{
    GranularSynthesisRuntimeSettings ramp = distinctRamp({30, 25, 20, 18});
    ramp.windowSize = 0;
    ramp.crossfade = 5;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    generator.setRpm(1190.0f);

    const std::mt19937 before = grainRandomGenerator();
    const std::vector<float> out = renderBlocks(generator, 67, 7);
    for (size_t i = 0; i < out.size(); ++i)
        ASSERT_EQ(sampleOf(ramp, 2, static_cast<int>(i % 20)), out[i]) << "sample " << i;
    EXPECT_EQ(2, generator.getCurrentGrain());
    EXPECT_TRUE(before == grainRandomGenerator()) << "no random draw without a window";
}

TEST(GranularSynthesisSoundGeneratorTest, ANewRpmTakesEffectAtTheNextGrainBoundary)
{
    GranularSynthesisRuntimeSettings ramp = distinctRamp({30, 25, 20, 18});
    ramp.windowSize = 0;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    generator.setRpm(1000.0f);
    render(generator, 10);
    generator.setRpm(1300.0f);
    EXPECT_EQ(1300.0f, generator.getRpm());
    generator.setRpm(-5.0f);
    EXPECT_EQ(1300.0f, generator.getRpm()) << "negative RPMs are ignored";

    const std::vector<float> out = render(generator, 30);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sampleOf(ramp, 0, 10 + i), out[static_cast<size_t>(i)]) << "rest of the playing grain, " << i;
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(sampleOf(ramp, 3, i), out[static_cast<size_t>(20 + i)]) << "grain of the new RPM, " << i;
    EXPECT_EQ(3, generator.getGrainIndex());
    EXPECT_EQ(0, generator.getPreviousGrainIndex());
}

TEST(GranularSynthesisSoundGeneratorTest, DcGrainsGiveTheLinearCrossfade)
{
    // Grain g is constant (g + 1) * 1000, so interpolation returns it exactly and only the
    // weights shape the output. Grain 2 is disabled: from target grain 1 the window offers
    // only grain 0 while grain 1 plays, and only grain 1 while grain 0 plays.
    const int length = 16;
    const int fade = 7;
    GranularSynthesisRuntimeSettings ramp = makeRamp({length, length, length}, [](int g, int) { return (g + 1) * 1000; });
    ramp.grains[2].enable = false;
    ramp.windowSize = 1;
    ramp.crossfade = fade;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    generator.setRpm(1100.0f);

    const float a0 = 1000 * kScale;
    const float a1 = 2000 * kScale;
    const float a2 = 3000 * kScale;
    // Per grain: the grain faded out (old tail), the lead-in (the grain before the chosen
    // one) and the chosen grain. Into grain 0 the old tail plays out alone, then the grain
    // after the old one (grain 2) fades into grain 0's start.
    struct Grain
    {
        float old;
        float lead;
        float body;
        int32_t chosen;
    };
    const Grain grains[] = {{a1, a2, a0, 0}, {a0, a0, a1, 1}, {a1, a2, a0, 0}};
    for (const Grain& grain : grains)
    {
        const std::vector<float> out = render(generator, length);
        EXPECT_EQ(grain.chosen, generator.getCurrentGrain());
        const int fadeStart = grain.chosen == 0 ? fade : 0;
        for (int i = 0; i < fadeStart; ++i)
            EXPECT_EQ(grain.old, out[static_cast<size_t>(i)]) << "old tail alone, sample " << i;
        float wOld = 1.0f;
        float wNew = 0.0f;
        const float step = 1.0f / static_cast<float>(fade - 1);
        for (int i = 0; i < fade; ++i)
        {
            const float faded = grain.chosen == 0 ? grain.body * wNew + grain.lead * wOld
                                                  : grain.lead * wNew + grain.old * wOld;
            EXPECT_EQ(faded, out[static_cast<size_t>(fadeStart + i)]) << "crossfade sample " << i;
            wOld += -step;
            wNew += step;
        }
        for (int i = fadeStart + fade; i < length; ++i)
            EXPECT_EQ(grain.body, out[static_cast<size_t>(i)]) << "body sample " << i;
    }
}

TEST(GranularSynthesisSoundGeneratorTest, CrossfadeReadsOldTailThenLeadInOfTheChosenGrain)
{
    // Crossfade 2 has the weights (1, 0) and (0, 1): sample 0 is the old grain alone, sample 1
    // the lead-in grain B = max(N - 1, 0) alone. Equal lengths read every grain unstretched;
    // the interpolation at a whole position p yields source sample p - 1 (p = 0 yields 0).
    const int length = 12;
    struct Case
    {
        const char* label;
        float rpm;
        std::vector<int> disabled;
        int32_t chosen;
        int32_t lead;
    };
    const Case cases[] = {
        {"lower neighbour chosen", 1200, {3}, 1, 0},
        {"upper neighbour chosen", 1200, {1}, 3, 2},
        {"grain 0 chosen: the fade moves past the boundary", 1100, {2}, 0, -1},
        {"from grain 0", 1000, {}, 1, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        GranularSynthesisRuntimeSettings ramp = distinctRamp({length, length, length, length, length});
        for (int index : c.disabled)
            ramp.grains[static_cast<size_t>(index)].enable = false;
        ramp.windowSize = 1;
        ramp.crossfade = 2;
        GranularSynthesisSoundGenerator generator;
        generator.setSettings(&ramp);
        generator.setRpm(c.rpm);

        const std::vector<float> out = render(generator, length);
        const int target = generator.getGrainIndex();
        EXPECT_EQ(c.chosen, generator.getCurrentGrain());
        EXPECT_EQ(sampleOf(ramp, target, length - 3), out[0]) << "old tail";
        if (c.lead >= 0)
        {
            EXPECT_EQ(sampleOf(ramp, c.lead, length - 2), out[1]) << "lead-in";
            EXPECT_EQ(sampleOf(ramp, c.chosen, 0), out[2]);
        }
        else
        {
            // Nothing precedes grain 0: the old grain plays to its end, then the grain after
            // it in the recording fades into grain 0's start.
            EXPECT_EQ(sampleOf(ramp, target, length - 2), out[1]) << "old tail to its end";
            EXPECT_EQ(sampleOf(ramp, target + 1, 0), out[2]) << "what follows the old grain";
        }
        EXPECT_EQ(sampleOf(ramp, c.chosen, 0), out[3]);
        for (int i = 4; i < length; ++i)
            EXPECT_EQ(sampleOf(ramp, c.chosen, i - 3), out[static_cast<size_t>(i)]) << "body sample " << i;
    }
}

TEST(GranularSynthesisSoundGeneratorTest, CrossfadeOneStartsWithTheOldGrainsTailAlone)
{
    const int length = 12;
    GranularSynthesisRuntimeSettings ramp = distinctRamp({length, length, length});
    ramp.grains[2].enable = false;
    ramp.windowSize = 1;
    ramp.crossfade = 1;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    generator.setRpm(1100.0f);

    // Grain 1 plays first (as the old grain) while grain 0 is chosen; then the other way round.
    const int32_t played[][2] = {{1, 0}, {0, 1}, {1, 0}};
    for (const auto& grains : played)
    {
        const std::vector<float> out = render(generator, length);
        EXPECT_EQ(sampleOf(ramp, grains[0], length - 2), out[0]) << "tail of grain " << grains[0];
        // Into grain 0 the single crossfade sample is what follows the old grain.
        const int32_t second = grains[1] == 0 ? grains[0] + 1 : grains[1];
        EXPECT_EQ(sampleOf(ramp, second, 0), out[1]);
        EXPECT_EQ(sampleOf(ramp, grains[1], length - 3), out[length - 1]);
        ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::isfinite(v); }));
    }
}

TEST(GranularSynthesisSoundGeneratorTest, ChosenGrainIsStretchedToTheTargetLength)
{
    // Grain 0 counts up by 100 per sample; as the only choice it is stretched to the 16
    // samples of target grain 1 with the crossfade off.
    struct Case
    {
        const char* label;
        int chosenLength;
        std::vector<float> expected;  // in units of 50 / 32768
    };
    const Case cases[] = {
        {"half as long: step 2048, halfway values interpolated", 8, {0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {"twice as long: step 8192, every other sample", 32, {0, 2, 6, 10, 14, 18, 22, 26, 30, 34, 38, 42, 46, 50, 54, 58}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        GranularSynthesisRuntimeSettings ramp = makeRamp({c.chosenLength, 16, 16}, [](int g, int i) { return g == 0 ? 100 * i : 7; });
        ramp.grains[2].enable = false;
        ramp.windowSize = 1;
        ramp.crossfade = 0;
        GranularSynthesisSoundGenerator generator;
        generator.setSettings(&ramp);
        generator.setRpm(1100.0f);
        const std::vector<float> out = render(generator, 16);
        ASSERT_EQ(0, generator.getCurrentGrain());
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_EQ(c.expected[i] * 50.0f * kScale, out[i]) << "sample " << i;
    }
}

TEST(GranularSynthesisSoundGeneratorTest, RandomChoiceIsTheDrawnEnabledGrainOfTheWindow)
{
    // Target grain 3 with window 2 spans grains 1..5; grain 2 is disabled and grain 3 is the
    // one playing, which leaves grains 1, 4 and 5 to choose from.
    GranularSynthesisRuntimeSettings ramp = distinctRamp({10, 10, 10, 10, 10, 10, 10});
    ramp.grains[2].enable = false;
    ramp.windowSize = 2;
    ramp.crossfade = 3;
    const int32_t candidates[] = {1, 4, 5};
    std::set<int32_t> seen;
    for (uint32_t seed = 1; seed <= 24; ++seed)
    {
        grainRandomGenerator().seed(seed);
        std::mt19937 expectedGenerator = grainRandomGenerator();
        const int32_t expected = candidates[drawUniform(expectedGenerator, 3)];

        GranularSynthesisSoundGenerator generator;
        generator.setSettings(&ramp);
        generator.setRpm(1300.0f);
        render(generator, 1);
        EXPECT_EQ(expected, generator.getCurrentGrain()) << "seed " << seed;
        EXPECT_TRUE(expectedGenerator == grainRandomGenerator()) << "one draw per grain, seed " << seed;
        seen.insert(generator.getCurrentGrain());
    }
    EXPECT_EQ(3u, seen.size()) << "every candidate is reachable";
}

TEST(GranularSynthesisSoundGeneratorTest, NothingPlayableRendersSilenceAndReturns)
{
    struct Case
    {
        const char* label;
        void (*edit)(GranularSynthesisRuntimeSettings&);
    };
    const Case cases[] = {
        {"no grains", [](GranularSynthesisRuntimeSettings& r) { r.grains.clear(); }},
        {"no grains and no samples", [](GranularSynthesisRuntimeSettings& r) { r.clear(); }},
        {"grain of length 0",
         [](GranularSynthesisRuntimeSettings& r) {
             for (GrainData& g : r.grains)
                 g.wavEndIndex = g.wavStartIndex - 1;
         }},
        {"grains outside the recording", [](GranularSynthesisRuntimeSettings& r) { r.samples.resize(5); }},
        {"negative grain start",
         [](GranularSynthesisRuntimeSettings& r) {
             for (GrainData& g : r.grains)
                 g.wavStartIndex = -4;
         }},
        {"grain buffer of no samples", [](GranularSynthesisRuntimeSettings& r) { r.grainLengthMax = 0; }},
    };
    for (const Case& c : cases)
    {
        for (int windowSize : {0, 1})
        {
            SCOPED_TRACE(std::string(c.label) + ", window " + std::to_string(windowSize));
            GranularSynthesisRuntimeSettings ramp = distinctRamp({20, 20, 20});
            ramp.windowSize = windowSize;
            ramp.crossfade = 4;
            c.edit(ramp);
            GranularSynthesisSoundGenerator generator;
            generator.setSettings(&ramp);
            generator.setRpm(1100.0f);
            for (int block = 0; block < 3; ++block)
            {
                std::vector<float> out(300, 7.0f);
                generator.render(300, out.data());
                ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }))
                    << "block " << block;
            }
        }
    }

    GranularSynthesisSoundGenerator unattached;
    std::vector<float> out(64, 7.0f);
    unattached.render(64, out.data());
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; })) << "no ramp attached";
    EXPECT_EQ(0.0f, unattached.getMinRpm());
    EXPECT_EQ(0.0f, unattached.getMaxRpm());
}

TEST(GranularSynthesisSoundGeneratorTest, SilentGrainEndsOnlyTheBlockItStartsIn)
{
    // Grain 1 is empty; the block that reaches it finishes in silence, and the next grain
    // boundary after the RPM moves plays again.
    GranularSynthesisRuntimeSettings ramp = distinctRamp({20, 20, 20});
    ramp.grains[1].wavEndIndex = ramp.grains[1].wavStartIndex - 1;
    ramp.windowSize = 0;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    generator.setRpm(1000.0f);
    render(generator, 15);
    generator.setRpm(1100.0f);
    std::vector<float> out = render(generator, 40);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sampleOf(ramp, 0, 15 + i), out[static_cast<size_t>(i)]);
    for (size_t i = 5; i < out.size(); ++i)
        ASSERT_EQ(0.0f, out[i]) << "sample " << i;

    generator.setRpm(1200.0f);
    out = render(generator, 20);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(sampleOf(ramp, 2, i), out[static_cast<size_t>(i)]);
}

TEST(GranularSynthesisSoundGeneratorTest, StepsStayInsideASigned32BitValue)
{
    struct Case
    {
        int64_t source;
        int64_t target;
        int32_t expected;
    };
    const Case cases[] = {
        {1, 1, 4096},
        {8, 16, 2048},
        {1, 3, 1365},
        {524287, 1, 524287 * 4096},
        {600000, 1, 524287 * 4096},   // 600000 * 4096 would not fit
        {1048576, 1, 524287 * 4096},  // 2^32 would not fit
        {5, 0, 524287 * 4096},
        {0, 0, 524287 * 4096},
        {-3, 2, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, grainStep(c.source, c.target)) << c.source << " over " << c.target;
}

TEST(GranularSynthesisSoundGeneratorTest, PositionsBeyondTwoToThe31ReadTheRightSample)
{
    // Grain 0 has 10 samples, grain 1 600000. Playing grain 1 after target grain 0 stretches it
    // by 60000: step 245760000, and the crossfade's first position (10 - 1) * step =
    // 2211840000 lies beyond 2^31. It reads sample 540000 - 1 of grain 1.
    GranularSynthesisRuntimeSettings ramp = makeRamp({10, 600000}, [](int g, int i) { return g == 0 ? -i : i % 32749; });
    ramp.rpmMin = 100.0f;
    ramp.grains[0].rpm = 100.0f;
    ramp.grains[1].rpm = 200.0f;
    ramp.windowSize = 1;
    ramp.crossfade = 1;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);

    generator.setRpm(200.0f);  // target 1, grain 0 chosen
    render(generator, 600000);
    generator.setRpm(100.0f);  // target 0, grain 1 chosen
    render(generator, 10);
    ASSERT_EQ(1, generator.getCurrentGrain());
    generator.setRpm(200.0f);  // previous target 0 (10 samples), playing grain 1
    const std::vector<float> out = render(generator, 1);
    EXPECT_EQ(0, generator.getPreviousGrainIndex());
    EXPECT_EQ(sampleOf(ramp, 1, 539999), out[0]);
}

TEST(GranularSynthesisSoundGeneratorTest, BrokenRampsNeverWriteBeyondTheGrainBuffer)
{
    // The grain buffer holds exactly grainLengthMax floats, so the address sanitizer sees any
    // write past it.
    struct Case
    {
        const char* label;
        void (*edit)(GranularSynthesisRuntimeSettings&);
    };
    const Case cases[] = {
        {"crossfade longer than every grain", [](GranularSynthesisRuntimeSettings& r) { r.crossfade = 50; }},
        {"negative crossfade", [](GranularSynthesisRuntimeSettings& r) { r.crossfade = -5; }},
        {"huge window", [](GranularSynthesisRuntimeSettings& r) { r.windowSize = INT_MAX; }},
        {"negative window", [](GranularSynthesisRuntimeSettings& r) { r.windowSize = INT_MIN; }},
        {"grainLengthMax out of date", [](GranularSynthesisRuntimeSettings& r) { r.grainLengthMax = 9; }},
    };
    for (const Case& c : cases)
    {
        for (int windowSize : {0, 1, 3})
        {
            SCOPED_TRACE(std::string(c.label) + ", window " + std::to_string(windowSize));
            GranularSynthesisRuntimeSettings ramp = distinctRamp({10, 14, 12, 11});
            ramp.windowSize = windowSize;
            ramp.crossfade = 3;
            c.edit(ramp);
            GranularSynthesisSoundGenerator generator;
            generator.setSettings(&ramp);
            for (float rpm : {1000.0f, 1300.0f, 1100.0f, 1200.0f})
            {
                generator.setRpm(rpm);
                std::vector<float> out(100, 7.0f);
                generator.render(100, out.data());
                ASSERT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return std::fabs(v) < 1.0f; }));
            }
        }
    }

    // An out-of-date grainLengthMax cuts the unchanged grain to what fits.
    GranularSynthesisRuntimeSettings ramp = distinctRamp({10, 14});
    ramp.windowSize = 0;
    ramp.grainLengthMax = 9;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    generator.setRpm(1100.0f);
    const std::vector<float> out = render(generator, 18);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(sampleOf(ramp, 1, i % 9), out[static_cast<size_t>(i)]) << "sample " << i;
}

TEST(GranularSynthesisSoundGeneratorTest, ResetForgetsTheSelectionAndSettingsGiveTheRange)
{
    GranularSynthesisRuntimeSettings ramp = distinctRamp({10, 12, 14});
    ramp.windowSize = 0;
    GranularSynthesisSoundGenerator generator;
    generator.setSettings(&ramp);
    EXPECT_EQ(1000.0f, generator.getMinRpm());
    EXPECT_EQ(1200.0f, generator.getMaxRpm());
    EXPECT_EQ(-1.0f, generator.getRpm());

    generator.setRpm(1200.0f);
    render(generator, 5);
    generator.restart();
    std::vector<float> out = render(generator, 3);
    EXPECT_EQ(sampleOf(ramp, 2, 0), out[0]) << "restart begins a new grain";
    EXPECT_EQ(2, generator.getGrainIndex());

    generator.reset();
    EXPECT_EQ(-1.0f, generator.getRpm());
    EXPECT_EQ(-1, generator.getGrainIndex());
    EXPECT_EQ(-1, generator.getCurrentGrain());
    out = render(generator, 3);
    EXPECT_EQ(sampleOf(ramp, 0, 0), out[0]) << "RPM -1 plays the lowest grain";
}
