#include "sonovar/panels/logic/LoopEstimate.h"

#include "support/CapturedLog.h"
#include "synthesis/FFTUtil.h"
#include "synthesis/LoopData.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LoopEstimateTest, TakesTheFirstHarmonicOrderWithinFiftyRpmOfTheRoot)
{
    const struct
    {
        float peak;
        float root;
        int order;
        const char* text;
    } cases[] = {
        // 100 Hz as the 8th harmonic of 12.5 Hz, which is 1500 RPM.
        {100.0f, 1500.0f, 8, "12.50/1500"},
        // 12 Hz (1440 RPM) is 60 away; order 8 comes first within 50 (1500).
        {100.0f, 1460.0f, 8, "12.50/1500"},
        // Orders 9 (1333) and 10 (1200): 1290 is 43 from 9's, so 9.
        {100.0f, 1290.0f, 9, "11.11/1333"},
        // Nothing within 50: the closest order, 14 (857 RPM, 157 away).
        {100.0f, 700.0f, 14, "7.14/857"},
        // Far above order 5 (2400): the closest is 5.
        {100.0f, 9000.0f, 5, "20.00/2400"},
        // 1850 is exactly 50 from order 6's 1800: not within, but the closest.
        {90.0f, 1850.0f, 6, "15.00/1800"},
    };
    for (const auto& c : cases)
    {
        const HarmonicChoice choice = chooseHarmonicOrder(c.peak, c.root);
        EXPECT_EQ(choice.order, c.order) << c.peak << " Hz, root " << c.root;
        EXPECT_EQ(formatEstimate(choice.f0, choice.rpm), c.text) << c.peak << " Hz, root " << c.root;
    }
}

TEST(LoopEstimateTest, TiesBetweenOrdersGoToTheLowerOne)
{
    // 120 Hz: order 5 gives 2880 RPM, order 6 2400; 2640 lies 240 from both.
    EXPECT_EQ(chooseHarmonicOrder(120.0f, 2640.0f).order, 5);
}

TEST(LoopEstimateTest, TransformSizeIsTheNextPowerOfTwo)
{
    const struct
    {
        int count;
        int size;
    } cases[] = {{0, 0}, {1, 1}, {3, 4}, {4, 4}, {44100, 65536}, {65536, 65536}, {524287, 524288}};
    for (const auto& c : cases)
        EXPECT_EQ(loopFftSize(c.count), c.size) << c.count;
}

TEST(LoopEstimateTest, ThePeakIsTheStrongestBinOfTheZeroPaddedLoop)
{
    // 0.6 s of 262.5 Hz: 26460 samples padded to 32768, bin spacing 1.35 Hz.
    std::vector<float> samples(26460);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2.0 * M_PI * 262.5 * static_cast<double>(i) / 44100.0));
    FFTUtil fft;
    std::vector<float> magnitudes;
    const float peak = loopPeakFrequency(fft, samples, magnitudes);
    const float binWidth = 44100.0f / 32768.0f;
    EXPECT_EQ(magnitudes.size(), 16384u);
    EXPECT_NEAR(peak, 262.5f, binWidth / 2.0f);
    EXPECT_FLOAT_EQ(peak / binWidth, std::round(peak / binWidth)) << "a bin's own frequency";
}

TEST(LoopEstimateTest, PcmLoopsAreReadFromMemoryAtOneOver32768)
{
    LoopData loop;
    loop.format = 0;
    loop.numSamples = 3;
    loop.pcmData.reset(new int16_t[3]{-32768, 16384, 32767});
    std::vector<float> samples;
    ASSERT_TRUE(loopSamplesForEstimate(loop, samples));
    EXPECT_EQ(samples, (std::vector<float>{-1.0f, 0.5f, 32767.0f / 32768.0f}));

    LoopData empty;
    EXPECT_FALSE(loopSamplesForEstimate(empty, samples)) << "no PCM data";
    LoopData ogg;
    ogg.format = 1;
    ogg.name = "/nonexistent/loop.ogg";
    EXPECT_FALSE(loopSamplesForEstimate(ogg, samples)) << "an Ogg loop that cannot be read again";
}

TEST(LoopEstimateTest, EachLoopWithARowGetsItsTextOrKeepsItsOwn)
{
    // 0.5 s of 100 Hz: 22050 samples padded to 32768; the peak bin 74 is
    // 99.59 Hz, whose 8th part is 1493 RPM.
    const auto sine = [](uint32_t count) {
        LoopData loop;
        loop.numSamples = count;
        loop.pcmData.reset(new int16_t[count]);
        for (uint32_t i = 0; i < count; ++i)
            loop.pcmData[i] = static_cast<int16_t>(std::lround(16000.0 * std::sin(2.0 * M_PI * 100.0 * i / 44100.0)));
        return loop;
    };
    std::vector<LoopData> loops;
    loops.push_back(sine(22050));
    loops.back().rpmRoot = 1500.0f;
    loops.back().rpmMin = 1400.0f;
    loops.back().rpmMax = 1600.0f;
    loops.push_back(sine(22050));
    loops.back().rpmRoot = 1500.0f;
    loops.back().rpmMin = 1500.0f;  // 1493 lies outside
    loops.back().rpmMax = 1600.0f;
    loops.push_back(sine(0));  // no samples
    loops.back().rpmMax = 1600.0f;
    loops.push_back(sine(22050));
    loops.back().rpmRoot = 1500.0f;
    loops.back().rpmMax = 1600.0f;

    FFTUtil fft;
    CapturedLog log;
    EXPECT_EQ(estimateLoopFundamentals(fft, loops, 3), (std::vector<std::string>{"12.45/1493", "", ""}))
        << "the fourth loop has no row";
    EXPECT_EQ(log.logged, "FFTUtil::findFundamentalFrequencySteadySound: Empty input\n");
}
