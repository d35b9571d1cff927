/*
 * Checks how a wave becomes drawable: long input is resampled to 20000 values, samples are turned
 * into points that fill the view, and the segments between them are split into an orange part and
 * a yellow fade at the end.
 */
#include "sonovar/views/logic/ViewTransform.h"
#include "sonovar/views/logic/WaveShape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace
{
// Each value equals its index, so a resampled value tells directly which position it was read
// from.
std::vector<float> ramp(size_t count)
{
    std::vector<float> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<float>(i);
    return samples;
}
}

TEST(ReduceForDrawingTest, KeepsUpTo20000SamplesAsTheyAre)
{
    for (size_t count : {0u, 1u, 2u, 19999u, 20000u})
        EXPECT_EQ(reduceForDrawing(ramp(count)), ramp(count)) << count << " samples";
}

TEST(ReduceForDrawingTest, ResamplesLongerInputToExactly20000EndingOnTheLastSample)
{
    for (size_t count : {20001u, 44100u, 441000u, 524287u})
    {
        const std::vector<float> samples = ramp(count);
        const std::vector<float> reduced = reduceForDrawing(samples);
        // Outputs are count / 19999 apart: for 44100 samples, output 10000 reads near position
        // 22051.1. The same step would put the last output one past the end, yet it must be the
        // last sample.
        ASSERT_EQ(reduced.size(), 20000u) << count;
        EXPECT_EQ(reduced.front(), samples.front()) << count;
        EXPECT_EQ(reduced.back(), samples.back()) << count;
        // A straight line stays a straight line under linear interpolation.
        EXPECT_NEAR(reduced[10000], 10000.0 * count / 19999.0, count * 1e-6) << count;
    }
}

TEST(WaveSegmentsTest, TheLastFadeSamplesAreYellow)
{
    struct Case
    {
        int count;
        int fade;
        int orange;
        int yellow;
    };
    // There is one segment fewer than samples: 1000 samples make 999, and a fade of 30 leaves 969
    // orange. A single sample makes none.
    const Case cases[] = {
        {1000, 30, 969, 30},
        {1000, 0, 999, 0},     // the centre view: all orange
        {1000, 999, 0, 999},
        {1000, 5000, 0, 999},  // fade longer than the grain: all yellow
        {2, 1, 0, 1},
        {1, 30, 0, 0},
    };
    for (const Case& c : cases)
    {
        const int orange = orangeSegmentCount(c.count, c.fade);
        EXPECT_EQ(orange, c.orange) << c.count << " samples, fade " << c.fade;
        EXPECT_EQ(std::max(c.count - 1, 0) - orange, c.yellow) << c.count << " samples, fade " << c.fade;
    }
}

TEST(WavePointsTest, SpanTheViewWithTheLargestValueOnTop)
{
    const std::vector<float> samples = {-1.0f, 0.0f, 1.0f, 0.5f};
    // Columns are width / count apart, so the last point is at 300 and not 400. Rows are scaled
    // between the extremes: 0.5 lies a quarter of the way down from 1 to -1, at 25.
    const std::vector<WavePoint> points = wavePoints(samples, 400, 100, nullptr);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_DOUBLE_EQ(points[0].x, 0.0);
    EXPECT_DOUBLE_EQ(points[1].x, 100.0);
    EXPECT_DOUBLE_EQ(points[3].x, 300.0);
    EXPECT_DOUBLE_EQ(points[0].y, 100.0);
    EXPECT_DOUBLE_EQ(points[1].y, 50.0);
    EXPECT_DOUBLE_EQ(points[2].y, 0.0);
    EXPECT_DOUBLE_EQ(points[3].y, 25.0);
}

TEST(WavePointsTest, FollowTheSharedTimeZoomAndPanInTheCentreView)
{
    ViewTransform transform;
    transform.zoomX = 0.5;
    transform.panX = 100;
    const std::vector<WavePoint> points = wavePoints({0.0f, 1.0f, 2.0f, 3.0f}, 400, 100, &transform);
    // Sample 0 lands at (0 - 100) / 0.5 = -200. Points outside the view are kept, so the line
    // enters from the edge at the correct slope.
    EXPECT_DOUBLE_EQ(points[0].x, -200.0);
    EXPECT_DOUBLE_EQ(points[3].x, 400.0);
}

TEST(WavePointsTest, AFlatWaveLiesAtMidHeight)
{
    // Smallest and largest values are equal, so scaling by their difference would divide by zero;
    // half of 80 is used instead.
    for (const WavePoint& point : wavePoints({0.25f, 0.25f, 0.25f}, 300, 80, nullptr))
        EXPECT_DOUBLE_EQ(point.y, 40.0);
}
