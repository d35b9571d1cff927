/*
 * Checks the plan that turns a list of rows, each a file flag and a root text, into RPM ranges and
 * loops to add. The plan is an ordered list of actions plus an outcome, and describe() flattens
 * the actions into one string so that a test compares their order as well as their values.
 * Stopping early keeps the actions planned up to that point, which is why failing cases also check
 * the text.
 */
#include "sonovar/panels/logic/LoopPresetPlan.h"

#include "sonovar/panels/logic/LoopRowRules.h"

#include <gtest/gtest.h>

namespace
{
PresetRowInput row(bool hasFile, const char* root)
{
    PresetRowInput input;
    input.hasFile = hasFile;
    input.rpmRootText = root;
    return input;
}

// The plan as "min0=1000 max0=990 add0(1000-990@1000) ...".
std::string describe(const PresetPlan& plan)
{
    std::string text;
    for (const PresetAction& a : plan.actions)
    {
        // Rows are numbered from 0 here, and each piece ends in a space, so expected strings end
        // in one too.
        const std::string row = std::to_string(a.row);
        if (a.kind == PresetAction::SetRpmMin)
            text += "min" + row + "=" + formatRpmText(a.value) + " ";
        else if (a.kind == PresetAction::SetRpmMax)
            text += "max" + row + "=" + formatRpmText(a.value) + " ";
        else if (a.kind == PresetAction::InvalidRow)
            text += "invalid" + row + " ";
        else
            text += std::string(a.last ? "last" : "add") + row + "(" + formatRpmText(a.rpmMin) + "-" +
                    formatRpmText(a.rpmMax) + "@" + formatRpmText(a.rpmRoot) + ") ";
    }
    return text;
}
}

TEST(LoopPresetPlanTest, NeighbouringRangesOverlapBetweenTheRoots)
{
    // A row's Min is the previous root plus 10 and its Max the next root minus 10: roots 1000 and
    // 2000 give min1=1010 and max0=1990. The outer ends have no neighbour and stay at their own
    // roots, 1000 and 3000. A row is added once its Max is known, which takes the root of the row
    // after it.
    const PresetPlan plan = planPresetRpms({row(true, "1000"), row(true, "2000"), row(true, "3000"), row(false, ""),
                                            row(false, ""), row(false, "")});
    EXPECT_EQ(plan.outcome, PresetPlan::Complete);
    EXPECT_EQ(describe(plan), "min0=1000 min1=1010 max0=1990 add0(1000-1990@1000) "
                              "min2=2010 max1=2990 add1(1010-2990@2000) max2=3000 last2(2010-3000@3000) ");
}

TEST(LoopPresetPlanTest, RangesThatWouldNotReachTheirMinStopThePreset)
{
    // Roots 5 apart put Max 0 at 1005 - 10 = 995, below Min 0 at 1000. Ten apart is the closest
    // spacing that passes, as the next plan shows.
    PresetPlan plan = planPresetRpms({row(true, "1000"), row(true, "1005")});
    EXPECT_EQ(plan.outcome, PresetPlan::Overlap);
    EXPECT_EQ(describe(plan), "min0=1000 min1=1010 max0=995 ") << "the texts are written, no loop is added";
    EXPECT_EQ(plan.overlapMin, 1000.0);
    EXPECT_EQ(plan.overlapMax, 995.0);

    // Max equal to Min is a range.
    plan = planPresetRpms({row(true, "1000"), row(true, "1010")});
    EXPECT_EQ(plan.outcome, PresetPlan::Complete);
    EXPECT_EQ(describe(plan), "min0=1000 min1=1010 max0=1000 add0(1000-1000@1000) max1=1010 last1(1010-1010@1010) ");
}

TEST(LoopPresetPlanTest, TheRootsEndAtAnEmptyOrZeroRoot)
{
    // The zero in row 2 ends the roots, so row 3 is ignored despite its 4000 and row 1 becomes the
    // last row, with its own root as Max.
    EXPECT_EQ(describe(planPresetRpms({row(true, "1000"), row(true, "2000"), row(true, "0"), row(true, "4000")})),
              "min0=1000 min1=1010 max0=1990 add0(1000-1990@1000) max1=2000 last1(1010-2000@2000) ");
    EXPECT_EQ(describe(planPresetRpms({row(true, "1500.7"), row(true, "")})),
              "min0=1500 max0=1500 last0(1500-1500@1500) ")
        << "a single row plays at its root";
}

TEST(LoopPresetPlanTest, RowZeroNeedsAFileAndARoot)
{
    // Either half missing is enough to fail, and the complete row 1 behind it does not help.
    for (const PresetRowInput& first : {row(false, "1000"), row(true, "")})
    {
        const PresetPlan plan = planPresetRpms({first, row(true, "2000")});
        EXPECT_EQ(plan.outcome, PresetPlan::InvalidRow0);
        EXPECT_EQ(describe(plan), "invalid0 ");
    }
}

TEST(LoopPresetPlanTest, ARowWithoutAFileEndsTheScanAndIsTakenAsTheLast)
{
    // Row 1 has a root but no file: at row 2 the scan stops; row 1 is the last row,
    // whose loop cannot load.
    const PresetPlan plan = planPresetRpms({row(true, "1000"), row(false, "2000"), row(true, "3000")});
    // The outcome is Complete even though the actions include an invalid row, so the outcome alone
    // does not tell that a row was refused.
    EXPECT_EQ(plan.outcome, PresetPlan::Complete);
    EXPECT_EQ(describe(plan),
              "min0=1000 min1=1010 max0=1990 add0(1000-1990@1000) invalid2 max1=2000 last1(1010-2000@2000) ");
}

TEST(LoopPresetPlanTest, RootsWhoseRangesLeave32BitsStopThePresetAsAnInvalidRow)
{
    PresetPlan plan = planPresetRpms({row(true, "3000000000"), row(true, "2000")});
    EXPECT_EQ(plan.outcome, PresetPlan::InvalidRow0);
    EXPECT_EQ(describe(plan), "invalid0 ");

    // 2147483647 still fits in 32 bits, but 10 more does not. Row 0 is already added when the plan
    // stops; row 1 has its Min but gets neither a Max nor a loop.
    plan = planPresetRpms({row(true, "1000"), row(true, "2000"), row(true, "2147483647")});
    EXPECT_EQ(plan.outcome, PresetPlan::RootTooLarge);
    EXPECT_EQ(describe(plan), "min0=1000 min1=1010 max0=1990 add0(1000-1990@1000) invalid2 ");
}
