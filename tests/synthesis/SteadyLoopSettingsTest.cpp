/*
 * Checks the loop settings that load their audio from files, and the separate rule check for a row
 * of RPM values. A path and its RPM numbers go into addLoopData, which reads the file and stores
 * the loop sorted by root; WAV samples are kept as PCM, while an Ogg file is kept in its encoded
 * form. A file that cannot be read leaves the list alone, whereas ranges that do not cross empty
 * it. The scratch record used in between must hold no data after a call, whether it succeeded or
 * failed.
 */
#include "synthesis/SteadyLoopSettings.h"

#include "RecordingFixtures.h"

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
class SteadyLoopSettingsTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so the registration call is repeated before
    // each one while the temporary directory is fresh.
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};

// Keeps the list's own order, so comparing the result also checks the sorting.
std::vector<float> roots(const SteadyLoopSettings& settings)
{
    std::vector<float> values;
    for (const LoopData& loop : settings.loops)
        values.push_back(loop.rpmRoot);
    return values;
}
} // namespace

TEST_F(SteadyLoopSettingsTest, LoopsFromFilesAreStoredSortedAndChecked)
{
    const std::string low = writeWav(dir, "low.wav", {1, 2, 3, 4});
    const std::string high = writeSineOgg(dir, "high.ogg", 1500);
    SteadyLoopSettings settings(1);
    CapturedLog log;
    // The numbers after the path are RPM minimum, maximum, root, gain and curveAlpha. The higher
    // loop goes in first, so the stored order can only come from sorting.
    ASSERT_TRUE(settings.addLoopData(high, 1400.0f, 2500.0f, 2000.0f, 0.5f, 0.3f));
    ASSERT_TRUE(settings.addLoopData(low, 800.0f, 1500.0f, 1000.0f, 2.0f, 0.0f));
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(roots(settings), (std::vector<float>{1000.0f, 2000.0f}));

    const LoopData& pcm = settings.loops[0];
    EXPECT_EQ(pcm.name, low);
    EXPECT_EQ(pcm.rpmMin, 800.0f);
    EXPECT_EQ(pcm.rpmMax, 1500.0f);
    EXPECT_EQ(pcm.gain, 2.0f);
    EXPECT_EQ(pcm.format, 0);
    // Four samples of two bytes each.
    EXPECT_EQ(pcm.bytes, 8u);
    EXPECT_EQ(pcm.numSamples, 4u);
    EXPECT_EQ(std::vector<int16_t>(pcm.pcmData.get(), pcm.pcmData.get() + 4), (std::vector<int16_t>{1, 2, 3, 4}));

    const LoopData& ogg = settings.loops[1];
    EXPECT_EQ(ogg.name, high);
    EXPECT_EQ(ogg.curveAlpha, 0.3f);
    EXPECT_EQ(ogg.format, 1);
    // The byte count equals the size of the file on disk, so the stream is stored undecoded;
    // numSamples gives the decoded length, 1500, instead.
    EXPECT_EQ(ogg.bytes, readFileBytes(high).size());
    EXPECT_EQ(ogg.numSamples, 1500u);
    EXPECT_EQ(settings.scratch().data, nullptr);
}

TEST_F(SteadyLoopSettingsTest, LoopsThatDoNotCrossEmptyTheList)
{
    SteadyLoopSettings settings(0);
    ASSERT_TRUE(settings.addLoopData(writeWav(dir, "a.wav", {1}), 800.0f, 1500.0f, 1000.0f, 1.0f, 0.0f));
    CapturedLog log;
    // The file itself is readable; the call fails on the ranges, because 1600 lies above the first
    // loop's maximum of 1500.
    EXPECT_FALSE(settings.addLoopData(writeWav(dir, "b.wav", {2}), 1600.0f, 2500.0f, 2000.0f, 1.0f, 0.0f));
    EXPECT_EQ(log.errors, "Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs, loops are not crossing. "
                          "Loop=1 @1600 RPM Min > Loop=0 @1500 RPM Max\n");
    EXPECT_TRUE(settings.loops.empty());
    EXPECT_EQ(settings.scratch().data, nullptr);
}

TEST_F(SteadyLoopSettingsTest, UnreadableFileLeavesTheListAsItWas)
{
    SteadyLoopSettings settings(1);
    ASSERT_TRUE(settings.addLoopData(writeWav(dir, "a.wav", {1}), 800.0f, 1500.0f, 1000.0f, 1.0f, 0.0f));
    const std::string stereo = writeWav(dir, "stereo.wav", {1, 2, 3, 4}, 2);
    // One path does not exist and the other is a real WAV file that is refused; both must end in
    // the same message and the same untouched list.
    for (const std::string& path : {dir.file("missing.wav"), stereo})
    {
        SCOPED_TRACE(path);
        CapturedLog log;
        EXPECT_FALSE(settings.addLoopData(path, 1400.0f, 2500.0f, 2000.0f, 1.0f, 0.0f));
        // A search instead of an exact comparison, so that further messages may stand beside this
        // one.
        EXPECT_NE(log.errors.find("Error: SteadyLoopRuntimeSettings::addLoopData: Cannot read file '" + path + "'\n"),
                  std::string::npos)
            << log.errors;
        // The RPM range passed in would have crossed the stored loop, so the file is the sole
        // reason for the failure.
        EXPECT_EQ(roots(settings), std::vector<float>{1000.0f});
        EXPECT_EQ(settings.scratch().data, nullptr);
    }
}

TEST_F(SteadyLoopSettingsTest, CopyIsDeepAndGetsItsOwnScratchRecord)
{
    SteadyLoopSettings settings(0);
    ASSERT_TRUE(settings.addLoopData(writeWav(dir, "a.wav", {9, 8}), 800.0f, 1500.0f, 1000.0f, 1.0f, 0.0f));
    SteadyLoopSettings copy(settings);
    // Built with 1 while the source has 0, so the isEngine check below shows that assignment
    // carries the value over.
    SteadyLoopSettings assigned(1);
    assigned = settings;
    for (const SteadyLoopSettings* target : {&copy, &assigned})
    {
        EXPECT_EQ(target->isEngine, 0);
        ASSERT_EQ(target->loops.size(), 1u);
        EXPECT_NE(target->loops[0].pcmData.get(), settings.loops[0].pcmData.get());
        EXPECT_EQ(target->loops[0].pcmData[1], 8);
        // The scratch record is not taken from the source: both targets have one with the default
        // name.
        EXPECT_EQ(target->scratch().name, "<unnamed>");
    }
}

TEST(ValidateLoopRpmsTest, ReportsTheFirstBrokenRule)
{
    // The expected texts are named variables because Case keeps a reference to its text, which
    // must live as long as the table.
    const std::string none;
    const std::string positive = "Error: Invalid RPMs: Must be positive.\n";
    const std::string order = "Error: Invalid RPMs: RPM min should be lower than RPM max.\n";
    const std::string pitch = "Error: Maximum pitch is 4.\n";
    const std::string previous = "Error: Invalid RPMs: Current RPM max should be greater than previous RPM root.\n";
    const std::string rootPitch = "Error: Maximum pitch is 4 between RPM Roots.\n";
    struct Case
    {
        float previousRoot, previousMin, previousMax;
        float root, min, max;
        const std::string& error;
    };
    // The pitch limit is strict: a maximum of 8000 over a root of 2000 is exactly 4 and fails, as
    // does a root of 4000 over a minimum of 1000. Between neighbours, roots 4000 and 1000 fail
    // while 3900 and 1000 pass. A maximum equal to the previous root, 2000 and 2000, is accepted
    // despite the message's "greater".
    const Case cases[] = {
        // First rows: any -1 in the previous row skips the neighbour checks.
        {-1, -1, -1, 2000, 1000, 3000, none},
        {-1, -1, -1, 2000, 1000, 8000, pitch},
        {-1, -1, -1, 4000, 1000, 5000, pitch},  // root not below 4 x min
        {-1, -1, -1, 2000, 3000, 1000, order},  // checked before the pitch
        {-1, -1, -1, 2000, -1000, 3000, positive},
        {-1, -1, -1, -1, 1000, 3000, positive},
        {-1, 1000, 3000, 2000, 2000, 9000, pitch},
        {2000, -1, 3000, 9000, 8000, 10000, none},
        // Second rows.
        {2000, 1000, 3000, 4000, 2500, 5000, none},
        {2000, 1000, 3000, 4000, 3000, 5000, none},      // previous max equal to this min
        {2000, 1000, 3000, 4000, 3100, 5000, previous},  // a gap after the previous row
        {2000, 1000, 3000, 2500, 1000, 1900, previous},  // this max below the previous root
        {2000, 1000, 3000, 2000, 1000, 2000, none},
        {1000, 500, 3000, 4000, 2900, 5000, rootPitch},
        {1000, 500, 3000, 3900, 2900, 5000, none},
        {2000, 1000, 3000, 2000, 3000, 1000, order},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(testing::Message() << test.previousRoot << " " << test.previousMin << " " << test.previousMax
                                        << " / " << test.root << " " << test.min << " " << test.max);
        CapturedLog log;
        // The result must be true exactly when no error text is expected, so return value and log
        // cannot drift apart.
        EXPECT_EQ(validateLoopRpms(test.previousRoot, test.previousMin, test.previousMax, test.root, test.min,
                                   test.max),
                  test.error.empty());
        // Exact equality also proves that checking stops at the first broken rule, since a second
        // message would make the text longer.
        EXPECT_EQ(log.errors, test.error);
    }
}
