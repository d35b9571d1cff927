/*
 * Runs test signals through instances of a resonant filter and checks the gain, wet mix,
 * stability, parameter fades and argument checks that result. Most tests build an instance through
 * one helper, feed it sample blocks in place and inspect the same buffer afterwards. The gain
 * tests use a sine of amplitude 1, so the peak of the settled output is the gain itself; the
 * stability and dry tests use repeatable noise instead. The instance carries its state from block
 * to block, so blocks have to be passed in signal order.
 */
#include "audio/core/BiquadResonantFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using SoLoud::BiquadResonantFilter;
using SoLoud::FilterInstance;

namespace
{
constexpr double kPi = 3.14159265358979323846;

// The returned instance outlives the local filter that created it, so the caller owns the instance
// alone.
std::unique_ptr<FilterInstance> makeFilter(int type, float rate, float frequency, float resonance)
{
    BiquadResonantFilter filter;
    EXPECT_EQ(SoLoud::SO_NO_ERROR, filter.setParams(rate, frequency, resonance));
    // Set after setParams, because a successful setParams puts the type back to LOWPASS; the other
    // way round, each case would test a low-pass.
    filter.mFilterType = type;
    return std::unique_ptr<FilterInstance>(filter.createInstance());
}

// Steady-state gain of the filter for a sine: peak of the second half of 1 s of output.
float sineGain(FilterInstance& filter, float rate, double frequency)
{
    std::vector<float> block(static_cast<size_t>(rate));
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(std::sin(2.0 * kPi * frequency * static_cast<double>(i) / rate));
    // 44100 samples make 86 blocks of 512 and a last one of 68, hence the minimum.
    for (size_t offset = 0; offset < block.size(); offset += 512)
        filter.filter(block.data() + offset, static_cast<unsigned int>(std::min<size_t>(512, block.size() - offset)), 1,
                      rate, 0.0);
    float peak = 0.0f;
    // The first half second is left out so that the filter's start-up transient can't raise the
    // peak.
    for (size_t i = block.size() / 2; i < block.size(); ++i)
        peak = std::max(peak, std::fabs(block[i]));
    return peak;
}

// The fixed seed gives the same sequence on each run, so a failure can be repeated.
std::vector<float> noise(size_t count)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> out(count);
    for (float& v : out)
        v = uniform(random);
    return out;
}
}

TEST(BiquadResonantFilterTest, Responses)
{
    struct Case
    {
        int type;
        double frequency;
        float gain;
        float tolerance;
    };
    // 1000 Hz, resonance 2, at 44100 Hz: the resonance peak is 2 for low- and high-pass
    // and 1 for band-pass.
    const Case cases[] = {
        {BiquadResonantFilter::LOWPASS, 100.0, 1.01f, 0.02f},
        {BiquadResonantFilter::LOWPASS, 1000.0, 2.0f, 0.03f},
        {BiquadResonantFilter::LOWPASS, 10000.0, 0.0f, 0.02f},
        {BiquadResonantFilter::HIGHPASS, 100.0, 0.0f, 0.02f},
        {BiquadResonantFilter::HIGHPASS, 1000.0, 2.0f, 0.03f},
        {BiquadResonantFilter::HIGHPASS, 10000.0, 1.0f, 0.05f},
        {BiquadResonantFilter::BANDPASS, 100.0, 0.0f, 0.06f},
        {BiquadResonantFilter::BANDPASS, 1000.0, 1.0f, 0.03f},
        {BiquadResonantFilter::NONE, 10000.0, 1.0f, 1e-4f},
    };
    for (const Case& c : cases)
    {
        // A new instance per case keeps the ringing of the previous sine out of the next
        // measurement.
        auto filter = makeFilter(c.type, 44100.0f, 1000.0f, 2.0f);
        EXPECT_NEAR(c.gain, sineGain(*filter, 44100.0f, c.frequency), c.tolerance)
            << "type " << c.type << " at " << c.frequency << " Hz";
    }
}

TEST(BiquadResonantFilterTest, WetMixesTheFilteredSignalIn)
{
    auto filter = makeFilter(BiquadResonantFilter::LOWPASS, 44100.0f, 1000.0f, 2.0f);
    filter->setFilterParameter(BiquadResonantFilter::WET, 0.5f);
    // Half the 10 kHz sine gets through the low-pass untouched.
    EXPECT_NEAR(0.5f, sineGain(*filter, 44100.0f, 10000.0), 0.02f);
}

TEST(BiquadResonantFilterTest, FrequencyAboveHalfTheRateStaysStable)
{
    // A 5000 Hz low-pass set up for an 8000 Hz output.
    auto filter = makeFilter(BiquadResonantFilter::LOWPASS, 8000.0f, 5000.0f, 2.0f);
    std::vector<float> signal = noise(512 * 160);
    for (size_t offset = 0; offset < signal.size(); offset += 512)
        filter->filter(signal.data() + offset, 512, 1, 44100.0f, 0.0);
    float peak = 0.0f;
    for (float v : signal)
    {
        // Checked sample by sample because the peak can't show a NaN: std::max(peak, NaN) compares
        // false and returns peak.
        ASSERT_TRUE(std::isfinite(v));
        peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 10.0f);
}

TEST(BiquadResonantFilterTest, DryFilterLeavesTheSignalExactly)
{
    auto filter = makeFilter(BiquadResonantFilter::LOWPASS, 8000.0f, 5000.0f, 2.0f);
    filter->setFilterParameter(BiquadResonantFilter::WET, 0.0f);
    const std::vector<float> input = noise(512 * 200);
    std::vector<float> signal = input;
    // Two channels of 512 frames take 1024 samples per call, so the 102400 samples make 100 calls.
    for (size_t offset = 0; offset < signal.size(); offset += 2 * 512)
        filter->filter(signal.data() + offset, 512, 2, 44100.0f, 0.0);
    // Compared for equality without a tolerance: with WET at 0 even a rounding difference in one
    // sample fails.
    EXPECT_EQ(input, signal);
}

TEST(BiquadResonantFilterTest, ParametersFadeAndRecomputeTheCoefficients)
{
    auto filter = makeFilter(BiquadResonantFilter::LOWPASS, 44100.0f, 1000.0f, 2.0f);
    const float a0 = static_cast<SoLoud::BiquadResonantFilterInstance*>(filter.get())->mA0;
    filter->fadeFilterParameter(BiquadResonantFilter::FREQUENCY, 4000.0f, 1.0, 0.0);
    std::vector<float> block(512, 0.0f);
    // Time 0.5 is halfway through the one-second fade from 1000 to 4000 Hz that began at time 0:
    // 1000 + 0.5 * 3000 = 2500.
    filter->filter(block.data(), 512, 1, 44100.0f, 0.5);
    EXPECT_FLOAT_EQ(2500.0f, filter->getFilterParameter(BiquadResonantFilter::FREQUENCY));
    EXPECT_GT(static_cast<SoLoud::BiquadResonantFilterInstance*>(filter.get())->mA0, a0);
    // The call to filter has taken up the changed frequency, so no change is left pending.
    EXPECT_EQ(0u, filter->mParamChanged);

    // Ignored: a bad index, a zero time, no change, equal bounds.
    filter->fadeFilterParameter(7, 1.0f, 1.0, 0.0);
    filter->fadeFilterParameter(BiquadResonantFilter::WET, 0.0f, 0.0, 0.0);
    filter->fadeFilterParameter(BiquadResonantFilter::WET, 1.0f, 1.0, 0.0);
    filter->oscillateFilterParameter(BiquadResonantFilter::WET, 0.5f, 0.5f, 1.0, 0.0);
    EXPECT_EQ(0, filter->mParamFader[BiquadResonantFilter::WET].mActive);
    // Reading an index out of range gives 0.
    EXPECT_EQ(0.0f, filter->getFilterParameter(9));

    // Setting a value stops its fader.
    filter->setFilterParameter(BiquadResonantFilter::FREQUENCY, 300.0f);
    EXPECT_EQ(0, filter->mParamFader[BiquadResonantFilter::FREQUENCY].mActive);
    // Time 0.9 still lies inside the old fade, so a fader left running would give 1000 + 0.9 *
    // 3000 = 3700 instead of 300.
    filter->filter(block.data(), 512, 1, 44100.0f, 0.9);
    EXPECT_FLOAT_EQ(300.0f, filter->getFilterParameter(BiquadResonantFilter::FREQUENCY));
}

TEST(BiquadResonantFilterTest, RefusesNonPositiveParameters)
{
    BiquadResonantFilter filter;
    // Differs from the type a successful setParams selects, so the checks below can tell a refused
    // call from an accepted one.
    filter.mFilterType = BiquadResonantFilter::HIGHPASS;
    EXPECT_EQ(SoLoud::INVALID_PARAMETER, filter.setParams(0.0f, 1000.0f, 2.0f));
    EXPECT_EQ(SoLoud::INVALID_PARAMETER, filter.setParams(44100.0f, -1.0f, 2.0f));
    EXPECT_EQ(SoLoud::INVALID_PARAMETER, filter.setParams(44100.0f, 1000.0f, 0.0f));
    // Three refused calls, with one bad argument apiece, have left the type alone.
    EXPECT_EQ(BiquadResonantFilter::HIGHPASS, filter.mFilterType);
    EXPECT_EQ(SoLoud::SO_NO_ERROR, filter.setParams(48000.0f, 5000.0f, 1.0f));
    EXPECT_EQ(BiquadResonantFilter::LOWPASS, filter.mFilterType);
}
