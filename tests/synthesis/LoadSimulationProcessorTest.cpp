/*
 * Checks the audio stage that shapes blocks of float samples with gains, a volume oscillator, an
 * equalizer, a three-band distortion and a wet/dry mix. Most tests build settings, send a known
 * signal through a new processor with processFresh and compare the result with a formula, a second
 * processor or filters built by hand. The processor keeps a pointer to the settings, so they must
 * stay alive while it renders. Some values are read live, but load-point values take effect only
 * after another setSettings call. Comparisons are bit for bit where both sides perform the same
 * arithmetic, and use a tolerance elsewhere.
 */
#include "synthesis/LoadSimulationProcessor.h"

#include "support/AllocationCounter.h"
#include "synthesis/BandDistortion.h"
#include "synthesis/Biquad.h"
#include "synthesis/DistortionCurve.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/RuntimeSettingsTables.h"
#include "synthesis/SharedValue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace
{
// The processor is given no sample rate, so expected lengths such as 882 samples for a 50 Hz
// period rely on it working at this one.
constexpr float kRate = 44100.0f;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kBlock = 1024;

// Each phase is computed in double precision from the sample index instead of being accumulated,
// so long signals do not drift away from their frequency.
std::vector<float> sine(double frequency, float amplitude, size_t count)
{
    std::vector<float> out(count);
    for (size_t i = 0; i < count; ++i)
        out[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * frequency * static_cast<double>(i) / kRate));
    return out;
}

// A fixed seed makes repeated calls return identical samples, which the bitwise comparisons
// between separate runs depend on. Tests that need different material pass different seeds.
std::vector<float> noise(size_t count, uint32_t seed = 7)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.5f, 0.5f);
    std::vector<float> out(count);
    for (float& v : out)
        v = uniform(random);
    return out;
}

// The mixer's calling order, once per block of at most 1024 samples.
std::vector<float> render(LoadSimulationProcessor& processor, std::vector<float> samples, float rpm, float load = 0.0f)
{
    // The vector was passed by value, so the caller's input stays available for comparison. The
    // last block may be short: 3000 samples are rendered as 1024, 1024 and 952.
    for (size_t offset = 0; offset < samples.size(); offset += kBlock)
    {
        const uint32_t n = static_cast<uint32_t>(std::min<size_t>(kBlock, samples.size() - offset));
        processor.updateRpm(rpm);
        // The load is passed on only when it differs from the one held, and setLoad is followed by
        // updateLoad before the block is processed.
        if (processor.getLoad() != load)
        {
            processor.setLoad(load);
            processor.updateLoad();
        }
        processor.process(samples.data() + offset, n);
    }
    return samples;
}

// The range must lie inside the vector and count must not be zero, as it divides the sum. Summing
// in double keeps tens of thousands of small squares from losing precision.
double rms(const std::vector<float>& v, size_t from, size_t count)
{
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(v[i]) * v[i];
    return std::sqrt(sum / static_cast<double>(count));
}

// The size check comes first and keeps the memory comparison within both vectors. Comparing bits
// is stricter than ==, since it also tells 0 from -0.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// The second vector must be at least as long as the first. A NaN difference does not raise the
// maximum, so tests that might produce one check allFinite first.
float maxAbsDifference(const std::vector<float>& a, const std::vector<float>& b)
{
    float worst = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
        worst = std::max(worst, std::fabs(a[i] - b[i]));
    return worst;
}

bool allFinite(const std::vector<float>& v)
{
    for (float x : v)
        if (!std::isfinite(x))
            return false;
    return true;
}

// The same band list in every load point, as the panel writes it.
void setBands(LoadSimulationRuntimeSettings& settings, const std::vector<EqBand>& bands)
{
    // With equal bands in all points, interpolating between points changes nothing and the load
    // does not matter to the equalizer.
    for (LoadPoint& point : settings.loadPoints)
        point.bands = bands;
}

// Every editor band flat except one.
std::vector<EqBand> editorBands(int liftedBand, float gainDb)
{
    std::vector<EqBand> bands;
    // An index outside the list lifts no band and gives a completely flat set.
    for (int i = 0; i < EqBandFrequencyCount; ++i)
        bands.push_back({EqBandFrequencies[i], i == liftedBand ? gainDb : 0.0f, 4.318f});
    return bands;
}

// Drives belong to the load points, while curve types and crossover frequencies are common to all
// loads, so setDistortion sets the two separately.
void setDrives(LoadSimulationRuntimeSettings& settings, float low, float mid, float high)
{
    for (LoadPoint& point : settings.loadPoints)
    {
        point.driveLow = low;
        point.driveMid = mid;
        point.driveHigh = high;
    }
}

// Crossovers at 300 and 3000 Hz, the same curve type in each band.
void setDistortion(LoadSimulationRuntimeSettings& settings, int type, float drive)
{
    settings.lowMaxFrequency = 300.0f;
    settings.midMaxFrequency = 3000.0f;
    settings.lowType = settings.midType = settings.highType = type;
    setDrives(settings, drive, drive, drive);
}

// The waveform is a table index and the depth is a value per load point. In these tests index 3 is
// the square wave.
void setOscillator(LoadSimulationRuntimeSettings& settings, int waveform, float amplitudeDb)
{
    settings.waveform = waveform;
    for (LoadPoint& point : settings.loadPoints)
        point.lfoAmplitudeDb = amplitudeDb;
}

std::vector<float> processFresh(LoadSimulationRuntimeSettings& settings, const std::vector<float>& input,
                                float rpm = 3000.0f, float load = 0.0f)
{
    // A new processor starts with its filters and oscillator at rest, so two calls with equal
    // arguments are directly comparable.
    LoadSimulationProcessor processor;
    processor.setSettings(&settings);
    return render(processor, input, rpm, load);
}

// Positions where the signal rises through level.
std::vector<size_t> risingCrossings(const std::vector<float>& v, float level)
{
    // Starts at index 1 because a crossing needs the sample before it. A signal that begins above
    // the level is therefore not counted as rising there.
    std::vector<size_t> at;
    for (size_t i = 1; i < v.size(); ++i)
        if (v[i - 1] < level && v[i] >= level)
            at.push_back(i);
    return at;
}
}  // namespace

// ---- Pass-through and mix ----

TEST(LoadSimulationProcessorTest, FreshSettingsScaleByInputAndOutputGainOnly)
{
    struct Case
    {
        float inputGain;
        float outputGain;
    };
    // Powers of two keep the expected products exact, so the comparison is bit for bit.
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.5f, 2.0f}, Case{0.25f, 0.5f}, Case{2.0f, 0.0f}})
    {
        // Default settings must be neutral apart from the two gains: fully wet, nothing dry, and
        // no oscillator, equalizer or distortion at work.
        LoadSimulationRuntimeSettings settings;
        settings.inputGain = c.inputGain;
        settings.outputGain = c.outputGain;
        // Three thousand samples span three blocks, so the gains must also hold across block
        // borders.
        const std::vector<float> input = noise(3000);
        std::vector<float> expected(input.size());
        for (size_t i = 0; i < input.size(); ++i)
            expected[i] = c.inputGain * c.outputGain * input[i];
        // With an output gain of 0 the expected samples are zeros that carry the sign of the
        // input, and the comparison includes that sign.
        EXPECT_TRUE(sameBits(processFresh(settings, input), expected))
            << "input gain " << c.inputGain << ", output gain " << c.outputGain;
    }
}

TEST(LoadSimulationProcessorTest, WetZeroDryOneLeavesBlockUntouchedAndFreezesEveryState)
{
    // Turns on every stage that keeps a state, so that any one of them moving during the bypass
    // would change the later output.
    LoadSimulationRuntimeSettings active;
    active.inputGain = 0.7f;
    setBands(active, {{1000.0f, 6.0f, 2.0f}});
    setDistortion(active, 1, 0.4f);
    setOscillator(active, 1, 4.0f);
    // Differs from the active settings only in wet and dry. The input gain of 0.7 stays, and since
    // the block must come out unchanged, it may not touch the dry path.
    LoadSimulationRuntimeSettings bypass = active;
    for (LoadPoint& point : bypass.loadPoints)
    {
        point.wet = 0.0f;
        point.dry = 1.0f;
    }

    const std::vector<float> first = noise(1500, 1);
    const std::vector<float> middle = noise(1500, 2);
    const std::vector<float> last = noise(1500, 3);

    // This processor renders first, middle and last, with the middle part bypassed; the other one
    // renders only first and last. If the bypass freezes the states, both produce the same last
    // part.
    LoadSimulationProcessor paused;
    paused.setSettings(&active);
    render(paused, first, 2500.0f);
    paused.setSettings(&bypass);
    EXPECT_TRUE(sameBits(render(paused, middle, 2500.0f), middle)) << "the bypass changed the block";
    paused.setSettings(&active);
    const std::vector<float> resumed = render(paused, last, 2500.0f);

    LoadSimulationProcessor straight;
    straight.setSettings(&active);
    render(straight, first, 2500.0f);
    // Publishing the same settings again makes this processor also take over settings before the
    // last part, as the paused one does.
    straight.setSettings(&active);
    EXPECT_TRUE(sameBits(resumed, render(straight, last, 2500.0f)))
        << "filters or oscillator advanced during the bypass";
}

TEST(LoadSimulationProcessorTest, InvertedWetSubtractsProcessedSignalOnEveryBlock)
{
    LoadSimulationRuntimeSettings settings;
    settings.inputGain = 0.25f;
    settings.invertWet = true;
    for (LoadPoint& point : settings.loadPoints)
        point.dry = 1.0f;
    const std::vector<float> input = noise(5000);
    const std::vector<float> output = processFresh(settings, input);
    // Exact equality works because multiplying by 0.25 is exact and leaves one rounding, in the
    // subtraction. A sample of 0.5 gives 0.5 - 0.125 = 0.375. Five blocks are covered, so the sign
    // must neither alternate nor apply to the first block alone.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(output[i], input[i] - 0.25f * input[i]) << "sample " << i;

    settings.invertWet = false;
    const std::vector<float> plain = processFresh(settings, input);
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_EQ(plain[i], input[i] + 0.25f * input[i]) << "sample " << i;
}

TEST(LoadSimulationProcessorTest, LoadSelectsOrInterpolatesBracketingPoints)
{
    LoadSimulationRuntimeSettings settings;
    LoadPoint quiet;
    quiet.load = -0.5f;
    quiet.gainDb = -20.0f;
    // Adds a third point below the two that default settings already hold at loads 0 and 1.
    settings.setLoadPoint(quiet);
    // The arguments are load, wet and dry, so the point at load 1 becomes half wet with no dry
    // signal.
    settings.setLoadPointWetDry(1.0f, 0.5f, 0.0f);
    // Points: -0.5 (gain 0.1), 0 (gain 1), 1 (wet 0.5).
    struct Case
    {
        float load;
        float gain;
    };
    // Gain is interpolated in decibels: halfway between -20 and 0 dB is -10 dB, a factor of 0.316.
    // Wet is interpolated linearly, so halfway between 1 and 0.5 is 0.75. Loads beyond the outer
    // points use the nearest point.
    for (const Case c : {Case{-1.0f, 0.1f}, Case{-0.5f, 0.1f}, Case{-0.25f, 0.31622777f}, Case{0.0f, 1.0f},
                         Case{0.5f, 0.75f}, Case{1.0f, 0.5f}, Case{1.5f, 0.5f}})
    {
        // A constant input of 1 turns the output into the gain itself.
        const std::vector<float> out = processFresh(settings, std::vector<float>(64, 1.0f), 3000.0f, c.load);
        EXPECT_NEAR(out[63], c.gain, 1e-5f) << "load " << c.load;
    }
}

// ---- Volume oscillator ----

TEST(LoadSimulationProcessorTest, SquareOscillatorHasHarmonicPeriodAndTwoPlateaus)
{
    LoadSimulationRuntimeSettings settings;
    setOscillator(settings, 3, 6.0f);
    settings.harmonic = 2;
    // 2 * 3000 / 120 = 50 Hz: 882 samples per period.
    LoadSimulationProcessor processor;
    processor.setSettings(&settings);
    const std::vector<float> out = render(processor, std::vector<float>(20 * 882, 1.0f), 3000.0f);

    // A depth of 6 dB swings both ways, so the plateaus are about 1.995 and 0.501.
    const float high = std::pow(10.0f, 6.0f / 20.0f);
    const float low = std::pow(10.0f, -6.0f / 20.0f);
    EXPECT_NEAR(out[0], high, 1e-4f) << "the period starts on the upper plateau";
    size_t onHigh = 0;
    size_t onLow = 0;
    for (float v : out)
    {
        ASSERT_GE(v, low - 1e-4f);
        ASSERT_LE(v, high + 1e-4f);
        // A true comparison adds one, so this counts the samples that sit on the upper plateau.
        onHigh += std::fabs(v - high) < 1e-4f;
        onLow += std::fabs(v - low) < 1e-4f;
    }
    // Each half period holds 441 samples, less a few on the interpolated edge.
    EXPECT_NEAR(static_cast<double>(onHigh) / out.size(), 0.5, 0.01);
    EXPECT_NEAR(static_cast<double>(onLow) / out.size(), 0.5, 0.01);

    // Level 1 lies between the two plateaus, so each period gives one rising edge.
    const std::vector<size_t> rises = risingCrossings(out, 1.0f);
    // Twenty periods that start high give about 19 rises; requiring 18 leaves room at the ends.
    ASSERT_GE(rises.size(), 18u);
    for (size_t i = 1; i < rises.size(); ++i)
        EXPECT_NEAR(static_cast<double>(rises[i] - rises[i - 1]), 882.0, 1.0) << "period " << i;
    // A single period may be off by one sample because edges fall on whole samples. Averaged over
    // at least 17 periods, that error shrinks to about 0.06, which allows the tighter tolerance.
    const double mean = static_cast<double>(rises.back() - rises.front()) / (rises.size() - 1);
    EXPECT_NEAR(mean, 882.0, 0.1);

    // RPM 0 keeps the frequency that the last RPM set.
    const std::vector<float> held = render(processor, std::vector<float>(10 * 882, 1.0f), 0.0f);
    // Measured within the second rendering alone. Ten periods give roughly nine rises, so the
    // lower limit is eight here.
    const std::vector<size_t> heldRises = risingCrossings(held, 1.0f);
    ASSERT_GE(heldRises.size(), 8u);
    EXPECT_NEAR(static_cast<double>(heldRises.back() - heldRises.front()) / (heldRises.size() - 1), 882.0, 0.1);
}

TEST(LoadSimulationProcessorTest, OscillatorRunsAtOneHertzUntilFirstRpm)
{
    LoadSimulationRuntimeSettings settings;
    setOscillator(settings, 3, 6.0f);
    // An RPM of 0 is sent with each block and must not set a frequency. The wave starts high, so
    // it rises near samples 44100, 88200 and 132300, and the ten extra samples keep the third rise
    // inside the signal.
    const std::vector<float> out = processFresh(settings, std::vector<float>(3 * 44100 + 10, 1.0f), 0.0f);
    const std::vector<size_t> rises = risingCrossings(out, 1.0f);
    ASSERT_EQ(rises.size(), 3u);
    EXPECT_NEAR(static_cast<double>(rises[2] - rises[1]), 44100.0, 1.0);
}

TEST(LoadSimulationProcessorTest, FadeScalesOscillatorDepthByRpm)
{
    struct Case
    {
        float rpm;
        float fadeStart;
        float fadeEnd;
        float minScale;
        // The expected share of the full 6 dB depth.
        float scale;
    };
    // Halfway through the range the scale is 0.5 + (1 - 0.5) * (3000 - 1000) / (5000 - 1000) =
    // 0.75. Outside a usable range, or without RPM, the full depth applies instead of the minimum.
    const Case cases[] = {
        {3000.0f, 0.0f, 0.0f, 0.0f, 1.0f},        // no fade range
        {3000.0f, 1000.0f, 5000.0f, 0.5f, 0.75f},  // half way
        {1000.0f, 1000.0f, 5000.0f, 0.5f, 0.5f},   // at the start
        {800.0f, 1000.0f, 5000.0f, 0.2f, 0.2f},    // below
        {6000.0f, 1000.0f, 5000.0f, 0.2f, 1.0f},   // above
        {3000.0f, -1.0f, 5000.0f, 0.2f, 1.0f},     // negative fade RPM
        {3000.0f, 1000.0f, -1.0f, 0.2f, 1.0f},
        {0.0f, 1000.0f, 5000.0f, 0.2f, 1.0f},      // no RPM
    };
    for (const Case& c : cases)
    {
        LoadSimulationRuntimeSettings settings;
        setOscillator(settings, 3, 6.0f);
        settings.fadeStartRpm = c.fadeStart;
        settings.fadeEndRpm = c.fadeEnd;
        settings.fadeMinScale = c.minScale;
        // The square wave begins on its upper plateau, so the first sample already shows the
        // scaled depth.
        const std::vector<float> out = processFresh(settings, std::vector<float>(64, 1.0f), c.rpm);
        // Turns the measured gain back into a share of the depth: 4.5 dB over 6 dB gives 0.75.
        const float scale = 20.0f * std::log10(out[0]) / 6.0f;
        EXPECT_NEAR(scale, c.scale, 1e-4f) << "rpm " << c.rpm << " fade " << c.fadeStart << ".." << c.fadeEnd;
    }
}

TEST(LoadSimulationProcessorTest, OscillatorOffAtZeroDepthOrWhenDisabled)
{
    LoadSimulationRuntimeSettings settings;
    setOscillator(settings, 1, 0.0f);
    const std::vector<float> input = noise(2000);
    EXPECT_TRUE(sameBits(processFresh(settings, input), input));

    // Now the depth is nonzero, so only the switch below can keep the oscillator off.
    setOscillator(settings, 1, 6.0f);
    settings.lfoEnabled = false;
    EXPECT_TRUE(sameBits(processFresh(settings, input), input));

    // The offset alone also runs it: a constant +6 dB on a square, whatever the phase.
    settings.lfoEnabled = true;
    // With depth 0 both plateaus coincide, which leaves the offset as the only effect.
    setOscillator(settings, 3, 0.0f);
    for (LoadPoint& point : settings.loadPoints)
        point.lfoOffsetDb = 6.0f;
    const std::vector<float> out = processFresh(settings, std::vector<float>(2000, 1.0f));
    for (float v : out)
        ASSERT_NEAR(v, std::pow(10.0f, 0.3f), 1e-4f);
}

TEST(LoadSimulationProcessorTest, WaveformOutsideTableKeepsPreviousTable)
{
    LoadSimulationRuntimeSettings square;
    setOscillator(square, 3, 6.0f);
    // A copy that differs only in its waveform, so any change in the output must come from the
    // table choice.
    LoadSimulationRuntimeSettings unknown = square;
    const std::vector<float> input(4000, 1.0f);

    // Index 5 is the first one past the table, -1 lies before it and 1000 is far outside.
    for (int waveform : {5, -1, 1000})
    {
        unknown.waveform = waveform;
        LoadSimulationProcessor kept;
        kept.setSettings(&square);
        render(kept, input, 3000.0f);
        kept.setSettings(&unknown);
        LoadSimulationProcessor reference;
        reference.setSettings(&square);
        render(reference, input, 3000.0f);
        // Both processors take over settings at the same sample, so their histories differ only in
        // the waveform number.
        reference.setSettings(&square);
        EXPECT_TRUE(sameBits(render(kept, input, 3000.0f), render(reference, input, 3000.0f)))
            << "waveform " << waveform;
    }
}

// ---- Equalizer ----

TEST(LoadSimulationProcessorTest, PeakBandGivesItsGainAtItsCentreFrequency)
{
    struct Case
    {
        float frequency;
        float gainDb;
        float quality;
    };
    // The cases cover boosts and cuts, narrow and wide bands, and a centre of 20000 Hz close to
    // half the sample rate.
    for (const Case c : {Case{1000.0f, 6.0f, 4.318f}, Case{200.0f, -9.0f, 2.0f}, Case{8000.0f, 12.0f, 1.0f},
                         Case{20000.0f, -6.0f, 4.318f}})
    {
        LoadSimulationRuntimeSettings settings;
        setBands(settings, {{c.frequency, c.gainDb, c.quality}});
        // At the largest boost of 12 dB an amplitude of 0.25 grows to about 0.995. The measured
        // gain is a ratio of two levels, so the amplitude itself cancels out.
        const std::vector<float> input = sine(c.frequency, 0.25f, 3 * 44100);
        const std::vector<float> out = processFresh(settings, input);
        // One second after the filter settled, a whole number of periods.
        const double gainDb = 20.0 * std::log10(rms(out, 44100, 44100) / rms(input, 44100, 44100));
        EXPECT_NEAR(gainDb, c.gainDb, 0.02) << c.frequency << " Hz";
    }
}

TEST(LoadSimulationProcessorTest, EditorBandListFiltersOnlyItsLiftedBand)
{
    // Band 15 of the editor's list is 1000 Hz; the 28 flat bands must not colour it.
    LoadSimulationRuntimeSettings settings;
    setBands(settings, editorBands(15, 6.0f));
    const std::vector<float> input = sine(1000.0, 0.25f, 2 * 44100);
    const std::vector<float> out = processFresh(settings, input);
    EXPECT_NEAR(20.0 * std::log10(rms(out, 44100, 44100) / rms(input, 44100, 44100)), 6.0, 0.05);
}

TEST(LoadSimulationProcessorTest, BandGainIsInterpolatedBetweenLoadPoints)
{
    LoadSimulationRuntimeSettings settings;
    // Both points use the same frequency and quality, so only the gain is interpolated. A load of
    // 0.25 must give 3 of the 12 dB, which also shows that the blending is done in decibels.
    settings.loadPoints[0].bands = {{1000.0f, 0.0f, 4.318f}};
    settings.loadPoints[1].bands = {{1000.0f, 12.0f, 4.318f}};
    const std::vector<float> input = sine(1000.0, 0.25f, 2 * 44100);
    struct Case
    {
        float load;
        double gainDb;
    };
    for (const Case c : {Case{0.0f, 0.0}, Case{0.25f, 3.0}, Case{0.5f, 6.0}, Case{1.0f, 12.0}})
    {
        const std::vector<float> out = processFresh(settings, input, 3000.0f, c.load);
        EXPECT_NEAR(20.0 * std::log10(rms(out, 44100, 44100) / rms(input, 44100, 44100)), c.gainDb, 0.02)
            << "load " << c.load;
    }
}

// ---- Distortion ----

TEST(LoadSimulationProcessorTest, ZeroDriveBandsSumBackToInput)
{
    // Runs through the nine curve types, although with zero drive none of them may shape the
    // signal.
    for (int type = 0; type <= 8; ++type)
    {
        LoadSimulationRuntimeSettings settings;
        setDistortion(settings, type, 0.0f);
        const std::vector<float> input = noise(8000);
        // The signal is still split into bands and added up again, so small rounding differences
        // are allowed where a true bypass would be exact.
        EXPECT_LT(maxAbsDifference(processFresh(settings, input), input), 2e-6f) << "type " << type;
    }
    // With drive the bands are shaped, so the same path does change the signal.
    LoadSimulationRuntimeSettings driven;
    setDistortion(driven, 2, 0.8f);
    const std::vector<float> input = noise(8000);
    EXPECT_GT(maxAbsDifference(processFresh(driven, input), input), 0.1f);
}

TEST(LoadSimulationProcessorTest, CrossoversThatDoNotFormThreeBandsPassThrough)
{
    struct Case
    {
        float lowMax;
        float midMax;
    };
    // The low limit is above the mid limit, or one of the limits is zero or negative.
    for (const Case c : {Case{3000.0f, 300.0f}, Case{0.0f, 3000.0f}, Case{300.0f, 0.0f}, Case{-5.0f, 3000.0f}})
    {
        LoadSimulationRuntimeSettings settings;
        setDistortion(settings, 2, 0.8f);
        settings.lowMaxFrequency = c.lowMax;
        settings.midMaxFrequency = c.midMax;
        const std::vector<float> input = noise(3000);
        // Exact equality is stricter than in the zero-drive test: here the split must be skipped,
        // not merely cancel out.
        EXPECT_TRUE(sameBits(processFresh(settings, input), input)) << c.lowMax << " / " << c.midMax << " Hz";
    }
}

TEST(LoadSimulationProcessorTest, CurvesShapeKnownValues)
{
    struct Case
    {
        int type;
        float drive;
        float x;
        float expected;
    };
    const Case cases[] = {
        {0, 0.5f, 0.5f, 0.70710678f},   // SINUS: sin(pi/4) / sin(pi/2)
        {0, 0.5f, 2.0f, 1.0f},          // at 1 / p and above: 1
        {0, 0.5f, -1.0f, -1.0f},        // no clamp below
        {0, 1.0f, 0.5f, 3.1962266f},    // drive 1 uses 0.9: sin(0.45 pi) / sin(0.9 pi)
        {1, 1.0f / 9.0f, 0.5f, 0.5f},   // ARCTAN, p = 2: (2/pi) atan(1)
        {2, 0.5f, 0.25f, 0.5f},         // HARDCLIP, p = 0.5
        {2, 0.5f, 0.8f, 1.0f},
        {2, 0.5f, -0.8f, -1.0f},
        {2, 1.0f, 0.05f, 0.5f},         // drive 1 uses 0.1
        {3, 0.5f, 0.5f, 0.6666667f},    // FUZZYMOUTH: 0.5 / (0.25 + 0.5)
        {3, 1.0f, 1.0f, 0.9090909f},    // drive 1 uses 0.1
        {4, 0.5f, -2.0f, 2.0f},         // INYOURFUZZ: p x^2
        {5, 0.5f, 1.0f, 0.6759390f},    // FUZZYBOOTS: 1 / (sin(0.5) + 1)
        {6, 0.5f, 0.5f, 0.75f},         // SMOOTH, k = 2
        {6, 1.0f, 0.5f, 0.9995f},       // a capped at 0.999, k = 1998
        {7, 0.5f, 0.3f, 0.3f},          // CUBIC_FULL: unshaped
        {8, 0.75f, 1.0f, 0.5f},         // CUBIC_DRIVE, p = 0.25: 0.75 - 0.25
        {8, 0.75f, 0.5f, 0.34375f},
        {9, 0.5f, 0.3f, 0.3f},          // unnamed type 9: unshaped
        {2, 0.0f, 0.3f, 0.3f},          // no drive: clean
    };
    for (const Case& c : cases)
    {
        DistortionCurve curve;
        curve.type = c.type;
        curve.drive = c.drive;
        // Has to follow the assignments of type and drive, because apply works with the parameter
        // that update derives from them.
        curve.update();
        float x = c.x;
        // Shapes the value in place, so x holds the result afterwards.
        curve.apply(x);
        EXPECT_NEAR(x, c.expected, 2e-5f) << "type " << c.type << " drive " << c.drive << " x " << c.x;
    }
}

TEST(LoadSimulationProcessorTest, CurveParameterRules)
{
    DistortionCurve sinus;
    sinus.type = 0;
    sinus.drive = 1.0f;
    EXPECT_TRUE(sinus.update());
    // Full drive is held at 0.9 for this curve, the value behind the 3.196 result in the table
    // above.
    EXPECT_FLOAT_EQ(sinus.param, 0.9f);

    // These two types use 1 - drive, which would reach 0 at full drive. The lower limit of 0.1
    // keeps the hard clip from dividing by zero.
    for (int type : {2, 3})
    {
        DistortionCurve clip;
        clip.type = type;
        clip.drive = 1.0f;
        EXPECT_TRUE(clip.update());
        EXPECT_FLOAT_EQ(clip.param, 0.1f) << "type " << type;
    }

    struct Refused
    {
        int type;
        float drive;
    };
    // Covers the first type past the end, a negative type, and a valid type with zero or negative
    // drive.
    for (const Refused r : {Refused{10, 0.5f}, Refused{-1, 0.5f}, Refused{1, 0.0f}, Refused{1, -0.5f}})
    {
        DistortionCurve curve;
        curve.type = r.type;
        curve.drive = r.drive;
        // A marker value that update would not compute, so finding it unchanged shows that a
        // refusal writes nothing to the parameter.
        curve.param = 42.0f;
        EXPECT_FALSE(curve.update()) << "type " << r.type << " drive " << r.drive;
        EXPECT_EQ(curve.param, 42.0f);
    }
}

TEST(LoadSimulationProcessorTest, DistortionTypeOutsideRangeKeepsPreviousType)
{
    LoadSimulationRuntimeSettings hardclip;
    setDistortion(hardclip, 2, 0.7f);
    const std::vector<float> input = noise(3000);
    for (int type : {10, -1, 99})
    {
        LoadSimulationRuntimeSettings unknown = hardclip;
        // Only the types change. Crossovers and drives stay equal, so a processor that keeps its
        // old curve must match the reference exactly.
        unknown.lowType = unknown.midType = unknown.highType = type;
        LoadSimulationProcessor kept;
        kept.setSettings(&hardclip);
        render(kept, input, 3000.0f);
        kept.setSettings(&unknown);
        LoadSimulationProcessor reference;
        reference.setSettings(&hardclip);
        render(reference, input, 3000.0f);
        // Repeats the valid settings so that both processors take over settings at the same point
        // in the signal.
        reference.setSettings(&hardclip);
        EXPECT_TRUE(sameBits(render(kept, input, 3000.0f), render(reference, input, 3000.0f))) << "type " << type;
    }
}

TEST(LoadSimulationProcessorTest, OrderSwitchRunsDistortionBeforeOrAfterEqualizer)
{
    LoadSimulationRuntimeSettings settings;
    // Boosting by 12 dB before a hard clip drives the tone far into clipping, while boosting
    // afterwards raises a milder clipped tone. That makes the two orders easy to tell apart.
    setBands(settings, {{1000.0f, 12.0f, 1.0f}});
    setDistortion(settings, 2, 0.5f);
    const std::vector<float> input = sine(1000.0, 0.5f, 4000);

    // The two stages built by hand with the same parameters.
    auto reference = [&input](bool distortionFirst) {
        Equalizer eq;
        eq.filters.resize(1);
        eq.filters[0].type = Biquad::Peaking;
        eq.filters[0].frequency = 1000.0f;
        eq.filters[0].gainDb = 12.0f;
        eq.filters[0].q = 1.0f;
        // Called after the fields are set, since the filter runs on the coefficients computed from
        // them.
        eq.filters[0].computeCoefficients();
        BandDistortion distortion;
        distortion.lowCrossover.frequency = 300.0f;
        distortion.lowCrossover.computeCoefficients();
        // Only the upper crossover has its type changed; the lower one keeps the type that
        // BandDistortion gives it.
        distortion.highCrossover.type = Biquad::HighPass;
        distortion.highCrossover.frequency = 3000.0f;
        distortion.highCrossover.computeCoefficients();
        for (DistortionCurve* curve : {&distortion.low, &distortion.mid, &distortion.high})
        {
            curve->type = 2;
            curve->drive = 0.5f;
            curve->update();
        }
        // The stages above are local to each call, so the two orders are computed from filters at
        // rest and do not influence each other.
        std::vector<float> out = input;
        for (float& y : out)
        {
            if (distortionFirst)
            {
                distortion.process(y);
                eq.process(y);
            }
            else
            {
                eq.process(y);
                distortion.process(y);
            }
        }
        return out;
    };

    const std::vector<float> equalizerFirst = processFresh(settings, input);
    // The same settings object goes to a new processor, so the switch is the only difference
    // between the two renderings.
    settings.distortionBeforeEqualizer = true;
    const std::vector<float> distortionFirst = processFresh(settings, input);
    EXPECT_LT(maxAbsDifference(equalizerFirst, reference(false)), 1e-6f);
    EXPECT_LT(maxAbsDifference(distortionFirst, reference(true)), 1e-6f);
    EXPECT_GT(maxAbsDifference(equalizerFirst, distortionFirst), 0.1f) << "the order made no difference";
}

// ---- Damaged values ----

TEST(LoadSimulationProcessorTest, OutOfRangeFrequencyOrQualityGivesStableFilter)
{
    struct Case
    {
        int type;
        float frequency;
        float quality;
    };
    // Includes zero, negative and NaN inputs and frequencies at or above 22050 Hz, half the sample
    // rate, where the usual filter formulas break down.
    const Case cases[] = {
        {Biquad::Peaking, 1000.0f, 0.0f},   {Biquad::Peaking, 1000.0f, -2.0f},
        {Biquad::Peaking, 0.0f, 4.0f},      {Biquad::Peaking, -100.0f, 4.0f},
        {Biquad::Peaking, 22050.0f, 4.0f},  {Biquad::Peaking, 30000.0f, 4.0f},
        {Biquad::Peaking, 0.5f, 4.0f},      {Biquad::LowPass, 22050.0f, 0.707f},
        {Biquad::HighPass, 0.0f, 0.0f},     {Biquad::Peaking, std::numeric_limits<float>::quiet_NaN(), 4.0f},
        {Biquad::Peaking, 1000.0f, std::numeric_limits<float>::quiet_NaN()},
    };
    for (const Case& c : cases)
    {
        Biquad f;
        f.type = c.type;
        f.frequency = c.frequency;
        f.gainDb = 6.0f;
        f.q = c.quality;
        f.computeCoefficients();
        // Both poles strictly inside the unit circle.
        EXPECT_LT(std::fabs(f.a2), 1.0f) << c.frequency << " Hz, q " << c.quality;
        // Together with the test on a2 this is the stability condition for a second-order filter.
        // NaN coefficients also fail, because comparisons with NaN are false.
        EXPECT_LT(std::fabs(f.a1), 1.0f + f.a2) << c.frequency << " Hz, q " << c.quality;
        // Bytes are compared because one case stores NaN, which does not equal itself.
        EXPECT_EQ(std::memcmp(&f.frequency, &c.frequency, sizeof(float)), 0) << "the stored frequency stays as given";
    }

    // Played for a while, the same values stay finite and audible.
    for (const Case& c : cases)
    {
        LoadSimulationRuntimeSettings settings;
        // Band lists carry no filter type, so the low-pass and high-pass cases are played as
        // ordinary equalizer bands here.
        setBands(settings, {{c.frequency, 6.0f, c.quality}});
        const std::vector<float> input = noise(5 * 44100);
        const std::vector<float> out = processFresh(settings, input);
        ASSERT_TRUE(allFinite(out)) << c.frequency << " Hz, q " << c.quality;
        // Looks at the last of the five seconds, when a slow decay to silence would show. A tenth
        // of the input level is enough to count as audible.
        EXPECT_GT(rms(out, out.size() - 44100, 44100), 0.1 * rms(input, 0, input.size()))
            << c.frequency << " Hz, q " << c.quality;
    }
}

TEST(LoadSimulationProcessorTest, DriveOutsideZeroToOneIsClamped)
{
    struct Case
    {
        float drive;
        float sameAs;
    };
    const std::vector<float> input = noise(3000);
    // The third case maps a negative drive to none, and NaN is treated the same way.
    for (const Case c : {Case{5.0f, 1.0f}, Case{1.5f, 1.0f}, Case{-3.0f, 0.0f},
                         Case{std::numeric_limits<float>::quiet_NaN(), 0.0f}})
    {
        LoadSimulationRuntimeSettings damaged;
        setDistortion(damaged, 2, c.drive);
        LoadSimulationRuntimeSettings clamped;
        setDistortion(clamped, 2, c.sameAs);
        const std::vector<float> out = processFresh(damaged, input);
        ASSERT_TRUE(allFinite(out)) << "drive " << c.drive;
        // A finite output alone would not show which limit was used, so it must also equal the
        // output for the limit itself.
        EXPECT_TRUE(sameBits(out, processFresh(clamped, input))) << "drive " << c.drive;
    }
}

TEST(LoadSimulationProcessorTest, NonFiniteSampleDoesNotSilenceLaterBlocks)
{
    LoadSimulationRuntimeSettings settings;
    setBands(settings, editorBands(15, 6.0f));
    setDistortion(settings, 1, 0.5f);
    const std::vector<float> later = noise(3 * kBlock, 4);

    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        LoadSimulationProcessor processor;
        processor.setSettings(&settings);
        std::vector<float> poisoned = noise(kBlock, 3);
        // The bad value sits inside a single full block whose own output is not checked. Recovery
        // has to be complete by the time the next block starts.
        poisoned[100] = bad;
        render(processor, poisoned, 3000.0f);
        const std::vector<float> out = render(processor, later, 3000.0f);
        ASSERT_TRUE(allFinite(out)) << "after " << bad;
        // Every filter starts again from rest, exactly like a fresh processor.
        EXPECT_TRUE(sameBits(out, processFresh(settings, later))) << "after " << bad;
    }
}

TEST(LoadSimulationProcessorTest, NonFiniteGainLetsBandThrough)
{
    LoadSimulationRuntimeSettings settings;
    setBands(settings, {{1000.0f, std::numeric_limits<float>::infinity(), 4.0f}});
    const std::vector<float> input = noise(3000);
    const std::vector<float> out = processFresh(settings, input);
    // Checked first, because the difference below would overlook NaN samples.
    ASSERT_TRUE(allFinite(out));
    EXPECT_LT(maxAbsDifference(out, input), 1e-6f);
}

// ---- Settings changes ----

TEST(LoadSimulationProcessorTest, EqualizerRebuildKeepsStateOfKeptFilters)
{
    // Growing the band list keeps the first filter running and adds the second at rest.
    LoadSimulationRuntimeSettings one;
    setBands(one, {{1000.0f, 6.0f, 2.0f}});
    LoadSimulationRuntimeSettings two;
    setBands(two, {{1000.0f, 6.0f, 2.0f}, {4000.0f, -6.0f, 2.0f}});

    // Different seeds, so the second part does not simply repeat what the filter has already
    // heard.
    const std::vector<float> first = noise(2000, 5);
    const std::vector<float> second = noise(2000, 6);
    LoadSimulationProcessor grown;
    grown.setSettings(&one);
    render(grown, first, 3000.0f);
    grown.setSettings(&two);
    const std::vector<float> out = render(grown, second, 3000.0f);

    // Reference: the same first filter, then the second added fresh.
    Biquad a;
    a.type = Biquad::Peaking;
    a.frequency = 1000.0f;
    a.gainDb = 6.0f;
    a.q = 2.0f;
    a.computeCoefficients();
    // Copied before the first filter has processed anything, so the second one starts at rest. A
    // copy made after the loop below would inherit its history.
    Biquad b = a;
    b.frequency = 4000.0f;
    b.gainDb = -6.0f;
    b.computeCoefficients();
    // The results are dropped; the loop only brings the filter to the state it has in the
    // processor after the first part.
    for (float x : first)
        a.filter(x);
    std::vector<float> expected = second;
    for (float& x : expected)
        x = b.filter(a.filter(x));
    EXPECT_LT(maxAbsDifference(out, expected), 1e-6f);
}

TEST(LoadSimulationProcessorTest, SettingsAreHeardFromNextBlockAndLastPublishedWins)
{
    LoadSimulationRuntimeSettings half;
    half.outputGain = 0.5f;
    LoadSimulationRuntimeSettings quarter;
    quarter.outputGain = 0.25f;
    LoadSimulationRuntimeSettings muted;
    muted.outputGain = 0.0f;

    LoadSimulationProcessor processor;
    EXPECT_EQ(processor.getSettings(), nullptr);
    std::vector<float> block(16, 1.0f);
    processor.process(block.data(), 16);
    EXPECT_EQ(block[0], 1.0f) << "without settings the block passes";

    processor.setSettings(&half);
    // Replaced before any block is rendered, so the muted settings must not be heard.
    processor.setSettings(&muted);
    processor.setSettings(&quarter);
    EXPECT_EQ(processor.getSettings(), &quarter);
    // render works on a copy, so the block stays at 1 and each first sample directly shows the
    // total gain.
    EXPECT_EQ(render(processor, block, 3000.0f)[0], 0.25f);

    // Values read where they are used change without setSettings.
    storeSharedValue(quarter.inputGain, 2.0f);
    // The new input gain of 2 times the output gain of 0.25 gives 0.5.
    EXPECT_EQ(render(processor, block, 3000.0f)[0], 0.5f);
    // Load-point values wait for setSettings.
    quarter.loadPoints[0].gainDb = -6.0f;
    EXPECT_EQ(render(processor, block, 3000.0f)[0], 0.5f);
    processor.setSettings(&quarter);
    // A gain of -6 dB is a factor of about 0.501, so 0.5 becomes 0.2506, within the tolerance.
    EXPECT_NEAR(render(processor, block, 3000.0f)[0], 0.25f, 1e-3f);
}

TEST(LoadSimulationProcessorTest, ProcessAllocatesNothingAfterSetSettings)
{
    LoadSimulationRuntimeSettings settings;
    settings.harmonic = 3;
    settings.fadeStartRpm = 1000.0f;
    settings.fadeEndRpm = 4000.0f;
    settings.fadeMinScale = 0.3f;
    std::vector<EqBand> bands;
    // The gains cycle through -3 to 3 dB, so the list mixes cuts, boosts and flat bands.
    for (int i = 0; i < EqBandFrequencyCount; ++i)
        bands.push_back({EqBandFrequencies[i], static_cast<float>(i % 7) - 3.0f, 4.318f});
    setBands(settings, bands);
    setDistortion(settings, 1, 0.5f);
    setOscillator(settings, 1, 3.0f);
    LoadSimulationRuntimeSettings fewer = settings;
    setBands(fewer, {{500.0f, 4.0f, 2.0f}});

    LoadSimulationProcessor processor;
    std::vector<float> block = noise(kBlock);
    uint64_t allocations[2] = {};
    // The long band list comes first and the short one second, so the second round makes the
    // equalizer shrink while running.
    LoadSimulationRuntimeSettings* order[2] = {&settings, &fewer};
    for (int round = 0; round < 2; ++round)
    {
        processor.setSettings(order[round]);
        // Created after setSettings, so allocations made while publishing are not counted. The
        // takeover of those settings during the rendering calls is.
        AllocationCounter counter;
        // RPM climbs from 1000 to 3850 through most of the fade range and load from 0 to 0.95, so
        // fading and interpolation run during the measurement.
        for (int i = 0; i < 20; ++i)
        {
            processor.updateRpm(1000.0f + 150.0f * static_cast<float>(i));
            processor.setLoad(0.05f * static_cast<float>(i));
            processor.updateLoad();
            processor.process(block.data(), kBlock);
        }
        // Read while the counter is still in scope; the expectations come after the loop, outside
        // the measured section.
        allocations[round] = counter.count();
    }
    EXPECT_EQ(allocations[0], 0u);
    EXPECT_EQ(allocations[1], 0u) << "taking over a shorter band list allocated";
}

TEST(LoadSimulationProcessorTest, SetSettingsWhileAnotherThreadRenders)
{
    // The two settings differ in number of bands, curve type and waveform, so each takeover
    // changes the size and kind of the work. Both objects outlive the thread, which is joined
    // before the test returns.
    LoadSimulationRuntimeSettings a;
    setBands(a, editorBands(10, 6.0f));
    setDistortion(a, 2, 0.5f);
    setOscillator(a, 1, 3.0f);
    LoadSimulationRuntimeSettings b;
    setBands(b, {{300.0f, -4.0f, 1.0f}, {2000.0f, 5.0f, 3.0f}});
    setDistortion(b, 6, 0.3f);
    setOscillator(b, 3, 2.0f);

    LoadSimulationProcessor processor;
    processor.setSettings(&a);
    std::atomic<bool> done{false};
    // The thread reports through this flag and the expectation itself runs on the main thread.
    std::atomic<bool> finite{true};
    std::thread audio([&] {
        std::vector<float> block(kBlock);
        std::vector<float> source = noise(kBlock);
        // Renders at least 2000 blocks and goes on until the main thread has published its last
        // settings, so rendering and publishing overlap.
        for (int i = 0; i < 2000 || !done.load(); ++i)
        {
            // Starts each round from the original noise, so the output is not fed back in and
            // cannot build up.
            block = source;
            processor.updateRpm(2000.0f + static_cast<float>(i % 100) * 30.0f);
            processor.setLoad(static_cast<float>(i % 10) * 0.1f);
            processor.updateLoad();
            processor.process(block.data(), kBlock);
            for (float v : block)
                if (!std::isfinite(v))
                    finite = false;
        }
    });
    for (int i = 0; i < 2000; ++i)
    {
        processor.setSettings(i % 2 ? &a : &b);
        // The only settings field written while the thread may be reading it, which is why it goes
        // through storeSharedValue. It moves between 0.5 and 0.599.
        storeSharedValue(a.inputGain, 0.5f + 0.001f * static_cast<float>(i % 100));
    }
    // Must come before the join, because the thread's loop does not end until it sees this flag.
    done = true;
    audio.join();
    EXPECT_TRUE(finite.load());
}
