/*
 * Exercises a granular synthesis settings object that holds 16-bit samples, a list of grains over
 * them and the RPM and length ranges derived from that list. The tests build settings by hand with
 * small helpers, call one operation and compare fields, output buffers or the exact logged text.
 * Preparation is the central path: it runs the grain check against lengths already stored, puts
 * the grains in time order, verifies that RPM follows the ramp direction, separates equal RPMs and
 * then refreshes the ranges. Because the check reads the stored lengths first, a test that expects
 * preparation to succeed sets grainLengthMin above the crossfade beforehand.
 */
#include "synthesis/GranularSynthesisRuntimeSettings.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Both indices are inclusive, so grain(0, 99, ...) spans 100 samples. Nothing is validated here,
// which lets tests build reversed or negative spans on purpose.
GrainData grain(int start, int end, float rpm, bool enable = true)
{
    GrainData g;
    g.wavStartIndex = start;
    g.wavEndIndex = end;
    g.rpm = rpm;
    g.enable = enable;
    return g;
}

// Samples whose value is their own index, so that a copied span shows where it came from.
std::vector<int16_t> rampSamples(int count)
{
    // A sample is 16 bits wide, so value and index agree only up to 32767. The tests stay far
    // below that, with 500 samples at most.
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        samples[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    return samples;
}

// Ten disjoint grains of 50 samples with gaps of 50: grain i covers [100 i + 10, 100 i + 59].
GranularSynthesisRuntimeSettings tenDisjointGrains()
{
    // No samples are filled in: the filter tests that use these settings work on grain indices
    // alone. RPM rises from 1000 to 1900, and the last grain covers 910 to 959.
    GranularSynthesisRuntimeSettings settings;
    for (int i = 0; i < 10; ++i)
        settings.grains.push_back(grain(100 * i + 10, 100 * i + 59, 1000.0f + 100.0f * i));
    return settings;
}

// Walks the list from front to back, so the result is in ascending order whatever the order of the
// positions that caused it. Tests can therefore compare it with a sorted literal.
std::vector<int> disabledGrains(const GranularSynthesisRuntimeSettings& settings)
{
    std::vector<int> disabled;
    for (size_t i = 0; i < settings.grains.size(); ++i)
    {
        if (!settings.grains[i].enable)
            disabled.push_back(static_cast<int>(i));
    }
    return disabled;
}
}

TEST(GranularSynthesisRuntimeSettingsTest, DefaultsAndClearKeepTheGrainSettings)
{
    GranularSynthesisRuntimeSettings settings;
    EXPECT_EQ(settings.windowSize, 3);
    EXPECT_EQ(settings.crossfade, 20);
    EXPECT_EQ(settings.rampType, 0);

    // These three values differ from the defaults of 3, 20 and 0, so the checks after clear() can
    // tell a kept value from one that was reset.
    settings.windowSize = 5;
    settings.crossfade = 30;
    settings.rampType = 1;
    // The recording, the grains and the derived ranges are given non-zero content so that clear()
    // has something to remove.
    settings.samples = rampSamples(10);
    settings.grains = {grain(0, 9, 1000.0f)};
    settings.rpmMin = 900.0f;
    settings.rpmMax = 1000.0f;
    settings.grainLengthMin = 10;
    settings.grainLengthMax = 10;
    settings.clear();

    EXPECT_TRUE(settings.samples.empty());
    EXPECT_TRUE(settings.grains.empty());
    EXPECT_EQ(settings.rpmMin, 0.0f);
    EXPECT_EQ(settings.rpmMax, 0.0f);
    EXPECT_EQ(settings.grainLengthMin, 0);
    EXPECT_EQ(settings.grainLengthMax, 0);
    EXPECT_EQ(settings.windowSize, 5);
    EXPECT_EQ(settings.crossfade, 30);
    EXPECT_EQ(settings.rampType, 1);
}

TEST(GranularSynthesisRuntimeSettingsTest, CopiesAreIndependent)
{
    GranularSynthesisRuntimeSettings original;
    original.windowSize = 4;
    original.crossfade = 12;
    original.rampType = 1;
    original.samples = rampSamples(100);
    original.grains = {grain(0, 49, 1200.0f), grain(50, 99, 1100.0f)};
    original.rpmMin = 1100.0f;
    original.rpmMax = 1200.0f;
    original.grainLengthMin = 50;
    original.grainLengthMax = 50;

    GranularSynthesisRuntimeSettings assigned;
    assigned = original;
    GranularSynthesisRuntimeSettings constructed(original);
    // The loop goes over pointers because a braced list of the objects themselves would hold
    // further copies, and the writes below would land in those temporaries.
    for (GranularSynthesisRuntimeSettings* copy : {&assigned, &constructed})
    {
        EXPECT_EQ(copy->windowSize, 4);
        EXPECT_EQ(copy->crossfade, 12);
        EXPECT_EQ(copy->rampType, 1);
        EXPECT_EQ(copy->samples, original.samples);
        ASSERT_EQ(copy->grains.size(), 2u);
        EXPECT_EQ(copy->grains[1].wavStartIndex, 50);
        EXPECT_EQ(copy->rpmMin, 1100.0f);
        EXPECT_EQ(copy->rpmMax, 1200.0f);
        EXPECT_EQ(copy->grainLengthMin, 50);
        EXPECT_EQ(copy->grainLengthMax, 50);
        // Changes each copy after it has been checked. If the sample or grain storage were shared,
        // the writes would show up in the original, whose first sample is 0 and whose first grain
        // is enabled.
        copy->samples[0] = 999;
        copy->grains[0].enable = false;
    }
    EXPECT_EQ(original.samples[0], 0);
    EXPECT_TRUE(original.grains[0].enable);
}

TEST(GranularSynthesisRuntimeSettingsTest, CheckGrainsValidatesCrossfadeAndWindow)
{
    struct Case
    {
        int crossfade;
        int windowSize;
        int rampType;
        const char* error;  // empty when the check passes
    };
    // The settings below have a shortest grain of 20 samples and two grains. A crossfade must be
    // smaller than the shortest grain, so 19 passes while 20 and 21 fail. A window may hold from 0
    // up to the number of grains, so 0 and 2 pass while -1 and 3 fail. The ramp type only changes
    // the ACC or DEC tag in the message.
    const Case cases[] = {
        {20, 2, 0, "GranularSynthesisRuntimeSettings::checkGrains:Error:ACC: Crossfade size invalid 20.\n"},
        {19, 2, 0, ""},
        {21, 2, 1, "GranularSynthesisRuntimeSettings::checkGrains:Error:DEC: Crossfade size invalid 21.\n"},
        {19, 3, 0, "GranularSynthesisRuntimeSettings::checkGrains:Error:ACC: Window grain size invalid 3.\n"},
        {19, 3, 1, "GranularSynthesisRuntimeSettings::checkGrains:Error:DEC: Window grain size invalid 3.\n"},
        {19, 0, 0, ""},
        {19, -1, 0, "GranularSynthesisRuntimeSettings::checkGrains:Error:ACC: Window grain size invalid -1.\n"},
        // The crossfade is checked first.
        {20, 3, 0, "GranularSynthesisRuntimeSettings::checkGrains:Error:ACC: Crossfade size invalid 20.\n"},
    };
    for (const Case& c : cases)
    {
        GranularSynthesisRuntimeSettings settings;
        settings.samples = rampSamples(100);
        settings.grains = {grain(0, 19, 1000.0f), grain(20, 59, 1100.0f)};
        // The check reads these stored lengths and does not measure the grains, so they must be
        // set by hand. With 40 as the longest grain, a crossfade of 20 would fit if the maximum
        // counted; its rejection shows that the minimum does.
        settings.grainLengthMin = 20;
        settings.grainLengthMax = 40;
        settings.crossfade = c.crossfade;
        settings.windowSize = c.windowSize;
        settings.rampType = c.rampType;

        // A new capture for each row keeps messages of earlier rows out of the exact comparison.
        CapturedLog log;
        const bool expected = std::string(c.error).empty();
        EXPECT_EQ(settings.checkGrains(), expected) << "crossfade " << c.crossfade << " window " << c.windowSize;
        EXPECT_EQ(log.errors, c.error);
    }
}

TEST(GranularSynthesisRuntimeSettingsTest, CheckGrainsFailsSilentlyWithoutGrainsOrSamples)
{
    GranularSynthesisRuntimeSettings noGrains;
    noGrains.samples = rampSamples(100);
    // A shortest length of 50 keeps the default crossfade of 20 valid. The default window of 3 is
    // still larger than the empty grain list, yet no window message is expected.
    noGrains.grainLengthMin = 50;
    GranularSynthesisRuntimeSettings noSamples;
    noSamples.grains = {grain(0, 49, 1000.0f)};
    noSamples.grainLengthMin = 50;
    // One grain allows a window of at most 1, so the default of 3 would fail for a reason other
    // than the missing samples.
    noSamples.windowSize = 1;

    CapturedLog log;
    EXPECT_FALSE(noGrains.checkGrains());
    EXPECT_FALSE(noSamples.checkGrains());
    EXPECT_EQ(log.errors, "");
}

TEST(GranularSynthesisRuntimeSettingsTest, SetFilterGrainsDisablesTheGrainHoldingEachPosition)
{
    for (int target = 0; target < 10; ++target)
    {
        const int start = 100 * target + 10;
        // Tries the first, a middle and the last sample of the grain, because both ends belong to
        // it. For target 3 these are 310, 335 and 359.
        for (int position : {start, start + 25, start + 49})
        {
            GranularSynthesisRuntimeSettings settings = tenDisjointGrains();
            // For nine of the ten targets this grain must be absent from the result, which shows
            // that a call replaces the earlier selection instead of adding to it. For target 3 the
            // call disables it again.
            settings.grains[3].enable = false;  // re-enabled by the call
            settings.setFilterGrains({position});
            EXPECT_EQ(disabledGrains(settings), std::vector<int>{target}) << "position " << position;
        }
    }

    GranularSynthesisRuntimeSettings settings = tenDisjointGrains();
    // The positions are deliberately unsorted. 515 lies inside grain 5 (510 to 559) and 110 is the
    // first sample of grain 1. 975 is past the end of grain 9 at 959, so it falls back to the last
    // grain.
    settings.setFilterGrains({515, 110, 975});
    EXPECT_EQ(disabledGrains(settings), (std::vector<int>{1, 5, 9}));

    // Grains 1, 5 and 9 are still disabled from the call before, so this also covers turning them
    // back on.
    settings.setFilterGrains({});
    EXPECT_TRUE(disabledGrains(settings).empty()) << "an empty list enables every grain";
}

TEST(GranularSynthesisRuntimeSettingsTest, SetFilterGrainsOutsideEveryGrainStaysInsideTheList)
{
    // The search ends on a neighbouring grain for a position that no grain holds: the
    // first grain before all of them, the last one after all of them.
    GranularSynthesisRuntimeSettings settings = tenDisjointGrains();
    settings.setFilterGrains({-5});
    EXPECT_EQ(disabledGrains(settings), std::vector<int>{0});
    settings.setFilterGrains({5000});
    EXPECT_EQ(disabledGrains(settings), std::vector<int>{9});

    // Every list length, with positions before, between and after the grains.
    for (int count = 1; count <= 12; ++count)
    {
        // The step of 5 lands in grains, in the gaps between them and up to 20 samples beyond
        // either end of the grid. For one grain the positions run from -20 to 120.
        for (int position = -20; position <= 100 * count + 20; position += 5)
        {
            GranularSynthesisRuntimeSettings ramp;
            for (int i = 0; i < count; ++i)
                ramp.grains.push_back(grain(100 * i + 10, 100 * i + 59, 1000.0f));
            ramp.setFilterGrains({position});
            const std::vector<int> disabled = disabledGrains(ramp);
            // Holds for gaps too: one position disables exactly one grain, even when no grain
            // contains it. The assertion also guards the read of disabled[0] below.
            ASSERT_EQ(disabled.size(), 1u) << count << " grains, position " << position;
            // Works out the holding grain from the layout, independently of the search. Position
            // 115 gives remainder 15, within 10 to 59, so grain 1; position 75 lies in a gap and
            // gives -1. For a negative position the remainder is zero or negative, so it never
            // counts as inside.
            const int inside = (position % 100 >= 10 && position % 100 <= 59 && position >= 0) ? position / 100 : -1;
            // Past the last grain the formula can still name one that is not there: with one
            // grain, position 110 gives 1. In that case and in gaps only the number of disabled
            // grains is checked.
            if (inside >= 0 && inside < count)
            {
                EXPECT_EQ(disabled[0], inside) << count << " grains, position " << position;
            }
        }
    }

    GranularSynthesisRuntimeSettings single;
    single.grains = {grain(100, 199, 1000.0f)};
    // Position 5 lies well before the grain's start at 100, so the grain is chosen without
    // containing it.
    single.setFilterGrains({5});
    EXPECT_EQ(disabledGrains(single), std::vector<int>{0}) << "one grain is always the one disabled";

    GranularSynthesisRuntimeSettings empty;
    // With no grain to fall back on, the call must leave the list empty instead of indexing into
    // it.
    empty.setFilterGrains({0, 100});
    EXPECT_TRUE(empty.grains.empty());
}

TEST(GranularSynthesisRuntimeSettingsTest, GetGrainSamplesConvertsAGrainInsideTheRecording)
{
    GranularSynthesisRuntimeSettings settings;
    // Conversion divides by 32768, so -32768 becomes exactly -1 and 32767 stays just below 1.
    // These quotients are exact in single precision, which is why the checks can use plain
    // equality.
    settings.samples = {0, 16384, -32768, 32767, 100, -100};
    settings.grains = {grain(1, 3, 1000.0f), grain(4, 5, 1100.0f)};

    float out[8] = {};
    // Starts at a value that no copy can produce, so a count that was never written is noticed.
    int count = -1;
    settings.getGrainSamples(0, out, count);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -1.0f);
    EXPECT_EQ(out[2], 32767.0f / 32768.0f);

    // The second grain is written from the start of the buffer again, not after the first one's
    // three values.
    settings.getGrainSamples(1, out, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 100.0f / 32768.0f);
    EXPECT_EQ(out[1], -100.0f / 32768.0f);
}

TEST(GranularSynthesisRuntimeSettingsTest, GetGrainSamplesGivesNothingOutsideTheRecording)
{
    struct Case
    {
        GrainData grain;
        int index;
        const char* what;
    };
    // Six samples give valid indices 0 to 5. An inclusive end of 6 is therefore one too far, and a
    // span from 6 to 6 lies wholly outside.
    const Case cases[] = {
        {grain(0, 3, 1000.0f), -1, "negative index"},
        {grain(0, 3, 1000.0f), 1, "index past the grains"},
        {grain(2, 6, 1000.0f), 0, "end past the samples"},
        {grain(-1, 3, 1000.0f), 0, "negative start"},
        {grain(4, 3, 1000.0f), 0, "end before start"},
        {grain(6, 6, 1000.0f), 0, "grain after the samples"},
    };
    for (const Case& c : cases)
    {
        GranularSynthesisRuntimeSettings settings;
        settings.samples = rampSamples(6);
        settings.grains = {c.grain};
        float out[8];
        // Converted samples lie between -1 and 1, so 7 cannot come from a copy and any write to
        // the buffer shows.
        for (float& value : out)
            value = 7.0f;
        int count = -1;
        settings.getGrainSamples(c.index, out, count);
        // A rejected grain sets the count to 0 and leaves the buffer alone. getSamples behaves
        // differently and does not touch the count either.
        EXPECT_EQ(count, 0) << c.what;
        for (float value : out)
            EXPECT_EQ(value, 7.0f) << c.what;
    }
}

TEST(GranularSynthesisRuntimeSettingsTest, GetSamplesCopiesOnlyAValidSpan)
{
    GranularSynthesisRuntimeSettings settings;
    settings.samples = {0, 16384, -32768, 32767, 100};

    float out[6] = {};
    int count = -1;
    settings.getSamples(1, 2, out, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[0], 0.5f);
    EXPECT_EQ(out[1], -1.0f);

    // Equal start and end select one sample, here the last one in the recording.
    settings.getSamples(4, 4, out, count);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(out[0], 100.0f / 32768.0f);

    // With five samples the last valid index is 4. The spans cover a negative start, a reversed
    // pair, an end one past the last sample, a start past it and a span wholly below zero.
    const int spans[][2] = {{-1, 2}, {3, 2}, {0, 5}, {5, 5}, {-3, -1}};
    for (const auto& span : spans)
    {
        float untouched[6];
        for (float& value : untouched)
            value = 7.0f;
        // On a rejected span the count keeps its earlier value, so a caller has to initialise it
        // to be able to recognise the failure.
        int kept = 42;
        settings.getSamples(span[0], span[1], untouched, kept);
        EXPECT_EQ(kept, 42) << span[0] << ".." << span[1];
        for (float value : untouched)
            EXPECT_EQ(value, 7.0f) << span[0] << ".." << span[1];
    }
}

TEST(GranularSynthesisRuntimeSettingsTest, PrepareRestoresTimeOrderAndRecomputesTheRanges)
{
    GranularSynthesisRuntimeSettings settings;
    settings.samples = rampSamples(400);
    // Listed out of time order; RPM rises with time.
    settings.grains = {grain(200, 329, 1300.0f), grain(0, 99, 1000.0f), grain(100, 199, 1100.0f)};
    settings.grainLengthMin = 100;  // as the grain extraction leaves them
    settings.grainLengthMax = 130;
    settings.windowSize = 3;

    CapturedLog log;
    // log.errors is streamed into the assertion so that a failed preparation reports its own
    // reason.
    ASSERT_TRUE(settings.prepareGrainDataForRuntime()) << log.errors;
    EXPECT_EQ(log.errors, "");
    ASSERT_EQ(settings.grains.size(), 3u);
    // The end indices identify the grains after sorting: the one listed first, ending at 329, must
    // now be last.
    EXPECT_EQ(settings.grains[0].wavEndIndex, 99);
    EXPECT_EQ(settings.grains[1].wavEndIndex, 199);
    EXPECT_EQ(settings.grains[2].wavEndIndex, 329);
    EXPECT_EQ(settings.grainLengthMin, 100);
    // The longest grain runs from 200 to 329 inclusive, which is 329 - 200 + 1 = 130 samples.
    EXPECT_EQ(settings.grainLengthMax, 130);
    EXPECT_FLOAT_EQ(settings.rpmMin, 1000.0f);
    EXPECT_FLOAT_EQ(settings.rpmMax, 1300.0f);

    // A deceleration ramp: RPM falls with time, and the range comes from the last grain up.
    GranularSynthesisRuntimeSettings dec;
    dec.rampType = 1;
    dec.samples = rampSamples(400);
    // The lengths are 50, 150 and 80, and again the list is out of time order. The disabled grain
    // still counts: it brings the list up to the default window of 3 and supplies the lowest RPM,
    // 900.
    dec.grains = {grain(150, 199, 1100.0f), grain(0, 149, 1300.0f), grain(200, 279, 900.0f, false)};
    // Differs from the real lengths so that recomputing is visible, yet stays above the default
    // crossfade of 20 so that the grain check passes.
    dec.grainLengthMin = 30;
    dec.grainLengthMax = 30;
    ASSERT_TRUE(dec.prepareGrainDataForRuntime()) << log.errors;
    EXPECT_EQ(dec.grainLengthMin, 50);
    EXPECT_EQ(dec.grainLengthMax, 150);
    EXPECT_FLOAT_EQ(dec.rpmMin, 900.0f);
    EXPECT_FLOAT_EQ(dec.rpmMax, 1300.0f);
}

TEST(GranularSynthesisRuntimeSettingsTest, PrepareSortsTimeByUnsignedEndIndex)
{
    GranularSynthesisRuntimeSettings settings;
    settings.samples = rampSamples(10);
    // Both grains are disabled, so their equal RPMs are neither compared nor moved. The negative
    // end is listed first, where a signed sort would leave it; only the unsigned order swaps the
    // two.
    settings.grains = {grain(0, -1, 1000.0f, false), grain(0, 4, 1000.0f, false)};
    settings.grainLengthMin = 30;
    settings.crossfade = 20;
    settings.windowSize = 1;
    ASSERT_TRUE(settings.prepareGrainDataForRuntime());
    EXPECT_EQ(settings.grains[0].wavEndIndex, 4);
    EXPECT_EQ(settings.grains[1].wavEndIndex, -1) << "a negative end index sorts as a large unsigned value";
}

TEST(GranularSynthesisRuntimeSettingsTest, PrepareReportsRpmOrderFaults)
{
    {
        GranularSynthesisRuntimeSettings acc;
        acc.samples = rampSamples(300);
        // The drop from 1000 to 900.5 between grains 0 and 1 breaks the rising order. The
        // following rise to 1200 is correct, so one message is expected.
        acc.grains = {grain(0, 99, 1000.0f), grain(100, 199, 900.5f), grain(200, 299, 1200.0f)};
        acc.grainLengthMin = 100;
        CapturedLog log;
        EXPECT_FALSE(acc.prepareGrainDataForRuntime());
        EXPECT_EQ(log.errors, "GranularSynthesisRuntimeSettings::prepareGrainDataForRuntime:ACC: Error: RPM incorrect "
                              "order: grain 0 rpm=1000.00 > 1 900.50. numGrains=3\n");
        // rfind with a start position of 0 can match only at the beginning of the text, so this
        // tests for a prefix.
        EXPECT_EQ(log.logged.rfind("==== GranularSynthesisRuntimeSettings ====\n", 0), 0u)
            << "an acceleration fault prints the settings:\n"
            << log.logged;
        EXPECT_TRUE(log.hasLog("\tid=1 wavStartIndex=100 wavEndIndex=199 rpm=900.50 enable=1\n")) << log.logged;
        EXPECT_EQ(acc.grainLengthMin, 100) << "ranges are not recomputed after a fault";
    }
    {
        GranularSynthesisRuntimeSettings dec;
        dec.rampType = 1;
        dec.samples = rampSamples(300);
        // The fall from 1200 to 900 is correct for a deceleration. The rise from 900 to 950.25 is
        // the fault, hence grains 1 and 2 in the message.
        dec.grains = {grain(0, 99, 1200.0f), grain(100, 199, 900.0f), grain(200, 299, 950.25f)};
        dec.grainLengthMin = 100;
        CapturedLog log;
        EXPECT_FALSE(dec.prepareGrainDataForRuntime());
        EXPECT_EQ(log.errors, "GranularSynthesisRuntimeSettings::prepareGrainDataForRuntime:DEC: Error: RPM incorrect "
                              "order: grain 1 rpm=900.00 < 2 950.25. numGrains=3\n");
        EXPECT_EQ(log.logged, "") << "a deceleration fault prints nothing more";
    }
}

TEST(GranularSynthesisRuntimeSettingsTest, PrepareChecksOnlyNeighbouringEnabledGrains)
{
    // Grain 1 is out of order but disabled; the pairs around it are not compared.
    GranularSynthesisRuntimeSettings settings;
    settings.samples = rampSamples(300);
    settings.grains = {grain(0, 99, 1000.0f), grain(100, 199, 500.0f, false), grain(200, 299, 1200.0f)};
    settings.grainLengthMin = 100;
    CapturedLog log;
    EXPECT_TRUE(settings.prepareGrainDataForRuntime()) << log.errors;
    // The range is taken from the two ends of the time-ordered list and not from a search for the
    // extremes, so the 500 of the middle grain does not appear in it.
    EXPECT_FLOAT_EQ(settings.rpmMin, 1000.0f);
    EXPECT_FLOAT_EQ(settings.rpmMax, 1200.0f);
}

TEST(GranularSynthesisRuntimeSettingsTest, PrepareMovesEqualRpmsApartInTheRampsDirection)
{
    // Small RPM values, where a step of 1e-6 survives single precision. In RPM order, an
    // enabled grain whose RPM equals its enabled predecessor's moves by 1e-6 (up when
    // accelerating, down when decelerating); distinct RPMs and disabled grains stay.
    GranularSynthesisRuntimeSettings acc;
    acc.samples = rampSamples(500);
    // Three equal RPMs in a row show what happens when the predecessor is itself moved. The
    // disabled last grain shows that such a grain keeps its RPM but still sets rpmMax.
    acc.grains = {grain(0, 99, 1.0f), grain(100, 199, 2.0f), grain(200, 299, 2.0f), grain(300, 399, 2.0f),
                  grain(400, 499, 4.0f, false)};
    acc.grainLengthMin = 100;
    acc.windowSize = 1;
    CapturedLog log;
    ASSERT_TRUE(acc.prepareGrainDataForRuntime()) << log.errors;
    EXPECT_EQ(acc.grains[0].rpm, 1.0f);
    EXPECT_EQ(acc.grains[1].rpm, 2.0f);
    // Near 2 neighbouring floats are about 2.4e-7 apart, so the step is kept as roughly four of
    // them. Near 1000 they are about 6e-5 apart and adding 1e-6 would change nothing.
    EXPECT_EQ(acc.grains[2].rpm, 2.0f + 1e-6f);
    // Grains 2 and 3 therefore end up equal to each other. Code that relies on strictly rising
    // RPMs cannot count on that after a run of three or more equal values.
    EXPECT_EQ(acc.grains[3].rpm, 2.0f + 1e-6f) << "a step from its own RPM, not from the moved neighbour's";
    EXPECT_EQ(acc.grains[4].rpm, 4.0f) << "disabled";
    EXPECT_EQ(acc.rpmMin, 1.0f);
    EXPECT_EQ(acc.rpmMax, 4.0f);

    GranularSynthesisRuntimeSettings dec;
    dec.rampType = 1;
    dec.samples = rampSamples(400);
    dec.grains = {grain(0, 99, 3.0f), grain(100, 199, 2.0f), grain(200, 299, 2.0f), grain(300, 399, 1.0f)};
    dec.grainLengthMin = 100;
    ASSERT_TRUE(dec.prepareGrainDataForRuntime()) << log.errors;
    EXPECT_EQ(dec.grains[0].rpm, 3.0f);
    EXPECT_EQ(dec.grains[1].rpm, 2.0f);
    // The step goes down here, so that time order and falling RPM still agree after the move.
    EXPECT_EQ(dec.grains[2].rpm, 2.0f - 1e-6f);
    EXPECT_GT(dec.grains[1].rpm, dec.grains[2].rpm);
    EXPECT_EQ(dec.grains[3].rpm, 1.0f);
    EXPECT_EQ(dec.rpmMin, 1.0f);
    EXPECT_EQ(dec.rpmMax, 3.0f);
    EXPECT_EQ(log.errors, "");
}

TEST(GranularSynthesisRuntimeSettingsTest, PrepareFailsWithoutGrainsOrSamplesOrOnTheGrainCheck)
{
    CapturedLog log;
    GranularSynthesisRuntimeSettings empty;
    // Samples are present but no grains are, and this acceleration ramp fails without a message.
    empty.samples = rampSamples(10);
    EXPECT_FALSE(empty.prepareGrainDataForRuntime());
    EXPECT_EQ(log.errors, "");

    GranularSynthesisRuntimeSettings noSamples;
    // The ramp type selects the DEC tag expected in the message below.
    noSamples.rampType = 1;
    noSamples.grains = {grain(0, 99, 1000.0f)};
    EXPECT_FALSE(noSamples.prepareGrainDataForRuntime());
    EXPECT_EQ(log.errors, "GranularSynthesisRuntimeSettings::prepareGrainDataForRuntime:DEC: Error: No ramp data.\n");

    // The grain check runs with the lengths from before: none yet on a fresh object.
    log.errors.clear();
    // The grains are in order and 100 samples long, but the stored minimum is still 0 and the
    // default crossfade of 20 is not below it. Preparation stops there without computing the
    // lengths, so calling it again would fail in the same way.
    GranularSynthesisRuntimeSettings fresh;
    fresh.samples = rampSamples(300);
    fresh.grains = {grain(0, 99, 1000.0f), grain(100, 199, 1100.0f), grain(200, 299, 1200.0f)};
    EXPECT_FALSE(fresh.prepareGrainDataForRuntime());
    EXPECT_EQ(log.errors, "GranularSynthesisRuntimeSettings::checkGrains:Error:ACC: Crossfade size invalid 20.\n");
    EXPECT_EQ(fresh.grainLengthMin, 0);
}

TEST(GranularSynthesisRuntimeSettingsTest, PrintShowsTheRamp)
{
    GranularSynthesisRuntimeSettings settings;
    settings.rampType = 1;
    // Both RPMs are exact at two decimals, so the expected text does not depend on rounding. No
    // samples are set, since printing does not need them.
    settings.grains = {grain(0, 99, 1000.5f), grain(100, 249, 900.25f, false)};
    settings.windowSize = 2;
    settings.crossfade = 25;
    settings.grainLengthMin = 100;
    settings.grainLengthMax = 150;
    settings.rpmMin = 900.25f;
    settings.rpmMax = 1000.5f;

    CapturedLog log;
    settings.print();
    EXPECT_EQ(log.logged, "==== GranularSynthesisRuntimeSettings ====\n"
                          "Ramp type=1\n"
                          "Num grains=2\n"
                          "\tid=0 wavStartIndex=0 wavEndIndex=99 rpm=1000.50 enable=1\n"
                          "\tid=1 wavStartIndex=100 wavEndIndex=249 rpm=900.25 enable=0\n"
                          "window size=2\n"
                          "crossfade size=25\n"
                          "min/max grain size=100 150\n"
                          "min/max RPM=900.25 1000.50\n");

    // A second capture is opened while the first still exists; the output of the next print is
    // expected in this one alone.
    CapturedLog emptyLog;
    // Without grains the output stops after the count, leaving out the window, crossfade and range
    // lines.
    GranularSynthesisRuntimeSettings().print();
    EXPECT_EQ(emptyLog.logged, "==== GranularSynthesisRuntimeSettings ====\n"
                               "Ramp type=0\n"
                               "Num grains=0\n");
    EXPECT_EQ(emptyLog.errors, "");
}
