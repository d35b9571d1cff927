/*
 * Feeds the loudness meter mono signals of known loudness and checks its filter coefficients, bin
 * layout, gating, reset and freedom from allocation. Most tests get a prepared meter from
 * meterFor, push a signal through feed in blocks, and compare the values with the level the signal
 * was built for. Signal and meter must share one sample rate, or the filters and windows do not
 * fit. A value of -300 means that there is no loudness to report.
 */
#include "audio/loudness/LoudnessMeter.h"

#include "audio/loudness/LoudnessSignals.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
struct Reading
{
    float momentary;
    float shortTerm;
    float integrated;
    float maxMomentary;
    float maxShortTerm;
};

// Five separate loads, so the values belong together only while no process call runs alongside;
// here the feeding has ended.
Reading read(const LoudnessMeter& meter)
{
    return {meter.momentaryLoudness.load(), meter.shortTermLoudness.load(), meter.integratedLoudness.load(),
            meter.maxMomentaryLoudness.load(), meter.maxShortTermLoudness.load()};
}

// The last block is cut to what remains: 220500 samples in blocks of 1024 make 215 full blocks and
// one of 340. blockSize must not be 0, or the loop never ends.
void feed(LoudnessMeter& meter, const std::vector<float>& signal, size_t blockSize)
{
    for (size_t offset = 0; offset < signal.size(); offset += blockSize)
        meter.process(signal.data() + offset, static_cast<uint32_t>(std::min(blockSize, signal.size() - offset)));
}

// A meter prepared for `rate`, built on the heap (it carries its histogram).
std::unique_ptr<LoudnessMeter> meterFor(double rate)
{
    auto meter = std::make_unique<LoudnessMeter>();
    meter->prepare(rate);
    return meter;
}
}

TEST(LoudnessMeterTest, CoefficientsAt48kHzAreThePublishedOnes)
{
    auto meter = meterFor(48000.0);
    EXPECT_FLOAT_EQ(1.5351249f, meter->preFilter.b0);
    EXPECT_FLOAT_EQ(-2.6916962f, meter->preFilter.b1);
    EXPECT_FLOAT_EQ(1.1983929f, meter->preFilter.b2);
    EXPECT_FLOAT_EQ(-1.6906593f, meter->preFilter.a1);
    EXPECT_FLOAT_EQ(0.73248076f, meter->preFilter.a2);
    EXPECT_FLOAT_EQ(1.0f, meter->rlbFilter.b0);
    EXPECT_FLOAT_EQ(-2.0f, meter->rlbFilter.b1);
    EXPECT_FLOAT_EQ(1.0f, meter->rlbFilter.b2);
    EXPECT_FLOAT_EQ(-1.9900475f, meter->rlbFilter.a1);
    EXPECT_FLOAT_EQ(0.99007225f, meter->rlbFilter.a2);
}

TEST(LoudnessMeterTest, AdaptedCoefficientsKeepTheResponse)
{
    // Re-derived for 44100 Hz and back for 48000 Hz gives the published set again, and
    // the adapted high shelf keeps its gains at DC (1) and far above the shelf (+4 dB).
    const LoudnessMeter::BiquadCoefficients at44 =
        LoudnessMeter::adaptBiquad(48000.0f, 1.5351249f, -2.6916962f, 1.1983929f, -1.6906593f, 0.73248076f, 44100.0f);
    const LoudnessMeter::BiquadCoefficients back =
        LoudnessMeter::adaptBiquad(44100.0f, at44.b0, at44.b1, at44.b2, at44.a1, at44.a2, 48000.0f);
    EXPECT_NEAR(1.5351249f, back.b0, 2e-4f);
    EXPECT_NEAR(-2.6916962f, back.b1, 2e-4f);
    EXPECT_NEAR(1.1983929f, back.b2, 2e-4f);
    EXPECT_NEAR(-1.6906593f, back.a1, 2e-4f);
    EXPECT_NEAR(0.73248076f, back.a2, 2e-4f);
    // At DC z is 1, so the gain is the plain ratio of the coefficient sums; for the 48 kHz set
    // that is 0.04182 / 0.04182 = 1.
    const float dcGain = (at44.b0 + at44.b1 + at44.b2) / (1.0f + at44.a1 + at44.a2);
    EXPECT_NEAR(1.0f, dcGain, 1e-3f);
    // At half the sample rate z is -1, which flips the sign of b1 and a1; the 48 kHz set gives
    // 5.4252 / 3.4231 = 1.585, or 4.0 dB.
    const float nyquistGainDb =
        20.0f * std::log10((at44.b0 - at44.b1 + at44.b2) / (1.0f - at44.a1 + at44.a2));
    EXPECT_NEAR(4.0f, nyquistGainDb, 0.1f);
}

TEST(LoudnessMeterTest, BinGeometryFollowsTheRate)
{
    struct Case
    {
        double rate;
        int32_t samplesPerBin, numberOfBins, binsFor400ms, binsFor100ms;
        bool message;
    };
    // The bins together span 3 s: 60 * 2205 = 132300 samples at 44100 Hz. 22050 Hz needs 30 Hz
    // bins because 22050 / 20 is not whole. For 11025 Hz, 1102.5 is cut to 1102, so its 30 bins
    // fall 15 samples short of 3 s.
    const Case cases[] = {
        {44100.0, 2205, 60, 8, 2, false},  // 20 Hz bins
        {48000.0, 2400, 60, 8, 2, false},
        {22050.0, 735, 90, 12, 3, false},  // 30 Hz bins
        {11025.0, 1102, 30, 4, 1, true},   // no multiple of 10 divides it: 10 Hz bins
    };
    for (const Case& c : cases)
    {
        auto meter = std::make_unique<LoudnessMeter>();
        // The capture encloses prepare alone, which is why meterFor is not used here.
        testing::internal::CaptureStdout();
        meter->prepare(c.rate);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(c.samplesPerBin, meter->samplesPerBin) << c.rate;
        EXPECT_EQ(c.numberOfBins, meter->numberOfBins) << c.rate;
        EXPECT_EQ(c.binsFor400ms, meter->binsFor400ms) << c.rate;
        EXPECT_EQ(c.binsFor100ms, meter->binsFor100ms) << c.rate;
        EXPECT_EQ(c.samplesPerBin * c.numberOfBins, meter->samplesInAllBins) << c.rate;
        EXPECT_EQ(c.message ? "Not possible to make expectedRequestRate a multiple of 10 and a divisor of the samplerate."
                            : "",
                  printed)
            << c.rate;
    }
}

// EBU Tech 3341 cases 1 to 5 (1 kHz sines), made mono, within the tolerance of +-0.1 LU.
TEST(LoudnessMeterTest, EbuTech3341MinimumRequirements)
{
    struct Case
    {
        const char* name;
        std::vector<SineSegment> stereoSegments;
        double integrated;
        bool steady;  // momentary and short-term also read the level at the end
    };
    // In case 3 the mean over the whole signal is about -24.2, so the relative threshold 10 LU
    // lower lies near -34.2 and drops the -36 parts. Case 4 adds -72 parts, which the absolute
    // gate at -70 drops first. In case 5 both levels pass the gates: 40 s at -26 and 20.1 s at -20
    // average to -23.0 in power.
    const Case cases[] = {
        {"case 1", {{-23.0, 20.0}}, -23.0, true},
        {"case 2", {{-33.0, 20.0}}, -33.0, true},
        {"case 3", {{-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}}, -23.0, false},
        {"case 4", {{-72.0, 10.0}, {-36.0, 10.0}, {-23.0, 60.0}, {-36.0, 10.0}, {-72.0, 10.0}}, -23.0, false},
        {"case 5", {{-26.0, 20.0}, {-20.0, 20.1}, {-26.0, 20.0}}, -23.0, false},
    };
    for (double rate : {44100.0, 48000.0})
    {
        for (const Case& c : cases)
        {
            // A copy, as the same case is used again at the second rate.
            std::vector<SineSegment> mono = c.stereoSegments;
            for (SineSegment& segment : mono)
                segment.peakDbfs = monoPeakDbfs(segment.peakDbfs);
            auto meter = meterFor(rate);
            feed(*meter, steppedSine(1000.0, mono, rate), 1024);
            const Reading r = read(*meter);
            EXPECT_NEAR(c.integrated, r.integrated, 0.1) << c.name << " at " << rate;
            if (c.steady)
            {
                EXPECT_NEAR(c.integrated, r.momentary, 0.1) << c.name << " at " << rate;
                EXPECT_NEAR(c.integrated, r.shortTerm, 0.1) << c.name << " at " << rate;
            }
        }
    }
}

// EBU Tech 3341 case 9: 1.34 s at -20 dBFS and 1.66 s at -30 dBFS, repeated; the
// short-term loudness stays at -23 LUFS (+-0.1) from 3 s on.
TEST(LoudnessMeterTest, ShortTermIsSteadyOverBursts)
{
    // Any 3 s window holds 1.34 s of one level and 1.66 s of the other, wherever it starts: (1.34
    // * 0.01 + 1.66 * 0.001) / 3 is 0.00502, or -23.0 dB.
    const double rate = 44100.0;
    std::vector<SineSegment> segments;
    for (int i = 0; i < 5; ++i)
    {
        segments.push_back({monoPeakDbfs(-20.0), 1.34});
        segments.push_back({monoPeakDbfs(-30.0), 1.66});
    }
    const std::vector<float> signal = steppedSine(1000.0, segments, rate);
    auto meter = meterFor(rate);
    const size_t bin = static_cast<size_t>(meter->samplesPerBin);
    int checked = 0;
    for (size_t offset = 0; offset + bin <= signal.size(); offset += bin)
    {
        meter->process(signal.data() + offset, static_cast<uint32_t>(bin));
        if (offset + bin >= static_cast<size_t>(3.0 * rate))
        {
            ASSERT_NEAR(-23.0, meter->shortTermLoudness.load(), 0.1) << "at " << (offset + bin) / rate << " s";
            ++checked;
        }
    }
    // The 15 s make 300 bins, and those from the 60th on are checked, 241 in all; the bound proves
    // that the loop did reach them.
    EXPECT_GT(checked, 200);
}

TEST(LoudnessMeterTest, SilenceReadsNoValue)
{
    auto meter = meterFor(44100.0);
    feed(*meter, std::vector<float>(5 * 44100, 0.0f), 1024);
    const Reading r = read(*meter);
    EXPECT_EQ(-300.0f, r.momentary);
    EXPECT_EQ(-300.0f, r.shortTerm);
    EXPECT_EQ(-300.0f, r.integrated);
    EXPECT_EQ(-300.0f, r.maxMomentary);
    EXPECT_EQ(-300.0f, r.maxShortTerm);
}

TEST(LoudnessMeterTest, SignalBelowTheAbsoluteGateHasNoIntegratedLoudness)
{
    // A mono sine at -75 LUFS: its blocks enter the histogram (above -100) but never
    // pass the absolute gate.
    auto meter = meterFor(44100.0);
    feed(*meter, steppedSine(1000.0, {{monoPeakDbfs(-75.0), 10.0}}, 44100.0), 1024);
    EXPECT_NEAR(-75.0, meter->momentaryLoudness.load(), 0.1);
    // A block ends every 100 ms, so 10 s bring close to 100 of them. Momentary loudness is not
    // gated and reads -75 all the same.
    EXPECT_GT(meter->histogramBlocks, 90);
    EXPECT_EQ(0, meter->blocksAboveAbsoluteGate);
    EXPECT_EQ(-300.0f, meter->integratedLoudness.load());
}

TEST(LoudnessMeterTest, AbsoluteGateHoldsWhenTheRelativeThresholdIsBelowIt)
{
    // 1 s at -69 LUFS, then 20 s at -75 LUFS: the relative threshold (-79 LUFS) lies
    // below the absolute gate, which must still keep the quiet blocks out.
    auto meter = meterFor(44100.0);
    // Mono peaks lie 3.01 dB above the loudness, hence -66 for -69. The result is a little under
    // -69.0 because one 400 ms block across the step holds 300 ms of the loud part, reads about
    // -69.9 and still passes the gate.
    feed(*meter, steppedSine(997.0, {{-66.0, 1.0}, {-72.0, 20.0}}, 44100.0), 1024);
    EXPECT_NEAR(-69.1, meter->integratedLoudness.load(), 0.15);
}

TEST(LoudnessMeterTest, BlockSizeDoesNotChangeTheValues)
{
    std::vector<float> signal = levelledSweep(8.0, 44100.0);
    const std::vector<float> noise = whiteNoise(4.0, 44100.0, 0.05f);
    signal.insert(signal.end(), noise.begin(), noise.end());

    auto reference = meterFor(44100.0);
    feed(*reference, signal, 2205);
    const Reading expected = read(*reference);
    // Without a real reading here, the comparisons below could pass on -300 alone.
    ASSERT_GT(expected.integrated, -60.0f);
    // The sizes cover parts of a bin, blocks across bin borders, one bin, two bins and everything
    // at once. The signal is 240 whole bins long, so each run ends on a completed bin.
    for (size_t blockSize : {size_t{1}, size_t{441}, size_t{1024}, size_t{2048}, size_t{2205}, size_t{4410},
                             signal.size()})
    {
        auto meter = meterFor(44100.0);
        feed(*meter, signal, blockSize);
        const Reading r = read(*meter);
        EXPECT_NEAR(expected.momentary, r.momentary, 0.001) << blockSize;
        EXPECT_NEAR(expected.shortTerm, r.shortTerm, 0.001) << blockSize;
        EXPECT_NEAR(expected.integrated, r.integrated, 0.001) << blockSize;
        EXPECT_NEAR(expected.maxMomentary, r.maxMomentary, 0.001) << blockSize;
        EXPECT_NEAR(expected.maxShortTerm, r.maxShortTerm, 0.001) << blockSize;
    }
}

TEST(LoudnessMeterTest, ResetStartsANewMeasurement)
{
    auto meter = meterFor(44100.0);
    const std::vector<float> loud = steppedSine(1000.0, {{-10.0, 4.0}}, 44100.0);
    feed(*meter, loud, 1000);
    ASSERT_GT(meter->integratedLoudness.load(), -20.0f);

    meter->reset();
    Reading r = read(*meter);
    for (float value : {r.momentary, r.shortTerm, r.integrated, r.maxMomentary, r.maxShortTerm})
        EXPECT_EQ(-300.0f, value);
    // Until the bin under way completes, nothing changes.
    const int32_t rest = meter->samplesPerBin - meter->samplesInCurrentBin;
    const std::vector<float> quiet = steppedSine(1000.0, {{monoPeakDbfs(-40.0), 10.0}}, 44100.0);
    meter->process(quiet.data(), static_cast<uint32_t>(rest - 1));
    EXPECT_EQ(-300.0f, meter->momentaryLoudness.load());
    // The first sample of this pass closes the open bin.
    feed(*meter, quiet, 1024);
    r = read(*meter);
    EXPECT_NEAR(-40.0, r.integrated, 0.1) << "the loud start must be forgotten";
    EXPECT_NEAR(-40.0, r.maxShortTerm, 0.1);
}

TEST(LoudnessMeterTest, ProcessAndResetAllocateNothing)
{
    auto meter = meterFor(44100.0);
    const std::vector<float> signal = levelledSweep(6.0, 44100.0);
    uint64_t allocations = 0;
    {
        // The signal and the meter are built before the counter starts, and the count is copied
        // out before the assertion, so only the meter's calls are counted.
        AllocationCounter counter;
        meter->process(signal.data(), static_cast<uint32_t>(signal.size()));  // one call far above the block
        meter->reset();
        meter->process(signal.data(), 882);
        allocations = counter.count();
    }
    EXPECT_EQ(0u, allocations);
}
