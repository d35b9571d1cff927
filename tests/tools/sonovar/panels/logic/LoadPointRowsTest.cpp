/*
 * Checks how nine text rows stand for load percentages, from -100 in row 0 to 100 in row 8. Texts
 * come either from a test or from fill(), which spreads load points over the rows. sync() then has
 * to run before labels or row lookups are read, because those are checked against the synced
 * state. Loads are fractions and rows are whole percentages, so lookups go through a conversion
 * that has to round.
 */
#include "sonovar/panels/logic/LoadPointRows.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace
{
using Texts = std::array<std::string, LoadPointRows::rowCount>;

LoadPoint pointAt(float load)
{
    LoadPoint point;
    point.load = load;
    return point;
}
}

TEST(LoadPointRowsTest, EntriesAreAcceptedOnlyInTheirOwnRows)
{
    // Rows: 0 fixed -100, 1..3 deceleration, 4 fixed 0, 5..7 acceleration, 8 fixed 100;
    // row 6 already holds 30.
    struct Case
    {
        int row;
        int value;
        bool rejected;
    };
    const Case cases[] = {
        {5, 50, false},  {1, -50, false}, {3, -1, false},  {7, 99, false},  {5, 1, false},
        {2, 50, true},   // acceleration value in a deceleration row
        {6, -50, true},  // deceleration value in an acceleration row
        {5, 0, true},    {1, 0, true},    // 0 only in the default row
        {7, 100, true},  // 100 only in the last row
        {1, -100, true}, // -100 only in the first row
        {7, 101, true},  {1, -101, true},
        {5, 30, true},   // already in row 6
        {6, 30, false},  // its own row does not count
    };
    LoadPointRows rows;
    rows.texts[6] = "30";
    for (const Case& c : cases)
        EXPECT_EQ(rows.rejects(c.row, c.value), c.rejected) << "row " << c.row << " value " << c.value;
}

TEST(LoadPointRowsTest, TheFixedRowsAreNotEditable)
{
    // Runs one step past both ends, so -1 and rowCount must also answer false and not count as
    // editable.
    for (int row = -1; row <= LoadPointRows::rowCount; ++row)
    {
        const bool editable = row >= 1 && row <= 7 && row != 4;
        EXPECT_EQ(LoadPointRows::isEditable(row), editable) << row;
    }
}

TEST(LoadPointRowsTest, FillPutsIntermediatePointsIntoTheirSideAndLosesNone)
{
    LoadPointRows rows;
    std::vector<LoadPoint> points;
    for (float load : {0.5f, -1.0f, -0.25f, 0.0f, 0.25f, -0.75f, 1.0f, -0.5f})
        points.push_back(pointAt(load));
    rows.fill(points);
    // The points arrive unsorted but fill each side in ascending order. Only 0.25 and 0.5 lie
    // between 0 and 1, so row 7 stays empty.
    EXPECT_EQ(rows.texts, (Texts{"-100", "-75", "-50", "-25", "0", "25", "50", "", "100"}));

    rows.sync();
    EXPECT_EQ(rows.labels, (Texts{"-100", "-75", "-50", "-25", "0", "25", "50", "", "100"}));
    for (const LoadPoint& point : points)
        EXPECT_TRUE(rows.hasShownRow(point.load)) << point.load << " found no row";
}

TEST(LoadPointRowsTest, PointsBeyondTheFreeRowsOrTheRangeFindNoRow)
{
    LoadPointRows rows;
    std::vector<LoadPoint> points;
    for (float load : {0.1f, 0.2f, 0.3f, 0.4f, 1.5f, -2.0f})
        points.push_back(pointAt(load));
    rows.fill(points);
    rows.sync();
    // Four points compete for rows 5 to 7 and the lowest three win: 0.4 is left over, while 1.5
    // and -2 are outside the range.
    EXPECT_EQ(rows.texts, (Texts{"-100", "", "", "", "0", "10", "20", "30", "100"}));
    EXPECT_FALSE(rows.hasShownRow(0.4f));
    EXPECT_FALSE(rows.hasShownRow(1.5f));
    EXPECT_FALSE(rows.hasShownRow(-2.0f));
}

TEST(LoadPointRowsTest, ALoadIsMatchedThroughItsWholePercentage)
{
    // 20 * 0.01 * 100 is a hair below 20 in single precision.
    const float twenty = 20.0f * 0.01f;
    // Guards the premise: if this product reached 20, the next check would no longer tell rounding
    // from truncation, which would give 19.
    EXPECT_LT(twenty * 100.0f, 20.0f);
    EXPECT_EQ(LoadPointRows::wholePercentage(twenty), 20);
    EXPECT_EQ(LoadPointRows::wholePercentage(-0.75f), -75);
    EXPECT_EQ(LoadPointRows::wholePercentage(1.0f), 100);

    LoadPointRows rows;
    rows.texts[5] = "20";
    rows.sync();
    EXPECT_EQ(rows.shownRowOf(twenty), 5);
    EXPECT_EQ(rows.shownRowOf(0.0f), 4);
    EXPECT_EQ(rows.shownRowOf(0.3f), -1);
}

TEST(LoadPointRowsTest, LabelsFollowTheTextsIntegers)
{
    LoadPointRows rows;
    rows.texts[5] = "50abc";
    // The label is rebuilt from the integer that was read, so leading zeros vanish as trailing
    // letters do.
    rows.texts[2] = "-007";
    rows.sync();
    EXPECT_EQ(rows.labels[5], "50");
    EXPECT_EQ(rows.labels[2], "-7");
    EXPECT_EQ(rows.labels[1], "") << "an empty row hides its radio";
    EXPECT_EQ(LoadPointRows::rowValue("12.5"), 12);
    EXPECT_EQ(LoadPointRows::rowValue("x"), 0);
}
