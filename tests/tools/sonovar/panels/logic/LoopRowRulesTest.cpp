/*
 * Checks the rules behind the loop rows: converting RPM texts and slider values, checking a row's
 * RPMs alone and against the row before it, and planning a rebuild from all rows. The rebuild
 * reads the texts, applies the row check from top to bottom and returns steps, stopping at the
 * first row that fails. Failures are reported through the log, which the tests capture, and the
 * row check also fills in a message naming the row and field. The last test covers choosing which
 * pressed row is previewed.
 */
#include "sonovar/panels/logic/LoopRowRules.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(LoopRowRulesTest, RpmTextsReadAsAtofAndAreWrittenAsTruncatedIntegers)
{
    // Text without a leading number reads as 0, so an empty field and a typed 0 look the same to
    // the caller.
    const struct
    {
        const char* text;
        double value;
    } reads[] = {{"1500", 1500.0}, {"", 0.0}, {"abc", 0.0}, {"12abc", 12.0}, {"-40", -40.0}, {" 7.5", 7.5},
                 {"3000000000", 3e9}};
    for (const auto& r : reads)
        EXPECT_EQ(readRpmText(r.text), r.value) << "\"" << r.text << "\"";

    // The fraction is cut off, not rounded, and -0.5 becomes 0 without a minus sign. 1e20 is
    // beyond 64-bit integers yet is written out in full, while NaN and infinity become 0.
    const struct
    {
        double value;
        const char* text;
    } writes[] = {{1500.0, "1500"},
                  {1500.9, "1500"},
                  {-0.5, "0"},
                  {-10.7, "-10"},
                  {2147483657.0, "2147483657"},
                  {1e20, "100000000000000000000"},
                  {std::nan(""), "0"},
                  {std::numeric_limits<double>::infinity(), "0"}};
    for (const auto& w : writes)
        EXPECT_EQ(formatRpmText(w.value), w.text) << w.value;
}

TEST(LoopRowRulesTest, SliderValuesBecomeGainAndCurveShape)
{
    EXPECT_EQ(gainFromSliderDb(0), 1.0f);
    // Decibels turn into a factor of 10^(dB/20): -6 gives 10^-0.3, about 0.5.
    EXPECT_FLOAT_EQ(gainFromSliderDb(-6), std::pow(10.0f, -0.3f));
    EXPECT_EQ(curveAlphaFromSlider(50), 0.5f);
    EXPECT_EQ(curveAlphaFromSlider(-100), -1.0f);
    // The way back multiplies by 100 and cuts the fraction, so 0.999 gives 99 and -0.259 gives
    // -25. Results are held within -100 to 100, and NaN lands on the middle, 0.
    const struct
    {
        float alpha;
        int slider;
    } shapes[] = {{0.5f, 50}, {-0.259f, -25}, {0.999f, 99}, {7.0f, 100}, {-3.0f, -100}, {std::nanf(""), 0}};
    for (const auto& s : shapes)
        EXPECT_EQ(sliderFromCurveAlpha(s.alpha), s.slider) << s.alpha;
}

TEST(LoopRowRulesTest, IntsAreHeldAtTheirLimits)
{
    EXPECT_EQ(truncateToIntHeld(1500.9), 1500);
    EXPECT_EQ(truncateToIntHeld(-1500.9), -1500);
    EXPECT_EQ(truncateToIntHeld(2147483648.0), 2147483647);
    // A float cannot hold 2147483647 and rounds it up to 2147483648, one past the int range, so
    // even this value relies on the limit.
    EXPECT_EQ(truncateToIntHeld(static_cast<double>(2147483647.0f)), 2147483647) << "float 2^31";
    // The lowest int is written as a subtraction because 2147483648 on its own does not fit in an
    // int.
    EXPECT_EQ(truncateToIntHeld(-1e30), -2147483647 - 1);
    EXPECT_EQ(truncateToIntHeld(std::nan("")), 0);
}

TEST(LoopRowRulesTest, ARowBeyondTheLoopBoundFailsTheRowCheck)
{
    const double nan = std::nan("");
    const double infinity = std::numeric_limits<double>::infinity();
    // 100000 itself passes. The bounds come before the pitch rule, so 25000000 is reported as out
    // of range, and Min is looked at first when all three are too large. The factor 4 is
    // exclusive: Max 4000 fails against Root 1000. For bounds errors the log repeats the message,
    // while the other rules log a shorter text without the row.
    const struct
    {
        double root, min, max;
        bool valid;
        const char* problem;
        const char* logged;
    } cases[] = {
        {1500, 1000, 2000, true, "", ""},
        {100000, 99000, 100000, true, "", ""},
        {1500, 1000, 100001, false, "Row 3, RPM Max: 100001 is not a number from 0 to 100000.",
         "Error: Row 3, RPM Max: 100001 is not a number from 0 to 100000.\n"},
        {1500, 1000, 25000000, false, "Row 3, RPM Max: 25000000 is not a number from 0 to 100000.",
         "Error: Row 3, RPM Max: 25000000 is not a number from 0 to 100000.\n"},
        {3e9, 2e9, 2147483647, false, "Row 3, RPM Min: 2000000000 is not a number from 0 to 100000.",
         "Error: Row 3, RPM Min: 2000000000 is not a number from 0 to 100000.\n"},
        {1500, nan, 2000, false, "Row 3, RPM Min: nan is not a number from 0 to 100000.",
         "Error: Row 3, RPM Min: nan is not a number from 0 to 100000.\n"},
        {infinity, 1000, 2000, false, "Row 3, RPM Root: inf is not a number from 0 to 100000.",
         "Error: Row 3, RPM Root: inf is not a number from 0 to 100000.\n"},
        {1500, -1000, 2000, false, "Row 3, RPM Min: -1000 must not be negative.",
         "Error: Invalid RPMs: Must be positive.\n"},
        {1500, 2000, 1000, false, "Row 3, RPM Min: 2000 must not be above RPM Max 1000.",
         "Error: Invalid RPMs: RPM min should be lower than RPM max.\n"},
        {1000, 900, 4000, false, "Row 3, RPM Max: 4000 must be below 4 x RPM Root 1000. Maximum pitch is 4.",
         "Error: Maximum pitch is 4.\n"},
        {4000, 900, 5000, false, "Row 3, RPM Root: 4000 must be below 4 x RPM Min 900. Maximum pitch is 4.",
         "Error: Maximum pitch is 4.\n"},
    };
    for (const auto& c : cases)
    {
        CapturedLog log;
        std::string problem;
        // Index 2 appears as "Row 3" in the messages. The -1 values mean there is no previous row:
        // the first case passes although its Min of 1000 is above a previous Max of -1.
        EXPECT_EQ(checkLoopRowRpms(2, -1.0f, -1.0f, -1.0f, c.root, c.min, c.max, &problem), c.valid) << c.problem;
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(log.errors, c.logged) << c.problem;
    }
}

TEST(LoopRowRulesTest, ARowCheckedAgainstThePreviousRowNamesBoth)
{
    // Each case breaks one rule between neighbours and passes the others. In the last, Root 4000
    // is below 4 x its own Min (4040) but equals 4 x the previous Root, which is already too much.
    const struct
    {
        float previousRoot, previousMax;
        double root, min, max;
        const char* problem;
    } cases[] = {
        {2500, 2600, 3000, 2000, 2400, "Row 2, RPM Max: 2400 must not be below the RPM Root of row 1 (2500)."},
        {1500, 1900, 3000, 2000, 3500, "Row 2, RPM Min: 2000 must not be above the RPM Max of row 1 (1900)."},
        {1000, 1990, 4000, 1010, 4000,
         "Row 2, RPM Root: 4000 must be below 4 x the RPM Root of row 1 (1000). Maximum pitch is 4."},
    };
    for (const auto& c : cases)
    {
        CapturedLog log;
        std::string problem;
        EXPECT_FALSE(checkLoopRowRpms(1, c.previousRoot, 900.0f, c.previousMax, c.root, c.min, c.max, &problem));
        EXPECT_EQ(problem, c.problem);
    }
}

namespace
{
// The texts go in as min, max, root, whereas checkLoopRowRpms takes the root first.
LoopRowInput row(const char* path, const char* min, const char* max, const char* root, float gain = 1.0f,
                 float curveAlpha = 0.0f)
{
    LoopRowInput input;
    input.path = path;
    input.rpmMinText = min;
    input.rpmMaxText = max;
    input.rpmRootText = root;
    input.gain = gain;
    input.curveAlpha = curveAlpha;
    return input;
}

// Gain and curve alpha are left out of this text, so a test that cares about them has to read the
// step itself.
std::string describe(const std::vector<LoopRebuildStep>& steps)
{
    std::string text;
    for (const LoopRebuildStep& s : steps)
    {
        text += std::to_string(s.row);
        if (s.kind == LoopRebuildStep::ClearRpmTexts)
            text += ":clear ";
        else if (s.kind == LoopRebuildStep::InvalidRow)
            text += ":invalid ";
        else
            text += ":add " + s.path + " " + formatRpmText(s.rpmMin) + "-" + formatRpmText(s.rpmMax) + "@" +
                    formatRpmText(s.rpmRoot) + " ";
    }
    return text;
}
}

TEST(LoopRowRulesTest, ARebuildAddsEveryFilledRowAndClearsRowsWithoutAFile)
{
    CapturedLog log;
    // Row 4 has RPM texts but no path and is cleared just like the blank row 5. The incomplete row
    // 2 produces no step and no error.
    const std::vector<LoopRebuildStep> steps = planLoopRebuild({
        row("a.wav", "1000", "1990", "1000", 0.5f, 0.25f),
        row("b.wav", "1010", "2990", "2000"),
        row("c.wav", "", "4000", "3000"),  // not complete: left out, still the next row's previous
        row("d.wav", "2020", "4000", "3500"),
        row("", "1", "2", "3"),
        row("", "", "", ""),
    });
    EXPECT_EQ(describe(steps), "0:add a.wav 1000-1990@1000 1:add b.wav 1010-2990@2000 "
                               "3:add d.wav 2020-4000@3500 4:clear 5:clear ");
    EXPECT_EQ(steps[0].gain, 0.5f);
    EXPECT_EQ(steps[0].curveAlpha, 0.25f);
    EXPECT_EQ(log.errors, "");
}

TEST(LoopRowRulesTest, TheFirstFailingRowEndsTheRebuild)
{
    CapturedLog log;
    // Row 1's root is four times row 0's.
    EXPECT_EQ(describe(planLoopRebuild({row("a.wav", "1000", "1990", "1000"), row("b.wav", "1010", "4000", "4000"),
                                        row("c.wav", "3000", "5000", "4500")})),
              "0:add a.wav 1000-1990@1000 1:invalid ");
    EXPECT_EQ(log.errors, "Error: Maximum pitch is 4 between RPM Roots.\n");
}

TEST(LoopRowRulesTest, ARowAfterARowWithoutAFileIsCheckedAgainstZeros)
{
    CapturedLog log;
    // Row 0's texts are emptied first; row 1 then reads 0, 0, 0 as its previous row.
    EXPECT_EQ(describe(planLoopRebuild({row("", "900", "1600", "1000"), row("b.wav", "1010", "2990", "2000")})),
              "0:clear 1:invalid ");
    EXPECT_EQ(log.errors, "Error: Invalid RPMs: Current RPM max should be greater than previous RPM root.\n");
}

TEST(LoopRowRulesTest, AnRpmTextOf32BitsOrMoreFailsItsRow)
{
    CapturedLog log;
    // The value is carried as a double up to the check, so the message can show it in full instead
    // of a wrapped number.
    EXPECT_EQ(describe(planLoopRebuild({row("a.wav", "1000", "99999999999", "1000")})), "0:invalid ");
    EXPECT_EQ(log.errors, "Error: Row 1, RPM Max: 99999999999 is not a number from 0 to 100000.\n");
}

TEST(LoopRowRulesTest, ThePreviewSoundsTheFirstPressedRowThatStarts)
{
    // The tried list records which rows were asked to start, in order. In the last case row 1
    // could start but is not pressed, so the failure of row 0 leaves nothing sounding.
    const struct
    {
        std::vector<bool> pressed;
        std::vector<bool> hasFile;
        std::vector<bool> starts;
        int expected;
        std::vector<int> tried;
    } cases[] = {
        // A lower row pressed while an upper one still is: the upper one sounds.
        {{false, true, false, true}, {true, true, true, true}, {true, true, true, true}, 1, {1}},
        // Rows without a file and sounds that do not start are passed over.
        {{true, true, true, false}, {false, true, true, true}, {true, false, true, true}, 2, {1, 2}},
        // Nothing pressed: nothing sounds.
        {{false, false, false}, {true, true, true}, {true, true, true}, -1, {}},
        {{true, false}, {true, true}, {false, true}, -1, {0}},
    };
    for (const auto& c : cases)
    {
        std::vector<int> tried;
        // Returning true ends the scan, so at most one sound is started; false passes on to the
        // next pressed row that has a file.
        const int row = scanPreviewToggles(c.pressed, c.hasFile, [&](int r) {
            tried.push_back(r);
            return static_cast<bool>(c.starts[r]);
        });
        EXPECT_EQ(row, c.expected);
        EXPECT_EQ(tried, c.tried);
    }
}
