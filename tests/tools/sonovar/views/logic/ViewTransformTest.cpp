/*
 * Pins down the arithmetic between pixels, samples and frequency bins. A ViewTransform holds zoom
 * and pan for both axes; the free functions and SpectrumPointMapping apply them, and a
 * FrequencyAxis built from FFT size, offset and range can set the vertical part. The tests cover
 * both directions of the mapping, the clamping at the ends, views without size or samples, and
 * zooms so deep that a pixel no longer fits an int.
 */
#include "sonovar/views/logic/FrequencyAxis.h"
#include "sonovar/views/logic/SpectrumPointMapping.h"
#include "sonovar/views/logic/ViewTransform.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// In each row x and sample name the same place, so one row checks both directions.
struct PixelCase
{
    double zoomX;
    int panX;
    int width;
    int sampleCount;
    double x;
    double sample;
};
}

TEST(ViewTransformTest, MapsPixelsAndSamplesBothWays)
{
    // The sample is (x * zoomX + panX) / width * sampleCount: x 1000 at zoom 0.5 and pan 500 gives
    // (500 + 500) / 1000, the end of the ramp. Pan therefore counts unzoomed pixels, and a smaller
    // zoom magnifies.
    const PixelCase cases[] = {
        {1.0, 0, 1000, 441000, 0.0, 0.0},          // the whole ramp: left edge is its start
        {1.0, 0, 1000, 441000, 500.0, 220500.0},   // and the middle its middle
        {0.5, 0, 1000, 441000, 1000.0, 220500.0},  // zoomed in twice: the right edge shows the middle
        {0.5, 500, 1000, 441000, 0.0, 220500.0},   // panned half a view: the left edge shows the middle
        {0.5, 500, 1000, 441000, 1000.0, 441000.0},
    };
    for (const PixelCase& c : cases)
    {
        ViewTransform transform;
        transform.zoomX = c.zoomX;
        transform.panX = c.panX;
        EXPECT_DOUBLE_EQ(sampleAtPixel(c.x, c.width, c.sampleCount, transform), c.sample)
            << "zoom " << c.zoomX << " pan " << c.panX << " x " << c.x;
        EXPECT_DOUBLE_EQ(pixelOfSample(c.sample, c.width, c.sampleCount, transform), c.x)
            << "zoom " << c.zoomX << " pan " << c.panX << " sample " << c.sample;
    }
}

TEST(ViewTransformTest, NoSamplesPutsEveryPixelOffTheView)
{
    ViewTransform transform;
    // With no samples there is nothing to divide by, and -1 is a column left of the view.
    EXPECT_EQ(pixelOfSample(0.0, 1000, 0, transform), -1.0);
    EXPECT_EQ(pixelOfSample(1234.0, 1000, 0, transform), -1.0);
    SpectrumPointMapping mapping;
    mapping.viewWidth = 1000;
    EXPECT_EQ(mapping.pixelX(10.0), -1.0);
}

TEST(ViewTransformTest, AViewWithoutWidthMapsToTheRampStart)
{
    ViewTransform transform;
    EXPECT_EQ(sampleAtPixel(300.0, 0, 441000, transform), 0.0);
    SpectrumPointMapping mapping;
    mapping.sampleCount = 441000;
    mapping.hzPerBin = 44100.0f / 16384.0f;
    // A view may be asked before it has a size. A division by zero here would spread infinity or
    // NaN into positions and keys.
    EXPECT_TRUE(std::isfinite(mapping.sampleAt(300.0)));
    EXPECT_TRUE(std::isfinite(mapping.binAt(20.0)));
}

TEST(ViewTransformTest, ResetRestoresTheWholeRampAndFrequencyAxis)
{
    ViewTransform transform;
    transform.zoomX = 0.3;
    transform.zoomY = 2.0;
    transform.panX = 40;
    transform.panY = -7;
    transform.reset();
    EXPECT_EQ(transform.zoomX, 1.0);
    EXPECT_EQ(transform.zoomY, 1.0);
    EXPECT_EQ(transform.panX, 0);
    EXPECT_EQ(transform.panY, 0);
}

TEST(SpectrumPointMappingTest, PointsAndPixelsRoundTripWithinTheView)
{
    SpectrumPointMapping mapping;
    mapping.viewWidth = 800;
    mapping.viewHeight = 400;
    mapping.sampleCount = 441000;
    mapping.zoomX = 0.5f;
    mapping.panX = 100.0f;
    mapping.zoomY = 0.8f;
    mapping.panY = 20.0f;
    mapping.hzPerBin = 44100.0f / 16384.0f;
    mapping.binCount = 185.0f;
    // Both pixels lie where no clamp applies: x 321 gives (160.5 + 100) / 800 of the ramp, about
    // sample 143601. A clamped value would not map back to its pixel.
    const double sample = mapping.sampleAt(321.0);
    const double bin = mapping.binAt(123.0);
    EXPECT_NEAR(mapping.pixelX(sample), 321.0, 1e-6);
    EXPECT_NEAR(mapping.pixelY(bin), 123.0, 1e-6);
    // Clamped: never past the last column whose FFT fits, never outside the bins.
    EXPECT_EQ(mapping.sampleAt(-500.0), 0.0);
    // The limit is 432807, where 8192 is half the FFT size of 16384.
    EXPECT_DOUBLE_EQ(mapping.sampleAt(1e6), 441000 - 1 - 8192.0);
    EXPECT_EQ(mapping.binAt(10000.0), 0.0);
    EXPECT_EQ(mapping.binAt(-10000.0), 184.0);
}

TEST(FrequencyAxisTest, DefaultsSpan185BinsUpTo496Hz)
{
    ViewTransform transform;
    const FrequencyAxis axis = makeFrequencyAxis(16384, 0, 500);
    EXPECT_DOUBLE_EQ(axis.hzPerBin, 2.691650390625);
    EXPECT_NEAR(axis.spanBins, 185.76, 0.005);
    // 500 Hz / 2.69165 is 185.76 bins, and the count keeps the whole ones.
    EXPECT_EQ(axis.binCount, 185);
    const float bottom = applyFrequencyAxis(axis, 500, 0, false, transform);
    EXPECT_EQ(bottom, 0.0f);
    const float top = topRowFrequency(axis, 500, bottom, transform);
    EXPECT_NEAR(top, 184 * 2.691650390625, 1e-3) << "the top row is the last bin, 184";
    EXPECT_EQ(std::ceil(top), 496.0f);
}

TEST(FrequencyAxisTest, AnOffsetOf100HzStartsTheViewAtBin37AndEndsAt595Hz)
{
    ViewTransform transform;
    const FrequencyAxis axis = makeFrequencyAxis(16384, 100, 500);
    // The range starts at the offset, so the axis reaches 600 Hz: 222.91 bins, cut to 222.
    EXPECT_EQ(axis.binCount, 222);
    const float bottom = applyFrequencyAxis(axis, 300, 100, true, transform);
    // 100 Hz is bin 37.15, cut to 37, and 37 / 222 of 300 rows is a pan of 50. The top row is then
    // bin 221, the last of 222, at 594.85 Hz.
    EXPECT_EQ(transform.panY, 50);
    EXPECT_FLOAT_EQ(bottom, 37.0f);
    EXPECT_NEAR(bottom * axis.hzPerBin, 99.6, 0.05);
    EXPECT_NEAR(transform.zoomY, (axis.spanBins - 37.0) / 222.0, 1e-6);
    const float top = topRowFrequency(axis, 300, bottom, transform);
    EXPECT_NEAR(top, 594.85, 0.01);
    EXPECT_EQ(std::ceil(top), 595.0f);
}

TEST(FrequencyAxisTest, WithoutRecomputeTheGesturesTransformStays)
{
    ViewTransform transform;
    transform.panY = 12;
    transform.zoomY = 0.5;
    const FrequencyAxis axis = makeFrequencyAxis(16384, 100, 500);
    // Passing false keeps the pan and zoom the user has set, where the offset of 100 Hz would
    // otherwise give a pan of 50.
    applyFrequencyAxis(axis, 300, 100, false, transform);
    EXPECT_EQ(transform.panY, 12);
    EXPECT_EQ(transform.zoomY, 0.5);
}

TEST(FrequencyAxisTest, BinCountIsAtLeastOneAndAtMostHalfTheFft)
{
    EXPECT_EQ(makeFrequencyAxis(16384, 0, 1).binCount, 1) << "under two bins gives one";
    // A bin is 43.07 Hz here, so 40000 Hz would need 928 bins, but an FFT of 1024 gives 512.
    EXPECT_EQ(makeFrequencyAxis(1024, 0, 40000).binCount, 512);
}

TEST(ViewTransformTest, PixelsOfADeepZoomStayDrawableInts)
{
    ViewTransform transform;
    transform.zoomX = 1e-9;  // some 220 wheel notches in
    const double far = pixelOfSample(441000.0, 1000, 441000, transform);
    EXPECT_GT(far, 1e11);
    // The pixel is about 1e12, far beyond an int, and converting such a double is undefined
    // behaviour. The limit of a million keeps the sign, so a line still leaves the view on the
    // correct side.
    EXPECT_EQ(truncatedPixel(far), 1000000);
    EXPECT_EQ(roundedPixel(-far), -1000000);
    EXPECT_EQ(truncatedPixel(12.9), 12);
    EXPECT_EQ(roundedPixel(12.5), 13);
    EXPECT_EQ(truncatedPixel(std::nan("")), -1);
}
