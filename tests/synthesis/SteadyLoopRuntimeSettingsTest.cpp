/*
 * Checks the list of engine loops that the runtime settings hold: how loops are inserted and
 * ordered by root RPM, what a bad RPM range does to the list, how copies treat the sample buffers,
 * and what is printed. Loops are built by a small helper and moved into the settings through
 * addLoopData, which takes over their buffers. The tests then read the public loops vector
 * directly, sometimes editing it past addLoopData. Error and log text is compared exactly, so a
 * changed message wording breaks these tests.
 */
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The name comes from the root cut to a whole number, so 1000.25 gives "loop1000.ogg". The four
// bytes are no real Ogg stream; they are enough for storing, copying and printing, but such a loop
// cannot be decoded.
LoopData loop(float rpmMin, float rpmMax, float rpmRoot)
{
    LoopData data;
    data.name = "loop" + std::to_string(static_cast<int>(rpmRoot)) + ".ogg";
    data.rpmMin = rpmMin;
    data.rpmMax = rpmMax;
    data.rpmRoot = rpmRoot;
    data.format = 1;
    data.bytes = 4;
    data.numSamples = 1000;
    data.oggData.reset(new uint8_t[4]{1, 2, 3, 4});
    return data;
}

// Returns the roots in list order without sorting them, so a comparison with the result checks the
// order as well as the contents.
std::vector<float> roots(const SteadyLoopRuntimeSettings& settings)
{
    std::vector<float> values;
    for (const LoopData& data : settings.loops)
        values.push_back(data.rpmRoot);
    return values;
}
}

TEST(SteadyLoopRuntimeSettingsTest, NewLoopHasUnitGainAndNothingElse)
{
    // A default LoopData must have null buffers and zero sizes. Gain is the exception: it is a
    // factor, and starting at 0 would silence a loop whose gain is not set.
    const LoopData data;
    EXPECT_TRUE(data.name.empty());
    EXPECT_EQ(data.rpmMin, 0.0f);
    EXPECT_EQ(data.rpmMax, 0.0f);
    EXPECT_EQ(data.rpmRoot, 0.0f);
    EXPECT_EQ(data.gain, 1.0f);
    EXPECT_EQ(data.curveAlpha, 0.0f);
    EXPECT_EQ(data.oggData, nullptr);
    EXPECT_EQ(data.pcmData, nullptr);
    EXPECT_EQ(data.format, 0);
    EXPECT_EQ(data.bytes, 0u);
    EXPECT_EQ(data.numSamples, 0u);
}

TEST(SteadyLoopRuntimeSettingsTest, AddLoopDataKeepsOverlappingLoopsSortedByRoot)
{
    SteadyLoopRuntimeSettings settings;
    CapturedLog log;
    LoopData high = loop(1400.0f, 2500.0f, 2000.0f);
    // The address is taken before the move, because high no longer owns the buffer afterwards.
    // Finding the same address in the list proves that the bytes were not copied.
    const uint8_t* highBytes = high.oggData.get();
    ASSERT_TRUE(settings.addLoopData(std::move(high)));
    ASSERT_TRUE(settings.addLoopData(loop(800.0f, 1500.0f, 1000.0f)));
    ASSERT_TRUE(settings.addLoopData(loop(2400.0f, 4000.0f, 3000.0f)));
    EXPECT_EQ(log.errors, "");
    // The loops went in as 2000, 1000, 3000, so this covers an insertion at the front as well as
    // one at the end.
    EXPECT_EQ(roots(settings), (std::vector<float>{1000.0f, 2000.0f, 3000.0f}));
    EXPECT_EQ(settings.loops[1].oggData.get(), highBytes) << "the list takes the loop's buffer over";

    // Touching ranges count as crossing.
    SteadyLoopRuntimeSettings touching;
    // The first loop's maximum and the second loop's minimum are both 1500, so the crossing check
    // must fail only when the minimum is strictly greater.
    EXPECT_TRUE(touching.addLoopData(loop(800.0f, 1500.0f, 1000.0f)));
    EXPECT_TRUE(touching.addLoopData(loop(1500.0f, 2500.0f, 2000.0f)));
}

// Equal roots keep the order they were added in; a list put out of order behind
// the settings' back (as a runtime file may hold it) is sorted whole again.
TEST(SteadyLoopRuntimeSettingsTest, AddLoopDataSortsStablyAndRepairsAnUnsortedList)
{
    SteadyLoopRuntimeSettings settings;
    ASSERT_TRUE(settings.addLoopData(loop(800.0f, 1500.0f, 1000.0f)));
    // Same root as the first loop but another name, since the name is what tells the two apart
    // once they are sorted.
    LoopData twin = loop(900.0f, 1500.0f, 1000.0f);
    twin.name = "twin.ogg";
    ASSERT_TRUE(settings.addLoopData(std::move(twin)));
    EXPECT_EQ(settings.loops[1].name, "twin.ogg") << "an equal root goes after the loops already there";

    // Inserting into the vector directly skips the sorting and leaves 3000, 1000, 1000. Placing
    // the new 2000 loop by a search alone would rely on an order that is not there.
    settings.loops.insert(settings.loops.begin(), loop(2400.0f, 4000.0f, 3000.0f));
    ASSERT_TRUE(settings.addLoopData(loop(1400.0f, 2500.0f, 2000.0f)));
    EXPECT_EQ(roots(settings), (std::vector<float>{1000.0f, 1000.0f, 2000.0f, 3000.0f}));
    EXPECT_EQ(settings.loops[1].name, "twin.ogg");
}

TEST(SteadyLoopRuntimeSettingsTest, AddLoopDataEmptiesTheListOnTheFirstFault)
{
    struct Case
    {
        LoopData second;
        const char* errors;
    };
    // The messages show RPMs cut to whole numbers, so 1600.9 prints as 1600 and 990.5 as 990. In
    // the last case 1600 lies above the first maximum 1500 and 900 below the first root 1000,
    // which gives two messages in that order.
    Case cases[] = {
        {loop(1600.9f, 2500.0f, 2000.0f),
         "Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs, loops are not crossing. Loop=1 @1600 RPM Min > "
         "Loop=0 @1500 RPM Max\n"},
        {loop(700.0f, 990.5f, 1100.0f),
         "Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs. Loop=1 @990 RPM Max< Loop=0 @1000 RPM Root\n"},
        // Both faults in one pair report both.
        {loop(1600.0f, 900.0f, 1100.0f),
         "Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs, loops are not crossing. Loop=1 @1600 RPM Min > "
         "Loop=0 @1500 RPM Max\n"
         "Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs. Loop=1 @900 RPM Max< Loop=0 @1000 RPM Root\n"},
    };
    for (Case& c : cases)
    {
        SteadyLoopRuntimeSettings settings;
        CapturedLog log;
        // A fault empties the list, so the valid first loop has to be added again to a fresh
        // settings object for each case.
        ASSERT_TRUE(settings.addLoopData(loop(800.0f, 1500.0f, 1000.0f)));
        // The loop is moved out of the case because it owns its buffer; this is why the array and
        // the loop variable are not const.
        EXPECT_FALSE(settings.addLoopData(std::move(c.second)));
        EXPECT_EQ(log.errors, c.errors);
        EXPECT_TRUE(settings.loops.empty());
    }

    // A fault further up the list clears the loops that were valid before, and only the
    // first faulty pair is reported.
    SteadyLoopRuntimeSettings settings;
    ASSERT_TRUE(settings.addLoopData(loop(800.0f, 1500.0f, 1000.0f)));
    ASSERT_TRUE(settings.addLoopData(loop(1400.0f, 2500.0f, 2000.0f)));
    CapturedLog log;
    // Root 200 sorts to the front, so the new loop becomes index 0 and the old 1000 loop index 1.
    // The message numbers are positions after sorting, not the order of adding: 800 is above 300,
    // so the pair does not cross.
    EXPECT_FALSE(settings.addLoopData(loop(100.0f, 300.0f, 200.0f)));
    EXPECT_EQ(log.errors, "Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs, loops are not crossing. "
                          "Loop=1 @800 RPM Min > Loop=0 @300 RPM Max\n");
    EXPECT_TRUE(settings.loops.empty());
}

TEST(SteadyLoopRuntimeSettingsTest, CopiesOwnTheirBuffers)
{
    SteadyLoopRuntimeSettings original;
    ASSERT_TRUE(original.addLoopData(loop(800.0f, 1500.0f, 1000.0f)));
    LoopData pcm = loop(1400.0f, 2500.0f, 2000.0f);
    // Turns the helper's Ogg loop into a PCM one: the Ogg buffer goes, and two 16-bit samples take
    // 4 bytes.
    pcm.oggData.reset();
    pcm.format = 0;
    pcm.bytes = 4;
    pcm.numSamples = 2;
    pcm.pcmData.reset(new int16_t[2]{-5, 5});
    ASSERT_TRUE(original.addLoopData(std::move(pcm)));

    SteadyLoopRuntimeSettings constructed(original);
    SteadyLoopRuntimeSettings assigned;
    // The target starts with a loop of its own, so the size check of 2 below shows that assignment
    // replaces the old list instead of adding to it.
    ASSERT_TRUE(assigned.addLoopData(loop(100.0f, 200.0f, 150.0f)));
    assigned = original;
    for (SteadyLoopRuntimeSettings* copy : {&constructed, &assigned})
    {
        ASSERT_EQ(copy->loops.size(), 2u);
        const LoopData& ogg = copy->loops[0];
        EXPECT_EQ(ogg.name, "loop1000.ogg");
        EXPECT_EQ(ogg.rpmMin, 800.0f);
        EXPECT_EQ(ogg.bytes, 4u);
        EXPECT_EQ(ogg.numSamples, 1000u);
        ASSERT_NE(ogg.oggData, nullptr);
        EXPECT_NE(ogg.oggData.get(), original.loops[0].oggData.get());
        EXPECT_EQ(ogg.oggData[3], 4);
        EXPECT_EQ(ogg.pcmData, nullptr);
        const LoopData& raw = copy->loops[1];
        ASSERT_NE(raw.pcmData, nullptr);
        EXPECT_NE(raw.pcmData.get(), original.loops[1].pcmData.get());
        EXPECT_EQ(raw.pcmData[0], -5);
        EXPECT_EQ(raw.pcmData[1], 5);
        // Writing through the copies shows up in the original if a buffer is shared, which the
        // checks after the loop would catch.
        copy->loops[0].oggData[3] = 40;
        copy->loops[1].pcmData[1] = 50;
        copy->loops[1].rpmMax = 9999.0f;
    }
    EXPECT_EQ(original.loops[0].oggData[3], 4);
    EXPECT_EQ(original.loops[1].pcmData[1], 5);
    EXPECT_EQ(original.loops[1].rpmMax, 2500.0f);

    // The original's buffers are released here while the constructed copy keeps its two loops.
    original.clear();
    EXPECT_TRUE(original.loops.empty());
    EXPECT_EQ(constructed.loops.size(), 2u);
}

TEST(SteadyLoopRuntimeSettingsTest, PrintShowsEveryLoop)
{
    SteadyLoopRuntimeSettings settings;
    LoopData low = loop(800.0f, 1500.5f, 1000.25f);
    low.curveAlpha = -0.25f;
    low.gain = 0.5f;  // -6.02 dB, truncated
    ASSERT_TRUE(settings.addLoopData(std::move(low)));
    LoopData high = loop(1400.0f, 2500.0f, 2000.0f);
    // An empty name is printed as NONE, and format 0 as "16bit pcm".
    high.name.clear();
    high.oggData.reset();
    high.format = 0;
    high.bytes = 8;
    high.numSamples = 4;
    high.pcmData.reset(new int16_t[4]{});
    high.gain = 2.0f;  // 6.02 dB
    ASSERT_TRUE(settings.addLoopData(std::move(high)));

    CapturedLog log;
    settings.print();
    // The gains are truncated towards zero after conversion: 20 * log10(0.5) is about -6.02 and
    // prints as -6, while 2.0 gives 6. RPMs and curveAlpha keep two decimals.
    EXPECT_EQ(log.logged, "==== SteadyLoopRuntimeSettings ====\n"
                          "Number of steady loops=2\n"
                          "filename=loop1000.ogg format=ogg rpmRoot=1000.25 rpmMin=800.00 rpmMax=1500.50 "
                          "curveAlpha=-0.25 gainDb=-6 numSamples=1000 bytes=4\n"
                          "filename=NONE format=16bit pcm rpmRoot=2000.00 rpmMin=1400.00 rpmMax=2500.00 "
                          "curveAlpha=0.00 gainDb=6 numSamples=4 bytes=8\n");

    // The captured text is emptied so that the next comparison sees just the output of the empty
    // settings.
    log.logged.clear();
    SteadyLoopRuntimeSettings().print();
    EXPECT_EQ(log.logged, "==== SteadyLoopRuntimeSettings ====\nNumber of steady loops=0\n");
}

TEST(SteadyLoopRuntimeSettingsTest, PrintOfASilentLoopHasADefinedGain)
{
    // A gain of 0 (as a runtime file may hold) is -inf dB, which has no int value.
    SteadyLoopRuntimeSettings settings;
    LoopData silent = loop(800.0f, 1500.0f, 1000.0f);
    silent.gain = 0.0f;
    ASSERT_TRUE(settings.addLoopData(std::move(silent)));
    CapturedLog log;
    settings.print();
    // Converting minus infinity to int is undefined in C++, so a fixed value is expected, the
    // lowest 32-bit int. The spaces around the text make the search match the whole number.
    EXPECT_TRUE(log.hasLog(" gainDb=-2147483648 ")) << log.logged;
}
