/*
 * These tests compute spectrum images from synthetic tones and compare single pixels with palette
 * colours. A request describes samples, view size and FFT size; compute() turns it into RGB pixels
 * and a frequency axis, and on request also writes that axis to the view transform. Because the
 * expected rows are worked out from the image's own axis, a test has to compute successfully
 * before it asks for a row. The last test checks the reverse path, from a pixel to a sample and
 * bin.
 */
#include "sonovar/views/logic/Palette.h"
#include "sonovar/views/logic/SpectrumImage.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/FFTUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace
{
constexpr double kTwoPi = 6.283185307179586;

// Appends count samples of a sine (amplitude 0.5) at frequency Hz.
void appendTone(std::vector<int16_t>& samples, int count, double frequency)
{
    // The phase starts at 0 on each call, whatever the vector already holds, so consecutive tones
    // are independent of each other.
    for (int i = 0; i < count; ++i)
        samples.push_back(
            static_cast<int16_t>(std::lround(0.5 * 32767.0 * std::sin(kTwoPi * frequency * i / 44100.0))));
}

Rgb pixelAt(const SpectrumImage& image, int x, int y)
{
    // Pixels are stored row by row, three bytes each and without padding. In an image 200 wide, x
    // = 40, y = 10 starts at byte (10 * 200 + 40) * 3 = 6120.
    const uint8_t* p = &image.pixels()[(static_cast<size_t>(y) * image.width() + x) * 3];
    return Rgb{p[0], p[1], p[2]};
}

// The buffer row (top row first) that shows frequency Hz with the default axis.
int rowOf(const SpectrumImage& image, const ViewTransform& transform, double frequency)
{
    // Bin 0 is on the bottom row, hence the count down from height - 1. The pan is left out, so
    // the result holds only while panY is 0.
    const double bin = frequency / image.axis().hzPerBin;
    const double binsPerRow = transform.zoomY / image.height() * image.axis().binCount;
    return image.height() - 1 - static_cast<int>(std::lround(bin / binsPerRow));
}

class SpectrumImageTest : public ::testing::Test
{
protected:
    // The request keeps a bare pointer into samples, so the vector must outlive it and must not
    // grow before compute() has run.
    SpectrumImageRequest request(const std::vector<int16_t>& samples, int width, int height, int fftSize)
    {
        SpectrumImageRequest r;
        r.samples = samples.data();
        r.sampleCount = static_cast<int>(samples.size());
        r.width = width;
        r.height = height;
        r.fftSize = fftSize;
        return r;
    }

    // compute() may write to this as well as read it. Each test gets a fresh fixture, so no zoom
    // or pan carries over.
    ViewTransform transform;
    FFTUtil fft;
    SpectrumImage image;
};
}

TEST_F(SpectrumImageTest, HarmonicRowsAreBrightAndSilenceIsBackground)
{
    // One second of 100 Hz with its third harmonic, then one second of silence.
    std::vector<int16_t> samples;
    for (int i = 0; i < 44100; ++i)
    {
        const double t = i / 44100.0;
        // The two amplitudes add up to at most 0.7 of full scale, so the sum cannot overflow 16
        // bits.
        samples.push_back(static_cast<int16_t>(
            std::lround(32767.0 * (0.4 * std::sin(kTwoPi * 100.0 * t) + 0.3 * std::sin(kTwoPi * 300.0 * t)))));
    }
    samples.resize(88200, 0);
    ASSERT_EQ(image.compute(request(samples, 200, 100, 4096), transform, fft), SpectrumImageResult::Computed);
    ASSERT_EQ(image.width(), 200);
    ASSERT_EQ(image.height(), 100);
    ASSERT_EQ(image.pixels().size(), 200u * 100u * 3u);

    // One column is 88200 / 200 = 441 samples. Column 40 is centred on sample 17640 and column 170
    // on 74970, and 2048 samples to either side stay well clear of the change at 44100.
    const int tone = 40;      // a column inside the tone
    const int silence = 170;  // a column whose window lies in the silence
    EXPECT_EQ(pixelAt(image, tone, rowOf(image, transform, 100.0)), Palette::kYellow);
    EXPECT_EQ(pixelAt(image, tone, rowOf(image, transform, 300.0)), Palette::kYellow);
    EXPECT_NE(pixelAt(image, tone, rowOf(image, transform, 200.0)), Palette::kYellow) << "no second harmonic";
    EXPECT_NE(pixelAt(image, tone, rowOf(image, transform, 450.0)), Palette::kYellow);
    for (int y = 0; y < 100; ++y)
        EXPECT_EQ(pixelAt(image, silence, y), Palette::kBackground) << "row " << y;
}

TEST_F(SpectrumImageTest, AColumnCentredBeforeHalfTheFftUsesTheFirstFftSamples)
{
    // 100 Hz over the first 4096 samples, 400 Hz over the next 4096, then silence.
    std::vector<int16_t> samples;
    appendTone(samples, 4096, 100.0);
    appendTone(samples, 4096, 400.0);
    samples.resize(4 * 4096, 0);
    // 16 columns over 16384 samples: columns 0, 1 and 2 are centred on samples 0,
    // 1024 and 2048, none past half the FFT.
    ASSERT_EQ(image.compute(request(samples, 16, 100, 4096), transform, fft), SpectrumImageResult::Computed);
    for (int column : {0, 1, 2})
    {
        // The shared window is samples 0 to 4095, which hold nothing but the 100 Hz tone, so any
        // 400 Hz here would mean the window had moved.
        EXPECT_EQ(pixelAt(image, column, rowOf(image, transform, 100.0)), Palette::kYellow) << "column " << column;
        EXPECT_NE(pixelAt(image, column, rowOf(image, transform, 400.0)), Palette::kYellow) << "column " << column;
    }
    // Column 8 is centred on 4096 and sees both halves.
    EXPECT_EQ(pixelAt(image, 8, rowOf(image, transform, 400.0)), Palette::kYellow);
}

TEST_F(SpectrumImageTest, TheLastColumnsStopWhereTheirFftStillFits)
{
    // Silence, then 400 Hz in the last 4096 samples only: the last columns all
    // use the last full window and show it.
    std::vector<int16_t> samples(12288, 0);
    appendTone(samples, 4096, 400.0);
    ASSERT_EQ(image.compute(request(samples, 16, 100, 4096), transform, fft), SpectrumImageResult::Computed);
    // Column 15 would be centred on sample 15360, and half an FFT further is 17408, past the 16384
    // samples there are. Its window therefore has to move back.
    EXPECT_EQ(pixelAt(image, 15, rowOf(image, transform, 400.0)), Palette::kYellow);
    EXPECT_EQ(pixelAt(image, 14, rowOf(image, transform, 400.0)), Palette::kYellow);
}

TEST_F(SpectrumImageTest, RecomputingTheAxisWritesTheFrequencyZoomAndPan)
{
    std::vector<int16_t> samples;
    appendTone(samples, 44100, 150.0);
    SpectrumImageRequest r = request(samples, 100, 300, 16384);
    r.frequencyOffset = 100;
    r.recomputeFrequencyAxis = true;
    ASSERT_EQ(image.compute(r, transform, fft), SpectrumImageResult::Computed);
    EXPECT_EQ(transform.panY, 50);
    // A bin is 44100 / 16384 = 2.6917 Hz wide. The 222 bins are numbered from 0, so the highest is
    // bin 221 at 594.85 Hz.
    EXPECT_NEAR(image.maxFrequency(), 594.85, 0.01);
    EXPECT_EQ(image.axis().binCount, 222);
}

TEST_F(SpectrumImageTest, RefusedRequestsChangeNeitherPixelsNorTransform)
{
    std::vector<int16_t> samples;
    appendTone(samples, 20000, 100.0);
    ASSERT_EQ(image.compute(request(samples, 30, 20, 4096), transform, fft), SpectrumImageResult::Computed);
    // The copy comes from a successful compute, so that a refused request has real pixels it could
    // spoil.
    const std::vector<uint8_t> before = image.pixels();

    struct Case
    {
        const char* what;
        int sampleCount;
        int width;
        int height;
        int fftSize;
        SpectrumImageResult result;
    };
    const Case cases[] = {
        {"no width", 20000, 0, 20, 4096, SpectrumImageResult::NoView},
        {"no height", 20000, 30, 0, 4096, SpectrumImageResult::NoView},
        {"no samples", 0, 30, 20, 4096, SpectrumImageResult::NoSamples},
        {"FFT as long as the ramp", 16384, 30, 20, 16384, SpectrumImageResult::FftTooLarge},
        {"FFT longer than the ramp", 20000, 30, 20, 32768, SpectrumImageResult::FftTooLarge},
    };
    for (const Case& c : cases)
    {
        SpectrumImageRequest r = request(samples, c.width, c.height, c.fftSize);
        // This overrides the vector's size, so one buffer of 20000 samples serves every case. With
        // 16384 samples and an equal FFT size, the limit itself is shown to be refused.
        r.sampleCount = c.sampleCount;
        // Asking for a new axis gives a refusal something to get wrong: an accepted request with
        // this offset moves panY, as the test above shows.
        r.frequencyOffset = 100;
        r.recomputeFrequencyAxis = true;
        EXPECT_EQ(image.compute(r, transform, fft), c.result) << c.what;
        EXPECT_EQ(image.pixels(), before) << c.what;
        EXPECT_EQ(image.width(), 30) << c.what;
        EXPECT_EQ(transform.panY, 0) << c.what;
        EXPECT_EQ(transform.zoomY, 1.0) << c.what;
    }
}

TEST(PixelToSpectrumTest, MapsAndClampsToTheImage)
{
    ViewTransform transform;
    SpectrumImageGeometry geometry;
    geometry.viewWidth = 1000;
    geometry.viewHeight = 500;
    geometry.sampleCount = 441000;
    geometry.fftSize = 16384;
    geometry.binCount = 185;

    PointPos middle = pixelToSpectrum(500.0, 250.0, geometry, transform);
    EXPECT_DOUBLE_EQ(middle.sample, 220500.0);
    // The y axis points down while bins count up from the bottom, and y = 250 of 500 is half of
    // the 185 bins either way.
    EXPECT_DOUBLE_EQ(middle.bin, 92.5);
    PointPos left = pixelToSpectrum(-20.0, 500.0, geometry, transform);
    EXPECT_EQ(left.sample, 0.0);
    EXPECT_EQ(left.bin, 0.0);
    PointPos right = pixelToSpectrum(999.0, 0.0, geometry, transform);
    EXPECT_EQ(right.sample, 441000 - 1 - 8192) << "the last column whose FFT fits";
    // The top edge would give bin 185, one past the last index, so it is held at 184.
    EXPECT_EQ(right.bin, 184.0);

    // With no size there is no scale to divide by, and the results must still be finite numbers.
    geometry.viewWidth = 0;
    geometry.viewHeight = 0;
    PointPos none = pixelToSpectrum(10.0, 10.0, geometry, transform);
    EXPECT_TRUE(std::isfinite(none.sample));
    EXPECT_TRUE(std::isfinite(none.bin));
}
