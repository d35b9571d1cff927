/*
 * These tests pin down how a pixel's x position is turned into the index of the grain shown there.
 * The lookup goes from pixel to column, from column to sample by means of the mapping, and from
 * sample to grain, and the tests feed it hand-made grains and a mapping with round numbers. They
 * cover empty and single-grain lists, the two-column shift, zoom and pan, and a view of zero
 * width.
 */
#include "sonovar/views/logic/GrainLookup.h"
#include "sonovar/views/logic/SpectrumPointMapping.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
GrainData grain(int start, int end, float rpm = 3000.0f)
{
    GrainData g;
    g.wavStartIndex = start;
    g.wavEndIndex = end;
    g.rpm = rpm;
    return g;
}

// 1000 pixels over 100000 samples, FFT 1024: 100 samples a column.
SpectrumPointMapping mapping()
{
    SpectrumPointMapping m;
    m.viewWidth = 1000;
    m.viewHeight = 300;
    m.sampleCount = 100000;
    m.hzPerBin = 44100.0f / 1024.0f;
    m.binCount = 12.0f;
    return m;
}
}

TEST(GrainAtPixelTest, NoGrainsGiveMinusOne)
{
    EXPECT_EQ(grainAtPixel(500.0, {}, mapping()), -1);
}

TEST(GrainAtPixelTest, ASingleGrainIsFoundEverywhere)
{
    const std::vector<GrainData> grains = {grain(40000, 40500)};
    for (double x : {-50.0, 0.0, 100.0, 402.0, 999.0, 5000.0})
        EXPECT_EQ(grainAtPixel(x, grains, mapping()), 0) << "x " << x;
}

TEST(GrainAtPixelTest, TheColumnTwoToTheLeftDecides)
{
    // Grains of 1000 samples (ten columns) back to back from sample 0.
    std::vector<GrainData> grains;
    for (int start = 0; start < 100000; start += 1000)
        grains.push_back(grain(start, start + 999));
    const SpectrumPointMapping m = mapping();
    EXPECT_EQ(grainAtPixel(2.0, grains, m), 0);
    EXPECT_EQ(grainAtPixel(11.0, grains, m), 0) << "column 9 still lies in grain 0";
    // Pixel 12 means column 10, which is sample 1000, the first of grain 1. Pixel 11 gives sample
    // 900, still within 0 to 999.
    EXPECT_EQ(grainAtPixel(12.0, grains, m), 1);
    EXPECT_EQ(grainAtPixel(502.0, grains, m), 50);
    EXPECT_EQ(grainAtPixel(0.0, grains, m), 0) << "columns left of the view start at sample 0";
    // Past the last column whose FFT fits, the sample stays at 100000 - 1 - 512.
    EXPECT_EQ(grainAtPixel(999.0, grains, m), 99);
}

TEST(GrainAtPixelTest, FollowsTheTimeZoomAndPan)
{
    std::vector<GrainData> grains;
    for (int start = 0; start < 100000; start += 1000)
        grains.push_back(grain(start, start + 999));
    SpectrumPointMapping m = mapping();
    m.zoomX = 0.5f;  // 50 samples a column
    m.panX = 200.0f;
    // Column 102 shows (102 * 0.5 + 200) / 1000 * 100000 = 25100.
    EXPECT_EQ(grainAtPixel(104.0, grains, m), 25);
}

TEST(GrainAtPixelTest, AViewWithoutSizeStillAnswers)
{
    const std::vector<GrainData> grains = {grain(0, 99), grain(100, 199)};
    SpectrumPointMapping m = mapping();
    // A zero width leaves nothing to scale a column by, yet the lookup must still return a valid
    // index, here the first grain.
    m.viewWidth = 0;
    EXPECT_EQ(grainAtPixel(50.0, grains, m), 0);
}
