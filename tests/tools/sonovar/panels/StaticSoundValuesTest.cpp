/*
 * Tables of inputs and expected results check the arithmetic behind the start and stop sounds:
 * fitting a fade to its sound, moving an RPM into a range and turning decibels into gain. The
 * functions work on plain numbers, so no window or audio device is needed. The RPM function also
 * reports, through its last argument, whether it had to move the value.
 */
#include "sonovar/panels/StaticSoundValues.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(StaticSoundValuesTest, AFadeLongerThanItsSoundBecomesTheSoundsDuration)
{
    const struct
    {
        uint32_t ms;
        bool hasFile;
        uint32_t samples;
        uint32_t expected;
    } cases[] = {
        {5000, true, 88200, 1999},   // 88200 x 0.022675736 in single precision, truncated
        {2000, true, 88200, 2000},   // exactly as long as the sound
        {2001, true, 88200, 1999},
        {100, true, 88200, 100},
        {5000, false, 0, 5000},      // no file: nothing to fit
        {300, true, 0, 0},           // a file without samples
        {4294967295u, true, 44100, 999},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fadeFittedToSound(c.ms, c.hasFile, c.samples), c.expected)
            << c.ms << " ms on " << c.samples << " samples";
}

TEST(StaticSoundValuesTest, AStartRpmOutsideThePlayRangeBecomesItsMinimum)
{
    const struct
    {
        int32_t rpm;
        int32_t min;
        int32_t max;
        int32_t expected;
        bool outOfRange;
    } cases[] = {
        {500, 800, 6000, 800, true},    {7000, 800, 6000, 800, true}, {800, 800, 6000, 800, false},
        {6000, 800, 6000, 6000, false}, {500, 0, 0, 500, false},      // no range shown yet
        {500, 800, 0, 500, false},      {-20, 800, 6000, 800, true},
        {0, 800, 6000, 0, false},  // not set yet: read back as saved
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected answer, so the function has to write the flag in
        // both cases.
        bool outOfRange = !c.outOfRange;
        EXPECT_EQ(startRpmInRange(c.rpm, c.min, c.max, outOfRange), c.expected) << c.rpm;
        EXPECT_EQ(outOfRange, c.outOfRange) << c.rpm;
    }
}

TEST(StaticSoundValuesTest, AVolumeInDbBecomesALinearGain)
{
    EXPECT_NEAR(gainOfSliderDb(-6), 0.501f, 0.0005f);
    EXPECT_EQ(gainOfSliderDb(0), 1.0f);
    // The exponent is dB/20, so 15 dB gives 10^0.75, about 5.62.
    EXPECT_NEAR(gainOfSliderDb(15), std::pow(10.0f, 0.75f), 1e-5f);
    EXPECT_NEAR(gainOfSliderDb(-15), std::pow(10.0f, -0.75f), 1e-6f);
}
