/*
 * Checks gainToSliderDb, which turns a linear gain into a whole dB position on a slider from -60
 * to 12. One test walks a table of awkward gains through both rounding modes, the other takes each
 * whole dB through a float gain and back.
 */
#include "sonovar/panels/GainSlider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(GainSliderTest, ShowsTheLevelOfAGainInsideTheSliderRange)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Truncation drops the fraction towards zero, but a level a hair away from a whole dB counts
    // as that dB: 7.9999995 gives 8, while -6.94 still gives -6.
    const struct
    {
        float gain;
        DbRounding rounding;
        int expected;
    } cases[] = {
        {1.0f, DbRounding::Truncate, 0},
        {0.5f, DbRounding::Truncate, -6},     // -6.02
        {0.5f, DbRounding::Nearest, -6},
        {0.45f, DbRounding::Truncate, -6},    // -6.94
        {0.45f, DbRounding::Nearest, -7},
        {2.0f, DbRounding::Truncate, 6},      // 6.02
        {std::pow(10.0f, 0.4f), DbRounding::Truncate, 8},   // 7.9999995 in float
        {std::pow(10.0f, -0.2f), DbRounding::Truncate, -4}, // -3.9999998
        {0.9999f, DbRounding::Truncate, 0},                 // -0.0009: snapped
        {0.998f, DbRounding::Truncate, 0},                  // -0.017: truncated
        {0.998f, DbRounding::Nearest, 0},
        {1e-6f, DbRounding::Truncate, -60},   // -120 held at the minimum
        {100.0f, DbRounding::Nearest, 12},    // 40 held at the maximum
        {0.0f, DbRounding::Truncate, -60},
        {-1.0f, DbRounding::Nearest, -60},
        {nan, DbRounding::Truncate, -60},
        {inf, DbRounding::Truncate, 12},
        {std::numeric_limits<float>::denorm_min(), DbRounding::Truncate, -60},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gainToSliderDb(c.gain, -60, 12, c.rounding), c.expected) << "gain " << c.gain;
}

TEST(GainSliderTest, EveryWholeDbSurvivesTheRoundTripThroughAFloatGain)
{
    // At -4 the float gain reads back as about -3.9999998 dB; bare truncation would show -3.
    for (int db = -60; db <= 12; ++db)
        EXPECT_EQ(gainToSliderDb(std::pow(10.0f, static_cast<float>(db) * 0.05f), -60, 12), db);
}
