#include "sonovar/views/logic/GrainPlot.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
const std::vector<bool> kAllVisible(12, true);

std::vector<float> rising(size_t count)
{
    std::vector<float> magnitudes(count);
    for (size_t i = 0; i < count; ++i)
        magnitudes[i] = static_cast<float>(i);
    return magnitudes;
}
}

TEST(GrainPlotTest, AGrainOf882SamplesPlots11PointsUpTo500Hz)
{
    // 441 magnitudes: a bin step of 44100 / 882 = 50 Hz.
    const GrainPlot plot = makeGrainPlot(rising(441), 500, {}, kAllVisible, 600, 200);
    ASSERT_EQ(plot.curve.size(), 11u);
    EXPECT_FALSE(plot.noBinInRange);
    // 0 Hz at the left edge with the smallest magnitude at the bottom, 500 Hz
    // at the right edge with the largest on top.
    EXPECT_DOUBLE_EQ(plot.curve.front().x, 0.0);
    EXPECT_DOUBLE_EQ(plot.curve.front().y, 200.0);
    EXPECT_DOUBLE_EQ(plot.curve.back().x, 600.0);
    EXPECT_DOUBLE_EQ(plot.curve.back().y, 0.0);
    // The axis is logarithmic: 50 Hz lies at 10 log10 50 of 10 log10 500.
    EXPECT_NEAR(plot.curve[1].x, 600.0 * 16.9897 / 26.9897, 0.01);
}

TEST(GrainPlotTest, HarmonicsUpToTheMaximumAreMarkedAndNumbered)
{
    const std::vector<float> harmonics = grainHarmonics(3000.0f);
    ASSERT_EQ(harmonics.size(), 10u);
    for (int k = 1; k <= 10; ++k)
        EXPECT_FLOAT_EQ(harmonics[k - 1], 25.0f * k);

    const GrainPlot upTo500 = makeGrainPlot(rising(441), 500, harmonics, kAllVisible, 600, 200);
    EXPECT_EQ(upTo500.harmonics.size(), 10u);
    const GrainPlot upTo200 = makeGrainPlot(rising(441), 200, harmonics, kAllVisible, 600, 200);
    ASSERT_EQ(upTo200.harmonics.size(), 8u);
    for (int j = 0; j < 8; ++j)
        EXPECT_EQ(upTo200.harmonics[j].number, j + 1);
    // The last harmonic (200 Hz) is the right edge; its place grows with the log of the frequency.
    EXPECT_DOUBLE_EQ(upTo200.harmonics.back().x, 600.0);
    EXPECT_LT(upTo200.harmonics[0].x, upTo200.harmonics[1].x);
}

TEST(GrainPlotTest, OnlyVisibleHarmonicsAreMarked)
{
    std::vector<bool> visible(12, false);
    visible[0] = true;
    visible[2] = true;
    const GrainPlot plot = makeGrainPlot(rising(441), 500, grainHarmonics(3000.0f), visible, 600, 200);
    ASSERT_EQ(plot.harmonics.size(), 2u);
    EXPECT_EQ(plot.harmonics[0].number, 1);
    EXPECT_EQ(plot.harmonics[1].number, 3);
}

TEST(GrainPlotTest, ASilentGrainDrawsAtMidHeight)
{
    const GrainPlot plot = makeGrainPlot(std::vector<float>(441, 0.0f), 500, {}, kAllVisible, 600, 200);
    ASSERT_EQ(plot.curve.size(), 11u);
    for (const WavePoint& point : plot.curve)
        EXPECT_DOUBLE_EQ(point.y, 100.0);
}

TEST(GrainPlotTest, NothingToPlotWithoutMagnitudesOrBinsInRange)
{
    const GrainPlot empty = makeGrainPlot({}, 500, grainHarmonics(3000.0f), kAllVisible, 600, 200);
    EXPECT_TRUE(empty.curve.empty());
    EXPECT_TRUE(empty.harmonics.empty());
    EXPECT_FALSE(empty.noBinInRange);

    const GrainPlot below = makeGrainPlot(rising(441), -1, {}, kAllVisible, 600, 200);
    EXPECT_TRUE(below.curve.empty());
    EXPECT_TRUE(below.noBinInRange);
}
