#include "sonovar/views/logic/Palette.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(InterpolateColourTest, EndsAreBackgroundAndYellow)
{
    EXPECT_EQ(interpolateColour(0.0f), Palette::kBackground);
    EXPECT_EQ(interpolateColour(-3.0f), Palette::kBackground);
    EXPECT_EQ(interpolateColour(std::numeric_limits<float>::quiet_NaN()), Palette::kBackground);
    EXPECT_EQ(interpolateColour(1.0f), Palette::kYellow);
    EXPECT_EQ(interpolateColour(42.0f), Palette::kYellow);
}

TEST(InterpolateColourTest, RunsFromDarkBlueJustAboveZeroToOrangeJustBelowOne)
{
    // Truncation leaves a channel one below the control point at most.
    const Rgb low = interpolateColour(1e-6f);
    EXPECT_NEAR(low.r, Palette::kDarkBlue.r, 1);
    EXPECT_NEAR(low.g, Palette::kDarkBlue.g, 1);
    EXPECT_NEAR(low.b, Palette::kDarkBlue.b, 1);
    const Rgb high = interpolateColour(std::nextafter(1.0f, 0.0f));
    EXPECT_NEAR(high.r, Palette::kOrange.r, 1);
    EXPECT_NEAR(high.g, Palette::kOrange.g, 1);
    EXPECT_NEAR(high.b, Palette::kOrange.b, 1);
}

TEST(InterpolateColourTest, EveryChannelStaysInsideTheByteAndFollowsTheSpline)
{
    // Between the ends the spline never leaves 0..255, so no channel wraps:
    // a wrapped channel would jump by far more than a step's worth.
    Rgb previous = interpolateColour(1e-6f);
    for (int i = 1; i < 100000; ++i)
    {
        const float t = i / 100000.0f;
        const Rgb colour = interpolateColour(t);
        EXPECT_LE(std::abs(colour.r - previous.r), 1) << "t=" << t;
        EXPECT_LE(std::abs(colour.g - previous.g), 1) << "t=" << t;
        EXPECT_LE(std::abs(colour.b - previous.b), 1) << "t=" << t;
        previous = colour;
    }
    // Half-way along the spline, truncated.
    const Rgb middle = interpolateColour(0.5f);
    EXPECT_EQ(middle.r, 115);
    EXPECT_EQ(middle.g, 54);
    EXPECT_EQ(middle.b, 20);
}
