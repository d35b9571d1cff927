/*
 * Checks what is laid over the spectrum: the window of grains around the cursor, the circles on
 * filtered grains, the line through the feedback points, the status text of a grain and the
 * frequency of its period. Several tests send the ten grains of tenGrains through the scale of
 * mapping, 100 samples a pixel, so that the expected pixels can be worked out by hand. Inputs are
 * built inside each test, so no state passes from one to another.
 */
#include "sonovar/views/logic/GrainFrequencies.h"
#include "sonovar/views/logic/GrainStatus.h"
#include "sonovar/views/logic/SpectrumLayers.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
// Both indices are inclusive: a grain from 0 to 440 holds 441 samples.
GrainData grain(int start, int end, float rpm, bool enable = true)
{
    GrainData g;
    g.wavStartIndex = start;
    g.wavEndIndex = end;
    g.rpm = rpm;
    g.enable = enable;
    return g;
}

// Ten grains of 1000 samples over 100000 samples in 1000 pixels: 10 px a grain.
std::vector<GrainData> tenGrains()
{
    std::vector<GrainData> grains;
    for (int i = 0; i < 10; ++i)
        grains.push_back(grain(i * 1000, i * 1000 + 999, 3000.0f + 100.0f * i));
    return grains;
}

SpectrumPointMapping mapping()
{
    SpectrumPointMapping m;
    m.viewWidth = 1000;
    m.viewHeight = 300;
    m.sampleCount = 100000;
    m.hzPerBin = 44100.0f / 16384.0f;
    m.binCount = 185.0f;
    return m;
}
}

TEST(PlayWindowTest, NeedsWindowGrainsOnBothSidesOfTheCursorGrain)
{
    const std::vector<GrainData> grains = tenGrains();
    struct Case
    {
        int cursorGrain;
        int windowGrains;
        bool shown;
    };
    // With 3 window grains, cursor grain 3 reaches back to grain 0 and grain 6 on to grain 9,
    // while grain 7 would need a grain 10. A window of 0 needs no neighbours, so even the first
    // and last grains show it.
    const Case cases[] = {{-1, 3, false}, {2, 3, false}, {3, 3, true}, {6, 3, true}, {7, 3, false}, {0, 0, true},
                          {9, 0, true},   {5, 5, false}};
    for (const Case& c : cases)
        EXPECT_EQ(playWindow(c.cursorGrain, c.windowGrains, grains, mapping()).shown, c.shown)
            << "grain " << c.cursorGrain << " window " << c.windowGrains;

    // The window covers grains 2 to 8, samples 2000 to 8999. At 100 samples a pixel that is 20 to
    // 89.99, cut to 89.
    const PlayWindow window = playWindow(5, 3, grains, mapping());
    EXPECT_EQ(window.x1, 20);
    EXPECT_EQ(window.x2, 89);
    EXPECT_EQ(window.rpmLow, 3200);
    EXPECT_EQ(window.rpmHigh, 3800);
}

TEST(PlayWindowTest, StaysInsideTheView)
{
    SpectrumPointMapping m = mapping();
    m.zoomX = 0.01f;  // 1 sample a pixel: grain 8's end lies far right of the view
    const PlayWindow window = playWindow(5, 3, tenGrains(), m);
    ASSERT_TRUE(window.shown);
    EXPECT_EQ(window.x2, 999);
}

TEST(GrainMarksTest, HandFilteredGrainsCircleTheirStartAtMidHeight)
{
    const std::vector<CircleBox> marks = filteredGrainMarks({1, 4, 12, -1}, tenGrains(), mapping());
    ASSERT_EQ(marks.size(), 2u) << "indices outside the grains are skipped";
    // Grain 1 starts at x 10 and is 9.99 px wide: radius 9.
    EXPECT_EQ(marks[0].x, 1);
    EXPECT_EQ(marks[0].y, 150 - 9);
    EXPECT_EQ(marks[0].size, 18);
    // A box is placed by its corner, so the radius comes off the centre: grain 4 starts at x 40,
    // and 40 - 9 = 31.
    EXPECT_EQ(marks[1].x, 31);

    SpectrumPointMapping far = mapping();
    far.zoomX = 100.0f;  // a grain well under a pixel still gets a circle of radius 1
    const std::vector<CircleBox> tiny = filteredGrainMarks({1}, tenGrains(), far);
    ASSERT_EQ(tiny.size(), 1u);
    EXPECT_EQ(tiny[0].size, 2);
}

TEST(GrainMarksTest, AutoFilteredGrainsCircleTheirBaseFrequency)
{
    std::vector<GrainData> grains = tenGrains();
    const SpectrumPointMapping m = mapping();
    // Index 10 is one past the last grain and is skipped, leaving one mark.
    const std::vector<CircleBox> marks = autoFilteredGrainMarks({2, 10}, grains, m);
    ASSERT_EQ(marks.size(), 1u);
    // Grain 2 at 3200 RPM: 26.67 Hz.
    const double y = m.pixelY(3200.0 / 120.0 / m.hzPerBin);
    // The radius is 4 here, although the grain is as wide as those that get radius 9 when filtered
    // by hand.
    EXPECT_EQ(marks[0].x, 20 - 4);
    EXPECT_EQ(marks[0].y, static_cast<int>(y) - 4);
    EXPECT_EQ(marks[0].size, 8);
}

TEST(FeedbackPolylineTest, JoinsEveryFrequencysPointsInTimeOrder)
{
    FeedbackPoints points;
    // The points are out of time order within a group and across groups, so sorting each group
    // alone would not pass: the 120 Hz point belongs between the two at 100 Hz.
    points[100.0f] = {PointPos{50000.0, 30.0}, PointPos{10000.0, 30.0}};
    points[120.0f] = {PointPos{30000.0, 40.0}};
    const std::vector<WavePoint> line = feedbackPolyline(points, mapping());
    ASSERT_EQ(line.size(), 3u);
    EXPECT_DOUBLE_EQ(line[0].x, 100.0);
    EXPECT_DOUBLE_EQ(line[1].x, 300.0);
    EXPECT_DOUBLE_EQ(line[2].x, 500.0);
    EXPECT_TRUE(feedbackPolyline({}, mapping()).empty());
}

TEST(GrainStatusTextTest, NamesTheGrainItsSizeStartAndRpm)
{
    // The size is 1640 - 1200 + 1 = 441 samples, which is 10 ms at 44100 Hz.
    EXPECT_EQ(grainStatusText(3, grain(1200, 1640, 6000.0f)),
              "Grain: ID=3 Size=441(10.000000ms) WavIdx=1200 RPM=6000.000000");
    EXPECT_EQ(grainStatusText(0, grain(-1, 99, 1500.5f)), "Grain: ID=0 Size=101(2.290249ms) RPM=1500.500000")
        << "no WavIdx for a start of -1";
    EXPECT_EQ(grainStatusText(7, grain(10, 9, 0.0f)), "Grain: ID=7 WavIdx=10 RPM=0.000000") << "no size at length 0";
}

TEST(GrainFrequenciesTest, EveryEnabledGrainGivesOnePeriod)
{
    std::map<int, float> frequencies;
    EXPECT_FALSE(computeGrainFrequencies({}, frequencies));
    EXPECT_TRUE(frequencies.empty());

    const std::vector<GrainData> grains = {grain(0, 440, 6000.0f), grain(441, 661, 12000.0f, false),
                                           grain(662, 1101, 6000.0f)};
    EXPECT_TRUE(computeGrainFrequencies(grains, frequencies));
    ASSERT_EQ(frequencies.size(), 2u);
    // The key is the grain's start index and the value is 44100 / length: 441 samples give 100 Hz.
    // The disabled grain at 441 leaves no entry.
    EXPECT_FLOAT_EQ(frequencies[0], 100.0f);
    EXPECT_FLOAT_EQ(frequencies[662], 44100.0f / 440.0f);

    std::map<int, float> none;
    // The result tells whether there were grains to look at, not whether a frequency was found, so
    // callers must still expect an empty map.
    EXPECT_TRUE(computeGrainFrequencies({grain(0, 99, 1.0f, false)}, none)) << "grains, though none enabled";
    EXPECT_TRUE(none.empty());
}
