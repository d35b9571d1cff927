/*
 * These tests build charts of RPM loops and inspect the resulting lines and texts as plain data,
 * without drawing anything. Small helpers make loops, pick out the full-volume lines and turn
 * pixels back into RPM, so that expectations can be stated in RPM at several chart sizes. The
 * checks cover crossfades, colours, ticks and labels, and the inputs that must give an empty
 * chart. Many of them identify a line by its pen width and fixed rows, so a change to the chart's
 * layout numbers has to be repeated here.
 */
#include "sonovar/views/logic/LoopChart.h"
#include "synthesis/LoopData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace
{
// The default curveAlpha of 0 gives a fade exponent of 0.5, which the equal-gain test relies on.
LoopData loop(float rpmMin, float rpmMax, float curveAlpha = 0.0f)
{
    LoopData data;
    data.rpmMin = rpmMin;
    data.rpmMax = rpmMax;
    data.rpmRoot = (rpmMin + rpmMax) / 2;
    data.curveAlpha = curveAlpha;
    return data;
}

bool hasText(const LoopChart& chart, const std::string& text)
{
    return std::any_of(chart.texts.begin(), chart.texts.end(),
                       [&](const LoopChart::Text& t) { return t.text == text; });
}

// The lines drawn along the full-volume row with pen width 2 (the first,
// sub-pixel step of a fade-out aside).
std::vector<LoopChart::Line> fullVolumeLines(const LoopChart& chart)
{
    // Row 100 is full volume and the chart's bottom edge is silence. A line counts only if both
    // ends lie on that row, which leaves out the sloping fade steps.
    std::vector<LoopChart::Line> lines;
    for (const LoopChart::Line& line : chart.lines)
    {
        if (line.width == 2 && line.y1 == 100 && line.y2 == 100 && std::abs(line.x2 - line.x1) > 1)
            lines.push_back(line);
    }
    return lines;
}

// The RPM of pixel x in a chart of width pixels over lo..hi.
double rpmOf(double x, int width, float lo, float hi)
{
    // The chart spreads lo..hi over its whole width, so x = 400 in a chart of 800 pixels over
    // 1000..3000 gives 400 * 2000 / 800 + 1000 = 2000 RPM.
    return x * (hi - lo) / width + lo;
}
}

TEST(LoopChartTest, TwoOverlappingLoopsCrossAt1900Rpm)
{
    const std::vector<LoopData> loops = {loop(1000, 2000), loop(1800, 3000)};
    // The overlap runs from 1800 to 2000 RPM, so the label names its middle, 1900. Width 1234 is
    // there because its pixels do not fall on round RPM values.
    for (int width : {800, 1000, 1234, 1600})
    {
        const int height = 400;
        const LoopChart chart = makeLoopChart(loops, width, height);
        EXPECT_TRUE(hasText(chart, "1900RPM")) << "width " << width;

        // The first loop at full volume from 1000 to 1800 RPM, orange.
        const std::vector<LoopChart::Line> full = fullVolumeLines(chart);
        // This has to be fatal, since full[0] and full.back() below would be invalid on an empty
        // list.
        ASSERT_GE(full.size(), 2u);
        EXPECT_NEAR(rpmOf(full[0].x1, width, 1000, 3000), 1000.0, 1e-3);
        EXPECT_NEAR(rpmOf(full[0].x2, width, 1000, 3000), 1800.0, 1e-3);
        EXPECT_EQ(full[0].colour, Palette::kOrange);
        // The second from the first one's end to its own, yellow.
        EXPECT_NEAR(rpmOf(full.back().x1, width, 1000, 3000), 2000.0, 3.0);
        // At 800 pixels one pixel spans 2.5 RPM, so the tolerance of 3 allows for an end that is
        // off by one pixel.
        EXPECT_NEAR(rpmOf(full.back().x2, width, 1000, 3000), 3000.0, 3.0);
        EXPECT_EQ(full.back().colour, Palette::kYellow);
    }
}

TEST(LoopChartTest, BothFadeCurvesPassEqualGainAtTheCrossing)
{
    const int width = 2000, height = 400;
    const LoopChart chart = makeLoopChart({loop(1000, 2000), loop(1800, 3000)}, width, height);
    // The crossfade steps end at x = 1 px per RPM; the step at 1900 RPM (j = 50)
    // lies on the row of gain 0.7071 for both curves.
    const int equalRow = static_cast<int>((100 - height) * 0.70710677f + height);
    int outHits = 0, inHits = 0;
    for (const LoopChart::Line& line : chart.lines)
    {
        // The chart starts at 1000 RPM, so 1900 RPM is x = 900. Only the step that ends there is
        // of interest, and its colour tells the fade-out (orange) from the fade-in (yellow).
        if (line.width != 2 || line.x2 != 900)
            continue;
        if (line.colour == Palette::kOrange && std::abs(line.y2 - equalRow) <= 1)
            ++outHits;
        if (line.colour == Palette::kYellow && std::abs(line.y2 - equalRow) <= 1)
            ++inHits;
    }
    EXPECT_EQ(outHits, 1) << "the fade-out at 1900 RPM";
    EXPECT_EQ(inHits, 1) << "the fade-in at 1900 RPM";
}

TEST(LoopChartTest, LoopColoursAlternateStartingWithOrange)
{
    struct Case
    {
        std::vector<LoopData> loops;
        std::vector<Rgb> fullVolume;  // full-volume lines in the order drawn
    };
    const Case cases[] = {
        {{loop(1000, 2000), loop(1800, 3000)}, {Palette::kOrange, Palette::kYellow}},
        {{loop(1000, 2000), loop(1800, 3000), loop(2800, 4000)},
         {Palette::kOrange, Palette::kYellow, Palette::kOrange}},
        {{loop(1000, 2000)}, {Palette::kOrange}},
    };
    for (const Case& c : cases)
    {
        const std::vector<LoopChart::Line> full = fullVolumeLines(makeLoopChart(c.loops, 1000, 300));
        // The sizes must match before the loop below indexes both lists with the same i.
        ASSERT_EQ(full.size(), c.fullVolume.size()) << c.loops.size() << " loops";
        for (size_t i = 0; i < full.size(); ++i)
            EXPECT_EQ(full[i].colour, c.fullVolume[i]) << c.loops.size() << " loops, line " << i;
    }
}

TEST(LoopChartTest, ASingleLoopShowsItsRangeAtFullVolume)
{
    const std::vector<LoopChart::Line> full = fullVolumeLines(makeLoopChart({loop(1500, 2500)}, 1000, 300));
    ASSERT_EQ(full.size(), 1u);
    // The chart's range is that of its loops, so a lone loop fills it from edge to edge with no
    // fades.
    EXPECT_EQ(full[0].x1, 0.0);
    EXPECT_EQ(full[0].x2, 1000.0);
}

TEST(LoopChartTest, TicksEvery100And500RpmOrEvery5Below100)
{
    const LoopChart high = makeLoopChart({loop(1000, 2000), loop(1800, 3000)}, 1000, 300);
    EXPECT_TRUE(hasText(high, "RPM"));
    EXPECT_TRUE(hasText(high, "1000"));
    EXPECT_TRUE(hasText(high, "1100"));
    EXPECT_TRUE(hasText(high, "2500"));
    EXPECT_TRUE(hasText(high, "3000"));
    EXPECT_FALSE(hasText(high, "1050"));
    // 500 RPM marks get the long tick and the short one.
    const auto longTicks = std::count_if(high.lines.begin(), high.lines.end(), [](const LoopChart::Line& l) {
        // Long ticks run from row 1 to 15, short ones from 1 to 8. The ends at 1000 and 3000 RPM
        // are multiples of 500 too but are not among the three long ticks.
        return l.width == 1 && l.y1 == 1 && l.y2 == 15;
    });
    EXPECT_EQ(longTicks, 3) << "1500, 2000 and 2500";

    const LoopChart low = makeLoopChart({loop(20, 60), loop(50, 90)}, 700, 300);
    for (int m = 25; m < 90; m += 5)
        EXPECT_TRUE(hasText(low, std::to_string(m))) << m;
    EXPECT_FALSE(hasText(low, "33"));
    EXPECT_TRUE(hasText(low, "90")) << "the top of the range";
}

TEST(LoopChartTest, NothingIsBuiltWithoutLoopsOrSize)
{
    EXPECT_TRUE(makeLoopChart({}, 1000, 300).lines.empty());
    EXPECT_TRUE(makeLoopChart({loop(1000, 2000)}, 0, 300).lines.empty());
    EXPECT_TRUE(makeLoopChart({loop(1000, 2000)}, 1000, 0).lines.empty());
}

TEST(LoopChartTest, CurveAlphaZeroMeetsHalfWay)
{
    // An exponent of 0.5 makes the gain at the middle of a fade 0.5^0.5 = 0.7071, the equal-gain
    // value used above.
    EXPECT_FLOAT_EQ(loopCrossfadeExponent(0.0f), 0.5f);
    EXPECT_FLOAT_EQ(loopCrossfadeExponent(1.0f), 5.0f);
}

TEST(LoopChartTest, AxisLabelsThatWouldOverlapAreLeftOutRangeEndsAnd500sFirst)
{
    // 30 px a label, 1000 px for 800..5000 RPM: a 100 RPM step is 24 px.
    const TextWidth width = [](const std::string&) { return 30; };
    // The fixed label width makes the overlap rule independent of fonts. Marks 500 RPM apart are
    // about 119 px apart and all fit, while 2100 would begin only 24 px after 2000.
    const LoopChart chart = makeLoopChart({loop(800, 2200), loop(1900, 3600), loop(3300, 5000)}, 1000, 300, width);
    std::vector<const LoopChart::Text*> axis;
    for (const LoopChart::Text& text : chart.texts)
    {
        // Labels of the RPM axis sit at row 15, which separates them from the chart's other texts.
        if (text.y == 15)
            axis.push_back(&text);
    }
    ASSERT_FALSE(axis.empty());
    for (size_t i = 1; i < axis.size(); ++i)
        EXPECT_GE(axis[i]->x, axis[i - 1]->x + 30) << axis[i - 1]->text << " runs into " << axis[i]->text;
    EXPECT_TRUE(hasText(chart, "800"));
    EXPECT_TRUE(hasText(chart, "5000"));
    for (const char* mark : {"1000", "1500", "2000", "2500", "3000", "3500", "4000", "4500"})
        EXPECT_TRUE(hasText(chart, mark)) << mark;
    EXPECT_FALSE(hasText(chart, "2100")) << "too close to 2000";
    EXPECT_LE(axis.back()->x + 30, 1000) << "the top end's label stays inside the chart";
    // Every tick stays.
    const auto ticks = std::count_if(chart.lines.begin(), chart.lines.end(), [](const LoopChart::Line& l) {
        return l.width == 1 && l.y1 == 1 && (l.y2 == 8 || l.y2 == 15);
    });
    // The multiples of 100 run from 900 to 4900, which makes 41, and the 500s from 1000 to 4500
    // make 8. A 500 mark counts twice because it has both a short and a long tick.
    EXPECT_EQ(ticks, 41 + 1 + 8) << "41 multiples of 100 inside, the top end, 8 long ticks at the 500s";
}

TEST(LoopChartTest, TheTicksOfAHugeRangeAreBoundedByThePixels)
{
    const int width = 800;
    // A tick every 100 RPM would mean 250000 of them over 800 pixels, about 312 on each pixel, so
    // the work must be limited by the width and not by the range.
    const LoopChart chart = makeLoopChart({loop(0, 2000), loop(1800, 25000000)}, width, 300);
    const auto ticks = std::count_if(chart.lines.begin(), chart.lines.end(),
                                     [](const LoopChart::Line& l) { return l.width == 1 && l.y1 == 1; });
    EXPECT_LE(ticks, 2 * width + 2) << "at most a long and a short tick per pixel";
    EXPECT_GT(ticks, 10);
    EXPECT_TRUE(hasText(chart, "25000000")) << "the top of the range";
    EXPECT_LT(chart.lines.size(), 5u * width);
}

TEST(LoopChartTest, LoopsWithoutAFiniteRangeDrawNothing)
{
    const float nan = std::nanf("");
    const float infinity = std::numeric_limits<float>::infinity();
    EXPECT_TRUE(makeLoopChart({loop(nan, 2000), loop(1800, infinity)}, 800, 300).lines.empty());
    EXPECT_TRUE(makeLoopChart({loop(1000, infinity)}, 800, 300).lines.empty());
    // This bound is a finite float, so a check for NaN and infinity alone would let it through.
    EXPECT_TRUE(makeLoopChart({loop(-1e30f, 2000)}, 800, 300).lines.empty());
}
