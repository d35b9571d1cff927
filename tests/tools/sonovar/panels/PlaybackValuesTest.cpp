/*
 * Pins the plain functions behind the play panel's numbers with literal inputs and results, so no
 * window or audio device is made. Tables hold the ordinary and the boundary cases and are walked
 * in a loop that prints the failing row's inputs. No test leaves state for another, so their order
 * is free.
 */
#include "sonovar/panels/PlaybackValues.h"

#include <gtest/gtest.h>

#include <climits>

TEST(PlaybackValuesTest, TheRpmStaysInsideTheRangeOrStartsWhereTheRampStarts)
{
    const struct
    {
        float current;
        int rampType;
        // With restart set the current RPM is ignored: 1500 gives 800 for ramp type 0 and 6000 for
        // type 1.
        bool restart;
        float expected;
    } cases[] = {
        {1500.0f, 0, false, 1500.0f},  // inside: kept
        {500.0f, 0, false, 800.0f},    // below: raised to the minimum
        {7000.0f, 1, false, 6000.0f},  // above: lowered to the maximum
        {0.0f, 0, false, 800.0f},      // nothing played yet
        {1500.0f, 0, true, 800.0f},    // acceleration starts low
        {1500.0f, 1, true, 6000.0f},   // deceleration starts high
    };
    for (const auto& c : cases)
        EXPECT_EQ(playRpmInRange(c.current, 800.0f, 6000.0f, c.rampType, c.restart), c.expected)
            << c.current << " ramp " << c.rampType << " restart " << c.restart;
    // A range whose minimum lies above its maximum ends at the maximum.
    EXPECT_EQ(playRpmInRange(100.0f, 900.0f, 700.0f, 0, false), 700.0f);
}

TEST(PlaybackValuesTest, TheLoadFactorIsAFractionOfOneAtMost)
{
    EXPECT_EQ(loadFromSliderValue(100), 1.0f);
    EXPECT_EQ(loadFromSliderValue(-100), -1.0f);
    // 0.01 has no exact float form, so this one is compared within a few units in the last place.
    EXPECT_FLOAT_EQ(loadFromSliderValue(-1), -0.01f);
    EXPECT_EQ(loadFromSliderValue(0), 0.0f);
    // Plain division would give 1.5; the factor is capped at 1.
    EXPECT_EQ(loadFromSliderValue(150), 1.0f);
}

TEST(PlaybackValuesTest, TheLoopChartCursorFollowsTheRpmAcrossTheChart)
{
    const struct
    {
        int rpm;
        int lo;
        int hi;
        int width;
        // The column is (rpm - lo) * width / (hi - lo): 3400 gives 2600 * 520 / 5200 = 260. The
        // same sum for 6000 gives 520, one past the last column, hence 519.
        int expected;
    } cases[] = {
        {800, 800, 6000, 520, 0},
        {3400, 800, 6000, 520, 260},   // half way
        {6000, 800, 6000, 520, 519},   // the right edge is the last column
        {500, 800, 6000, 520, 0},      // below the loops
        {9000, 800, 6000, 520, 519},   // above them
        {3000, 3000, 3000, 520, 0},    // one loop of one RPM: no division by zero
        {3500, 3000, 3000, 520, 0},
        {3400, 800, 6000, 0, 0},       // a view without width
    };
    for (const auto& c : cases)
        EXPECT_EQ(loopChartCursorX(c.rpm, c.lo, c.hi, c.width), c.expected)
            << c.rpm << " in " << c.lo << ".." << c.hi << " over " << c.width;
}

TEST(PlaybackValuesTest, ASoundingLoopShowsTwoSignificantDigitsOfGainAndPitch)
{
    EXPECT_EQ(activeLoopText(0.7071f, 1.0833f), "71/1.1");
    // 100 percent needs three digits, so two significant digits turn it into exponent form.
    EXPECT_EQ(activeLoopText(1.0f, 1.0f), "1e+02/1");
    EXPECT_EQ(activeLoopText(0.05f, 0.75f), "5/0.75");
}

TEST(PlaybackValuesTest, ReadOutsHaveTwoDecimals)
{
    EXPECT_EQ(readoutText(-6.0206f), "-6.02");
    EXPECT_EQ(readoutText(2.918f), "2.92");
    EXPECT_EQ(readoutText(-300.0f), "-300.00");
}

TEST(PlaybackValuesTest, ATypedTimeIsAWholeNumberThatFitsAnInt)
{
    const struct
    {
        const char* text;
        bool accepted;
        int ms;
    } cases[] = {
        {"3000", true, 3000}, {"0", true, 0},       {"+250", true, 250}, {"2147483647", true, INT_MAX},
        {"-5", false, 0},     {"2147483648", false, 0}, {"", false, 0},   {"1.5", false, 0},
        {"abc", false, 0},    {" 100", false, 0},
    };
    for (const auto& c : cases)
    {
        // No row expects -1, so an accepted text that leaves ms unset fails below.
        int ms = -1;
        EXPECT_EQ(parseMilliseconds(c.text, ms), c.accepted) << "'" << c.text << "'";
        if (c.accepted)
        {
            EXPECT_EQ(ms, c.ms) << "'" << c.text << "'";
        }
    }
}

TEST(PlaybackValuesTest, AnRpmTextReadsAsItsIntegerOrZero)
{
    EXPECT_EQ(integerOfText("800"), 800);
    EXPECT_EQ(integerOfText(""), 0);
    EXPECT_EQ(integerOfText("8x"), 0);
    EXPECT_EQ(integerOfText("-20"), -20);
    // Too large a number is held at INT_MAX here, while parseMilliseconds refuses it.
    EXPECT_EQ(integerOfText("99999999999"), INT_MAX);
}
