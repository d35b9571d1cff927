/*
 * Drives the generator that turns an RPM into sound by playing one recorded loop, or two
 * overlapping ones mixed at equal power. The usual order is setLoops, start for Ogg loops, setRpm
 * to choose loops, gains and pitch for voices A and B, then render, which moves each voice's phase
 * forward. The tests read the voices' public state and compare rendered samples with computed
 * values or with a second reference generator. The generator reads the loops from the settings
 * object it was given, so that object must outlive its use. The last groups cover hand-overs
 * between voices, broken data, extreme pitches and rendering without allocation.
 */
#include "synthesis/SteadyLoopSoundGenerator.h"

#include "support/CapturedLog.h"
#include "support/SoundFixtures.h"
#include "support/AllocationCounter.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{
// Used both for encoding the Ogg loops and for turning zero crossings into Hz, so the two have to
// stay the same.
constexpr uint32_t kRate = 44100;

// Fills in the playing range and levels but no name, format or audio; the PCM and Ogg helpers
// below add those.
LoopData loopRange(float rpmMin, float rpmMax, float rpmRoot, float gain, float curveAlpha)
{
    LoopData loop;
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.gain = gain;
    loop.curveAlpha = curveAlpha;
    return loop;
}

LoopData pcmLoop(float rpmMin, float rpmMax, float rpmRoot, const std::vector<int16_t>& samples, float gain = 1.0f,
                 float curveAlpha = 0.0f)
{
    LoopData loop = loopRange(rpmMin, rpmMax, rpmRoot, gain, curveAlpha);
    loop.name = "loop" + std::to_string(static_cast<int>(rpmRoot)) + ".wav";
    loop.format = 0;
    loop.numSamples = static_cast<uint32_t>(samples.size());
    // Two bytes per 16-bit sample; the memcpy below relies on this size matching the buffer
    // allocated for the samples.
    loop.bytes = loop.numSamples * 2;
    loop.pcmData.reset(new int16_t[samples.size()]);
    std::memcpy(loop.pcmData.get(), samples.data(), loop.bytes);
    return loop;
}

// The sample count is passed in separately from the bytes, so a test can claim 4410 samples for a
// stream that is broken or holds no audio.
LoopData oggBytesLoop(float rpmMin, float rpmMax, float rpmRoot, const std::string& ogg, uint32_t numSamples,
                      float gain = 1.0f)
{
    LoopData loop = loopRange(rpmMin, rpmMax, rpmRoot, gain, 0.0f);
    loop.name = "loop" + std::to_string(static_cast<int>(rpmRoot)) + ".ogg";
    loop.format = 1;
    loop.numSamples = numSamples;
    loop.bytes = static_cast<uint32_t>(ogg.size());
    loop.oggData.reset(new uint8_t[ogg.size()]);
    std::memcpy(loop.oggData.get(), ogg.data(), ogg.size());
    return loop;
}

// Encodes the samples as a mono stream and takes the loop length from the input instead of from
// the encoded result.
LoopData oggLoop(float rpmMin, float rpmMax, float rpmRoot, const std::vector<float>& samples, float gain = 1.0f)
{
    return oggBytesLoop(rpmMin, rpmMax, rpmRoot, encodeOgg(samples, 1, kRate),
                        static_cast<uint32_t>(samples.size()), gain);
}

// 4410 samples holding 30 whole periods of 300 Hz: the loop joins without a step.
std::vector<float> sineLoop(double frequency = 300.0, uint32_t frames = 4410)
{
    // With the default length of 0.1 s, a frequency that is a multiple of 10 Hz fits a whole
    // number of periods: 200 Hz gives 20 and 350 Hz gives 35. Another frequency would leave a jump
    // where the loop restarts.
    return sineFrames(frames, kRate, {frequency}, 0.5);
}

// Samples k * 100 + 1: each one tells where it was read.
std::vector<int16_t> rampSamples(uint32_t count)
{
    std::vector<int16_t> samples(count);
    for (uint32_t k = 0; k < count; ++k)
        samples[k] = static_cast<int16_t>(k * 100 + 1);
    return samples;
}

// Matches rampSamples up to k = 327, which is 32701. From k = 328 on the value no longer fits 16
// bits and the stored sample differs, so tests that compare with this function need loops of at
// most 328 samples.
float rampValue(uint32_t k)
{
    // 32768 is the scale from 16-bit PCM to float, so the full range maps to -1 up to just below
    // 1.
    return static_cast<float>(k * 100 + 1) / 32768.0f;
}

// Pushes the loops straight into the list without addLoopData and its checks. That lets tests set
// up gaps between ranges and invalid roots, but the caller must pass the loops in the order it
// wants them.
SteadyLoopRuntimeSettings settingsOf(std::vector<LoopData> loops)
{
    SteadyLoopRuntimeSettings settings;
    for (LoopData& loop : loops)
        settings.loops.push_back(std::move(loop));
    return settings;
}

std::vector<float> renderSamples(SteadyLoopSoundGenerator& generator, uint32_t count)
{
    // The buffer starts with a value that no loop can produce, so a sample that render leaves
    // unwritten makes the silence and comparison checks fail.
    std::vector<float> out(count, 12345.0f);
    generator.render(count, out.data());
    return out;
}

// Frequency from the first to the last rising zero crossing, located by interpolation.
double measuredFrequency(const std::vector<float>& x)
{
    // Positions are never negative, so -1 can mean that no crossing has been found yet.
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (size_t k = 1; k < x.size(); ++k)
    {
        // Zero counts as the upper side, so a sample of exactly 0 on the way up is counted once
        // and not twice.
        if (x[k - 1] < 0.0f && x[k] >= 0.0f)
        {
            // Finds where the line between the two samples meets zero. For -1 followed by 3 this
            // adds -1 / (-1 - 3) = 0.25 to the earlier index.
            const double at = static_cast<double>(k - 1) + x[k - 1] / (x[k - 1] - x[k]);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    // One crossing gives no period, and dividing by last - first would then divide by zero.
    if (crossings < 2)
        return 0.0;
    // N crossings enclose N - 1 periods, hence the minus one.
    return (crossings - 1) * static_cast<double>(kRate) / (last - first);
}

double rms(const std::vector<float>& x)
{
    double sum = 0.0;
    for (float v : x)
        sum += static_cast<double>(v) * v;
    return std::sqrt(sum / static_cast<double>(x.size()));
}

// True for an empty vector as well, which is what the test that renders 0 samples relies on.
bool allZero(const std::vector<float>& x)
{
    for (float v : x)
    {
        if (v != 0.0f)
            return false;
    }
    return true;
}

// Catches both NaN and infinity, which a comparison against a limit could let through in the case
// of NaN.
bool allFinite(const std::vector<float>& x)
{
    for (float v : x)
    {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}
}

// ---- Selection and weights ----

TEST(SteadyLoopSoundGeneratorTest, OverlapWeightsFollowTheLowerLoopsCurve)
{
    // Lower loop 1000..3000 at 2000 RPM, upper 2000..4000 at 3000 RPM: f = (a - 2000) / 1000.
    struct Case
    {
        float curveAlpha;
        float rpm;
    };
    // The curve values fall on both sides of the switch at g = 0.5: curveAlpha 0 sits exactly on
    // it, -0.1 gives g = 0.05 and 0.5 gives 2.75. RPM 2000 and 3000 are the two ends of the
    // overlap, where one weight is 0.
    const Case cases[] = {{0.0f, 2000.0f},  {0.0f, 2250.0f},  {0.0f, 2500.0f},  {0.0f, 3000.0f},
                          {-1.0f, 2250.0f}, {-1.0f, 2750.0f}, {-0.1f, 2500.0f}, {0.5f, 2250.0f},
                          {1.0f, 2750.0f},  {0.5f, 2000.0f},  {-1.0f, 2000.0f}, {-1.0f, 3000.0f}};
    for (const Case& c : cases)
    {
        SteadyLoopRuntimeSettings settings =
            settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(10), 0.5f, c.curveAlpha),
                        pcmLoop(2000.0f, 4000.0f, 3000.0f, rampSamples(10), 0.8f)});
        SteadyLoopSoundGenerator generator;
        ASSERT_TRUE(generator.setLoops(&settings));
        generator.setRpm(c.rpm);

        const double f = (c.rpm - 2000.0) / 1000.0;
        // Maps curveAlpha from -1..1 onto an exponent from -4 to 5, with 0 giving 0.5.
        const double g = (c.curveAlpha + 1.0) * 4.5 - 4.0;
        double h;
        double l;
        // The curve shapes one weight and the other follows from equal power. At 2250 RPM f is
        // 0.25: curveAlpha 0.5 gives h = 0.25^2.75, about 0.022, and l close to 1; curveAlpha -1
        // gives l = 0.75^5, about 0.237, and h about 0.971. The exponents used stay at 0.5 or
        // above on both sides.
        if (g >= 0.5)
        {
            h = std::pow(f, g);
            l = std::sqrt(1.0 - h * h);
        }
        else
        {
            l = std::pow(1.0 - f, 1.0 - g);
            h = std::sqrt(1.0 - l * l);
        }
        const std::string where = "curveAlpha " + std::to_string(c.curveAlpha) + " at " + std::to_string(c.rpm);
        const LoopVoice& a = generator.getVoiceA();
        const LoopVoice& b = generator.getVoiceB();
        EXPECT_EQ(a.loopIndex, 0) << where;
        EXPECT_EQ(b.loopIndex, 1) << where;
        EXPECT_NEAR(a.gain, 0.5 * l, 1e-6) << where;
        EXPECT_NEAR(b.gain, 0.8 * h, 1e-6) << where;
        // Dividing out each loop's own gain leaves the bare weights, whose squares must add up to
        // 1 across the whole overlap.
        EXPECT_NEAR((a.gain / 0.5) * (a.gain / 0.5) + (b.gain / 0.8) * (b.gain / 0.8), 1.0, 1e-5)
            << "equal power, " << where;
        EXPECT_FLOAT_EQ(a.pitch, c.rpm / 2000.0f) << where;
        EXPECT_FLOAT_EQ(b.pitch, c.rpm / 3000.0f) << where;
        EXPECT_EQ(generator.getRpm(), c.rpm) << where;
        // Checks the flat curve against plain square roots, so the expectation does not rest on
        // the power formula alone.
        if (c.curveAlpha == 0.0f)
        {
            EXPECT_NEAR(a.gain, 0.5 * std::sqrt(1.0 - f), 1e-6) << "curveAlpha 0 gives l = sqrt(1 - f)";
            EXPECT_NEAR(b.gain, 0.8 * std::sqrt(f), 1e-6) << "curveAlpha 0 gives h = sqrt(f)";
        }
    }
}

TEST(SteadyLoopSoundGeneratorTest, AtTheUpperLoopsMinimumTheLowerLoopPlaysAlone)
{
    // The two loops differ in length, gain and root, so a trace of the upper loop in the output
    // would break the comparison.
    SteadyLoopRuntimeSettings both = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(300), 0.5f),
                                                 pcmLoop(2000.0f, 4000.0f, 3000.0f, rampSamples(200), 0.8f)});
    SteadyLoopRuntimeSettings lowerOnly = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(300), 0.5f)});
    SteadyLoopSoundGenerator overlap;
    SteadyLoopSoundGenerator single;
    ASSERT_TRUE(overlap.setLoops(&both));
    ASSERT_TRUE(single.setLoops(&lowerOnly));
    // 2000 RPM is where the overlap begins: f is 0, so the lower loop has weight 1 and the upper
    // one 0.
    overlap.setRpm(2000.0f);
    single.setRpm(2000.0f);

    EXPECT_EQ(overlap.getVoiceA().gain, 0.5f);
    EXPECT_EQ(overlap.getVoiceB().loopIndex, 1) << "the silent upper loop is still assigned";
    EXPECT_EQ(overlap.getVoiceB().gain, 0.0f);
    // Compared bit for bit: a voice with gain 0 must add nothing, not even a rounding difference.
    EXPECT_EQ(renderSamples(overlap, 1000), renderSamples(single, 1000));
}

TEST(SteadyLoopSoundGeneratorTest, RpmIsLimitedToTheLoopsRange)
{
    SteadyLoopRuntimeSettings settings = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(10), 0.7f)});
    SteadyLoopSoundGenerator generator;
    ASSERT_TRUE(generator.setLoops(&settings));
    EXPECT_EQ(generator.getMinRpm(), 1000.0f);
    EXPECT_EQ(generator.getMaxRpm(), 3000.0f);

    struct Case
    {
        float rpm;
        float played;
    };
    // Values outside the range are moved to its nearer end: 500 plays as 1000 and 9000 as 3000,
    // and the pitch follows the limited value.
    const Case cases[] = {{2500.0f, 2500.0f}, {500.0f, 1000.0f}, {9000.0f, 3000.0f}, {1000.0f, 1000.0f}};
    for (const Case& c : cases)
    {
        generator.setRpm(c.rpm);
        EXPECT_EQ(generator.getRpm(), c.played) << c.rpm;
        EXPECT_EQ(generator.getVoiceA().loopIndex, 0) << c.rpm;
        EXPECT_EQ(generator.getVoiceA().gain, 0.7f) << c.rpm;
        EXPECT_FLOAT_EQ(generator.getVoiceA().pitch, c.played / 2000.0f) << c.rpm;
        // A loop that plays alone sits in voice A, and -1 marks voice B as unused.
        EXPECT_EQ(generator.getVoiceB().loopIndex, -1) << c.rpm;
        EXPECT_EQ(generator.getVoiceB().gain, 0.0f) << c.rpm;
    }

    // Between two loops that do not meet, the first loop plays.
    SteadyLoopRuntimeSettings gap = settingsOf({pcmLoop(1000.0f, 2000.0f, 1500.0f, rampSamples(10)),
                                                pcmLoop(2500.0f, 3000.0f, 2800.0f, rampSamples(10))});
    SteadyLoopSoundGenerator gapGenerator;
    ASSERT_TRUE(gapGenerator.setLoops(&gap));
    // 2200 lies inside the overall range of 1000 to 3000, so it is not limited, yet neither loop
    // covers it. The first loop is then pitched beyond its own maximum of 2000, to about 1.47.
    gapGenerator.setRpm(2200.0f);
    EXPECT_EQ(gapGenerator.getVoiceA().loopIndex, 0);
    EXPECT_FLOAT_EQ(gapGenerator.getVoiceA().pitch, 2200.0f / 1500.0f);
    EXPECT_EQ(gapGenerator.getVoiceB().loopIndex, -1);
}

TEST(SteadyLoopSoundGeneratorTest, SettingTheSameRpmAgainChangesNothing)
{
    SteadyLoopRuntimeSettings settings = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(500), 0.5f),
                                                     pcmLoop(2000.0f, 4000.0f, 3000.0f, rampSamples(400), 0.8f)});
    // Two generators on the same settings: one gets the repeated RPM and the other does not, so a
    // difference in sound comes from that call.
    SteadyLoopSoundGenerator twice;
    SteadyLoopSoundGenerator once;
    ASSERT_TRUE(twice.setLoops(&settings));
    ASSERT_TRUE(once.setLoops(&settings));
    twice.setRpm(2600.0f);
    once.setRpm(2600.0f);
    const std::vector<float> first = renderSamples(twice, 300);
    ASSERT_EQ(first, renderSamples(once, 300));

    // Changed data would show if the weights were computed again.
    settings.loops[0].gain = 0.1f;
    // The voice is held by reference to follow later changes, while the phases and the gain are
    // copied to keep the values from before the call.
    const LoopVoice& a = twice.getVoiceA();
    const uint32_t phaseA = a.phase;
    const uint32_t phaseB = twice.getVoiceB().phase;
    const float gainA = a.gain;
    twice.setRpm(2600.0f);
    EXPECT_EQ(a.gain, gainA) << "no recomputation";
    EXPECT_EQ(a.phase, phaseA);
    EXPECT_EQ(twice.getVoiceB().phase, phaseB);
    // The gain is put back before rendering, so the comparison does not depend on whether the
    // generator reads it while it renders.
    settings.loops[0].gain = 0.5f;
    EXPECT_EQ(renderSamples(twice, 300), renderSamples(once, 300));
}

// A new RPM moves each voice's gain and pitch across the next block, from where they were
// heard to their new values, instead of in one step at the block's first sample: a loop
// entering the overlap rises from silence and one leaving it fades out.
TEST(SteadyLoopSoundGeneratorTest, GainsAndPitchMoveAcrossTheBlock)
{
    constexpr uint32_t kBlock = 100;
    // A sample value of 8192 is 0.25 as a float. With constant samples the pitch has no effect on
    // the output, so what is heard is the sum of the gains times 0.25.
    const float c = 8192.0f / 32768.0f;
    // 2250 is the middle of the overlap from 2000 to 2500, where both weights are the square root
    // of 0.5 and add up to about 1.414.
    const float half = std::sqrt(0.5f);
    SteadyLoopRuntimeSettings constant = settingsOf({pcmLoop(1000.0f, 2500.0f, 2000.0f, std::vector<int16_t>(400, 8192)),
                                                     pcmLoop(2000.0f, 3000.0f, 2500.0f, std::vector<int16_t>(400, 8192))});
    SteadyLoopSoundGenerator generator;
    ASSERT_TRUE(generator.setLoops(&constant));
    generator.setRpm(1500.0f);
    // Nothing was heard before this block, so there is no earlier gain to move from and the full
    // level is expected at the first sample.
    EXPECT_EQ(renderSamples(generator, kBlock), std::vector<float>(kBlock, c)) << "the first block at once";

    struct Step
    {
        const char* label;
        float rpm;
        float from;  // summed gain at the block's first sample
        float to;    // ... reached at its last
    };
    // The steps build on one another: each block starts at the level that the one before it
    // reached, so their order matters.
    const Step steps[] = {
        {"upper loop enters the overlap's middle", 2250.0f, 1.0f, 2.0f * half},
        {"held", 2250.0f, 2.0f * half, 2.0f * half},
        {"upper loop leaves below the overlap", 1500.0f, 2.0f * half, 1.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.label);
        generator.setRpm(step.rpm);
        const std::vector<float> out = renderSamples(generator, kBlock);
        for (uint32_t k = 0; k < kBlock; ++k)
        {
            // Sample 0 still has the old gain, and the last one is a hundredth of the way short of
            // the new gain. Entering the overlap, sample 50 is expected at 0.25 * (1 + 0.414 *
            // 0.5), about 0.302.
            const float expected = c * (step.from + (step.to - step.from) * static_cast<float>(k) / kBlock);
            ASSERT_NEAR(expected, out[k], 1e-5f) << "sample " << k;
        }
    }

    // Pitch 1 -> 1.1 on a loop whose samples count up by 100: the output's slope, that is
    // the read step, rises across the block instead of jumping.
    SteadyLoopRuntimeSettings counting = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(320))});
    ASSERT_TRUE(generator.setLoops(&counting));
    generator.setRpm(2000.0f);
    // These samples make pitch 1 the pitch last heard. Without them the next block would be the
    // first one and would start at 1.1 at once.
    renderSamples(generator, 10);
    generator.setRpm(2200.0f);
    const std::vector<float> out = renderSamples(generator, kBlock);
    // Neighbouring samples of the loop differ by 100, so dividing by that difference turns the
    // output's slope into the number of loop samples read per output sample. About 115 of the 320
    // samples are passed, so no restart disturbs the slope.
    auto stepAt = [&](uint32_t k) { return (out[k + 1] - out[k]) / (rampValue(1) - rampValue(0)); };
    EXPECT_NEAR(1.0f, stepAt(0), 0.005f);
    EXPECT_NEAR(1.05f, stepAt(kBlock / 2), 0.005f);
    // The last usable index is kBlock - 2, since the function also reads the sample after it.
    EXPECT_NEAR(1.1f, stepAt(kBlock - 2), 0.005f);
}

TEST(SteadyLoopSoundGeneratorTest, RefreshedGainsTakeEffectAtTheSameRpmWithoutMovingTheLoops)
{
    SteadyLoopRuntimeSettings settings = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(500), 0.5f),
                                                     pcmLoop(2000.0f, 4000.0f, 3000.0f, rampSamples(400), 0.8f)});
    // At 1500 RPM voice B is unused with loop -1 and gain 0, so the checks on it also show that
    // the refresh does not wake it.
    for (float rpm : {2600.0f, 1500.0f})  // in the overlap, one loop alone
    {
        SteadyLoopSoundGenerator generator;
        ASSERT_TRUE(generator.setLoops(&settings));
        generator.setRpm(rpm);
        renderSamples(generator, 300);
        const LoopVoice& a = generator.getVoiceA();
        const LoopVoice& b = generator.getVoiceB();
        const uint32_t phaseA = a.phase;
        const uint32_t phaseB = b.phase;
        const int32_t loopA = a.loopIndex;
        const int32_t loopB = b.loopIndex;
        const float gainA = a.gain;
        const float gainB = b.gain;

        settings.loops[0].gain = 0.25f;  // half of 0.5
        settings.loops[1].gain = 0.0f;
        // A changed gain in the settings is not picked up by repeating the RPM. The refresh
        // followed by setRpm brings it in, and neither call may touch the phases, as that would
        // make the loops jump.
        generator.refreshGains();
        generator.setRpm(rpm);
        EXPECT_FLOAT_EQ(a.gain, gainA / 2.0f) << rpm;
        EXPECT_EQ(b.gain, 0.0f) << rpm;
        EXPECT_EQ(a.phase, phaseA) << rpm;
        EXPECT_EQ(b.phase, phaseB) << rpm;
        EXPECT_EQ(a.loopIndex, loopA) << rpm;
        EXPECT_EQ(b.loopIndex, loopB) << rpm;

        // Once taken, the same RPM changes nothing again.
        settings.loops[0].gain = 0.5f;
        // Going back to the old values serves two ends: the repeated RPM must ignore them until
        // the next refresh, and the second pass of the loop starts from the original gains.
        settings.loops[1].gain = 0.8f;
        generator.setRpm(rpm);
        EXPECT_FLOAT_EQ(a.gain, gainA / 2.0f) << rpm;
        generator.refreshGains();
        generator.setRpm(rpm);
        EXPECT_FLOAT_EQ(a.gain, gainA) << rpm;
        EXPECT_FLOAT_EQ(b.gain, gainB) << rpm;
    }
}

TEST(SteadyLoopSoundGeneratorTest, EmptyOrMissingLoopsGiveSilence)
{
    // No settings are attached here, so an RPM has no range to be limited to and getRpm stays at
    // 0.
    SteadyLoopSoundGenerator detached;
    detached.setRpm(2000.0f);
    EXPECT_EQ(detached.getRpm(), 0.0f);
    EXPECT_EQ(detached.getMinRpm(), 0.0f);
    EXPECT_EQ(detached.getMaxRpm(), 0.0f);
    EXPECT_TRUE(allZero(renderSamples(detached, 5000)));

    SteadyLoopRuntimeSettings empty;
    SteadyLoopSoundGenerator generator;
    // An empty list is accepted, unlike broken data: setLoops returns true and the generator
    // simply stays silent.
    EXPECT_TRUE(generator.setLoops(&empty));
    generator.start();
    generator.setRpm(2000.0f);
    EXPECT_EQ(generator.getMinRpm(), 0.0f);
    EXPECT_EQ(generator.getMaxRpm(), 0.0f);
    EXPECT_TRUE(allZero(renderSamples(generator, 5000)));
    // A count of 0 is a valid request, made here with an empty output vector.
    EXPECT_TRUE(allZero(renderSamples(generator, 0)));
}

// ---- PCM and Ogg playback ----

TEST(SteadyLoopSoundGeneratorTest, PcmLoopRestartsAfterItsLastSample)
{
    // At pitch 1 the output runs one sample behind the read position: sample 0 twice,
    // then 1..98, and the next pass starts over.
    SteadyLoopRuntimeSettings settings = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(100))});
    SteadyLoopSoundGenerator generator;
    ASSERT_TRUE(generator.setLoops(&settings));
    generator.setRpm(2000.0f);
    const std::vector<float> out = renderSamples(generator, 250);
    for (uint32_t k = 0; k < 250; ++k)
    {
        const uint32_t inLoop = k % 100;
        // Output 1 reads sample 0 and output 99 reads sample 98; output 100 starts over with
        // sample 0 instead of reading sample 99 first.
        const float expected = rampValue(inLoop == 0 ? 0 : inLoop - 1);
        ASSERT_FLOAT_EQ(out[k], expected) << "output sample " << k;
    }

    // At pitch 1.5 the fraction survives the restart: 99 -> 100.5 reads 0.5.
    SteadyLoopSoundGenerator faster;
    ASSERT_TRUE(faster.setLoops(&settings));
    faster.setRpm(3000.0f);
    // Positions advance by 1.5 per output sample, so index 66 stands at 99, the last whole
    // position inside the 100-sample loop.
    const std::vector<float> fast = renderSamples(faster, 70);
    EXPECT_FLOAT_EQ(fast[66], rampValue(98)) << "position 99.0 reads sample 98";
    EXPECT_FLOAT_EQ(fast[67], rampValue(0)) << "position 100.5 restarts at 0.5, between sample 0 and itself";
    EXPECT_FLOAT_EQ(fast[68], rampValue(1)) << "position 2.0";
    // A position blends the sample before its whole part with the one at it: 3.5 lies halfway
    // between samples 2 and 3.
    EXPECT_FLOAT_EQ(fast[69], (rampValue(2) + rampValue(3)) * 0.5f) << "position 3.5";
}

TEST(SteadyLoopSoundGeneratorTest, PitchFollowsRpmOverRootWithinTheRange)
{
    SteadyLoopRuntimeSettings settings = settingsOf({pcmLoop(1000.0f, 4000.0f, 2000.0f, toPcm16(sineLoop()))});
    struct Case
    {
        float rpm;
        double frequency;
    };
    // The frequency scales with RPM over the root of 2000, so 3000 gives 300 * 1.5 = 450 Hz. 9000
    // is limited to 4000 and gives twice the pitch, and 200 is limited to 1000 and gives half.
    const Case cases[] = {{2000.0f, 300.0}, {3000.0f, 450.0}, {1500.0f, 225.0}, {9000.0f, 600.0}, {200.0f, 150.0}};
    for (const Case& c : cases)
    {
        // A new generator per case starts at the new pitch directly; on a used one the first block
        // would glide from the last pitch and spoil the measurement.
        SteadyLoopSoundGenerator generator;
        ASSERT_TRUE(generator.setLoops(&settings));
        generator.setRpm(c.rpm);
        EXPECT_NEAR(measuredFrequency(renderSamples(generator, kRate)), c.frequency, c.frequency * 1e-3) << c.rpm;
    }
}

TEST(SteadyLoopSoundGeneratorTest, OggLoopMatchesItsPcmOriginal)
{
    const std::vector<float> sine = sineLoop();
    SteadyLoopRuntimeSettings pcm = settingsOf({pcmLoop(1000.0f, 4000.0f, 2000.0f, toPcm16(sine))});
    SteadyLoopRuntimeSettings ogg = settingsOf({oggLoop(1000.0f, 4000.0f, 2000.0f, sine)});
    for (float rpm : {3000.0f, 1300.0f})
    {
        SteadyLoopSoundGenerator pcmGenerator;
        SteadyLoopSoundGenerator oggGenerator;
        ASSERT_TRUE(pcmGenerator.setLoops(&pcm));
        ASSERT_TRUE(oggGenerator.setLoops(&ogg));
        // Starting opens the decoder that an Ogg loop needs. The PCM generator is left unstarted,
        // as its samples are read straight from memory.
        oggGenerator.start();
        pcmGenerator.setRpm(rpm);
        oggGenerator.setRpm(rpm);
        const std::vector<float> fromPcm = renderSamples(pcmGenerator, kRate);
        const std::vector<float> fromOgg = renderSamples(oggGenerator, kRate);
        EXPECT_NEAR(measuredFrequency(fromOgg), measuredFrequency(fromPcm), 0.5) << rpm;
        // Vorbis is lossy, so frequency and level are compared within a tolerance instead of
        // sample by sample.
        EXPECT_NEAR(rms(fromOgg), rms(fromPcm), 0.03 * rms(fromPcm)) << rpm;
        EXPECT_GT(rms(fromOgg), 0.3) << "a sine of amplitude 0.5";
    }
}

TEST(SteadyLoopSoundGeneratorTest, StartStopAndRestartDriveTheDecoders)
{
    SteadyLoopRuntimeSettings settings = settingsOf({oggLoop(1000.0f, 4000.0f, 2000.0f, sineLoop(), 0.9f)});
    SteadyLoopSoundGenerator generator;
    ASSERT_TRUE(generator.setLoops(&settings));
    // Choosing an RPM is allowed before start; it selects the loop, but an Ogg loop stays silent
    // until its decoder is open.
    generator.setRpm(2700.0f);
    EXPECT_TRUE(allZero(renderSamples(generator, 1000))) << "no decoder before start";

    generator.start();
    const std::vector<float> first = renderSamples(generator, 6000);
    EXPECT_FALSE(allZero(first));
    generator.restart();
    // Exact equality needs more than a rewound decoder: the read position, the gain and the pitch
    // must also match those of the first run.
    EXPECT_EQ(renderSamples(generator, 6000), first) << "restart rewinds the decoder";

    generator.stop();
    EXPECT_TRUE(allZero(renderSamples(generator, 1000))) << "stop closes the decoder";
    generator.start();
    // Follows start because the 1000 silent samples were rendered in between; restart puts
    // playback back to the beginning before the comparison.
    generator.restart();
    EXPECT_EQ(renderSamples(generator, 6000), first);

    // reset forgets the selection: silence until the next RPM.
    generator.reset();
    EXPECT_EQ(generator.getRpm(), 0.0f);
    EXPECT_EQ(generator.getVoiceA().loopIndex, -1);
    EXPECT_TRUE(allZero(renderSamples(generator, 1000)));
    // There is no start call after the reset, yet the output matches the first run: the decoders
    // stay open and play from the beginning again.
    generator.setRpm(2700.0f);
    EXPECT_EQ(renderSamples(generator, 6000), first);
}

TEST(SteadyLoopSoundGeneratorTest, SetLoopsRefusesBrokenOggData)
{
    SteadyLoopRuntimeSettings settings =
        settingsOf({oggLoop(1000.0f, 3000.0f, 2000.0f, sineLoop()),
                    oggBytesLoop(2000.0f, 4000.0f, 3000.0f, "OggS but not really", 4410)});
    settings.loops[1].name = "C:/engine/broken.ogg";
    SteadyLoopSoundGenerator generator;
    CapturedLog log;
    // One broken stream refuses the whole list, although the first loop could be played. The error
    // names the loop that failed.
    EXPECT_FALSE(generator.setLoops(&settings));
    EXPECT_EQ(log.errors, "Ogg Vorbis decoder failed to initialize (is the ogg data broken?) 'C:/engine/broken.ogg'");
    // After a refusal the calls that normally follow must still be harmless and give silence,
    // since a caller may go on without looking at the result.
    generator.setRpm(2500.0f);
    generator.start();
    EXPECT_EQ(generator.getMaxRpm(), 0.0f) << "detached";
    EXPECT_TRUE(allZero(renderSamples(generator, 1000)));

    // Data that is never played is not probed.
    settings.loops[1].numSamples = 0;
    // Removes the earlier error, so the empty log afterwards speaks for the second setLoops alone.
    log.errors.clear();
    EXPECT_TRUE(generator.setLoops(&settings));
    EXPECT_EQ(log.errors, "");
}

// ---- Hand-over between loops ----

TEST(SteadyLoopSoundGeneratorTest, PcmLoopEnteringFromBelowStartsAtTheScaledPosition)
{
    // Upper root twice the lower one; the upper loop holds 1000 samples.
    struct Case
    {
        uint32_t rendered;    // at 1500 RPM, pitch 0.75 on the lower loop
        uint32_t lowerPhase;  // rendered * 3072
        uint32_t upperPhase;  // twice that, wrapped into 1000 samples
    };
    // Phases count samples with 12 fraction bits, so pitch 0.75 adds 0.75 * 4096 = 3072 per output
    // sample. After 1001 samples the lower loop is at 750.75; doubled that is 1501.5, which wraps
    // to 501.5 in the 1000-sample loop, hence the added 2048.
    const Case cases[] = {{100, 307200, 614400}, {1000, 3072000, 500u << 12}, {1001, 3075072, (501u << 12) | 2048}};
    for (const Case& c : cases)
    {
        SteadyLoopRuntimeSettings settings = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(2000)),
                                                         pcmLoop(2000.0f, 4000.0f, 4000.0f, rampSamples(1000))});
        SteadyLoopSoundGenerator generator;
        ASSERT_TRUE(generator.setLoops(&settings));
        generator.setRpm(1500.0f);
        renderSamples(generator, c.rendered);
        ASSERT_EQ(generator.getVoiceA().phase, c.lowerPhase);
        // 2500 lies in the overlap of 2000 to 3000, so the upper loop joins as voice B. Its start
        // is scaled by the ratio of the roots, which keeps both loops at the same point of the
        // engine cycle.
        generator.setRpm(2500.0f);
        EXPECT_EQ(generator.getVoiceA().phase, c.lowerPhase) << c.rendered;
        EXPECT_EQ(generator.getVoiceB().loopIndex, 1);
        EXPECT_EQ(generator.getVoiceB().phase, c.upperPhase) << c.rendered;
        // Moving inside the overlap keeps the positions.
        generator.setRpm(2600.0f);
        EXPECT_EQ(generator.getVoiceB().phase, c.upperPhase) << c.rendered;
    }
}

TEST(SteadyLoopSoundGeneratorTest, PcmLoopEnteringFromAboveTakesItsStateAlong)
{
    SteadyLoopRuntimeSettings settings = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(2000)),
                                                     pcmLoop(2000.0f, 4000.0f, 4000.0f, rampSamples(1000))});
    SteadyLoopSoundGenerator generator;
    ASSERT_TRUE(generator.setLoops(&settings));
    // Above the lower loop's maximum the upper loop plays alone, and so it sits in voice A.
    generator.setRpm(3500.0f);
    renderSamples(generator, 250);
    ASSERT_EQ(generator.getVoiceA().loopIndex, 1);
    // 3500 over a root of 4000 is pitch 0.875, or 3584 per sample; 250 samples give 896000, which
    // is 218.75 loop samples.
    ASSERT_EQ(generator.getVoiceA().phase, 250u * 3584u);
    const float* upperBuffer = generator.getVoiceA().decodeBuffer.get();

    // Going down into the overlap, the upper loop moves from voice A to voice B to make room for
    // the lower one. Its phase must go with it, while the lower loop starts at half that position,
    // 109.375.
    generator.setRpm(2500.0f);
    EXPECT_EQ(generator.getVoiceB().loopIndex, 1);
    EXPECT_EQ(generator.getVoiceB().phase, 896000u);
    EXPECT_EQ(generator.getVoiceB().decodeBuffer.get(), upperBuffer) << "buffers move with the loop";
    EXPECT_EQ(generator.getVoiceA().loopIndex, 0);
    EXPECT_EQ(generator.getVoiceA().phase, 448000u) << "half of 218.75 samples";
}

// The upper loop, handed from voice to voice while the RPM moves through the overlap's
// top (where the lower loop has weight 0), must sound exactly as if it played alone.
TEST(SteadyLoopSoundGeneratorTest, LoopMovingBetweenVoicesContinuesSeamlessly)
{
    for (bool ogg : {false, true})
    {
        const std::vector<float> sine = sineLoop(300.0);
        // Built anew at each call, because a loop owns its buffer and each of the two settings
        // needs its own.
        auto upper = [&]() {
            return ogg ? oggLoop(2000.0f, 4000.0f, 4000.0f, sine, 0.9f)
                       : pcmLoop(2000.0f, 4000.0f, 4000.0f, toPcm16(sine), 0.9f);
        };
        SteadyLoopRuntimeSettings both = settingsOf({pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(2000)), upper()});
        SteadyLoopRuntimeSettings alone = settingsOf({upper()});
        SteadyLoopSoundGenerator handed;
        SteadyLoopSoundGenerator reference;
        ASSERT_TRUE(handed.setLoops(&both));
        ASSERT_TRUE(reference.setLoops(&alone));
        handed.start();
        reference.start();

        std::vector<float> handedOut;
        std::vector<float> referenceOut;
        // single upper -> overlap top (enters from above) -> single upper -> overlap top
        for (float rpm : {3500.0f, 3000.0f, 3300.0f, 3000.0f, 3900.0f})
        {
            handed.setRpm(rpm);
            reference.setRpm(rpm);
            // The block length does not divide the 4410-sample loop, so the changes of voice fall
            // in the middle of the recording, where a lost position would be heard.
            const std::vector<float> h = renderSamples(handed, 1234);
            const std::vector<float> r = renderSamples(reference, 1234);
            handedOut.insert(handedOut.end(), h.begin(), h.end());
            referenceOut.insert(referenceOut.end(), r.begin(), r.end());
        }
        // Bit for bit, since the same loop at the same pitches must give the same samples
        // whichever voice plays it.
        EXPECT_EQ(handedOut, referenceOut) << (ogg ? "Ogg" : "PCM");
        EXPECT_FALSE(allZero(handedOut));
    }
}

TEST(SteadyLoopSoundGeneratorTest, OggLoopEnteringFromBelowStartsAtTheScaledPosition)
{
    // After one sample at pitch 0.75 the lower loop sits at fraction 0.75; scaled by the
    // root ratio 2 that is 1.5: the upper decoder moves to sample 1 and keeps 0.5.
    const std::vector<float> sine = sineLoop(300.0);
    // The lower loop has another frequency, so some of its sound left in the output would not pass
    // for the upper loop.
    SteadyLoopRuntimeSettings both = settingsOf({oggLoop(1000.0f, 3000.0f, 2000.0f, sineLoop(500.0)),
                                                 oggLoop(2000.0f, 4000.0f, 4000.0f, sine)});
    SteadyLoopRuntimeSettings alone = settingsOf({oggLoop(2000.0f, 4000.0f, 4000.0f, sine)});
    SteadyLoopSoundGenerator handed;
    SteadyLoopSoundGenerator reference;
    ASSERT_TRUE(handed.setLoops(&both));
    ASSERT_TRUE(reference.setLoops(&alone));
    handed.start();
    reference.start();

    handed.setRpm(1500.0f);
    renderSamples(handed, 1);
    ASSERT_EQ(handed.getVoiceA().phase, 3072u);
    handed.setRpm(3000.0f);  // top of the overlap: the upper loop alone, pitch 0.75
    // The position of 1.5 is split: the decoder skips the whole sample and the phase keeps the
    // half, 2048 of 4096.
    EXPECT_EQ(handed.getVoiceB().phase, 2048u);
    // Nothing has been decoded for the new loop yet, and samples of a former loop must not be left
    // in the buffer.
    EXPECT_EQ(handed.getVoiceB().bufferedSamples, 0);
    EXPECT_EQ(handed.getVoiceA().gain, 0.0f);

    // Read positions 1.5, 2.25, 3.0, ...: the reference from 0 reaches them two samples later.
    // The first sample still has the lower loop's gain (the gains ramp across a call).
    reference.setRpm(3000.0f);
    renderSamples(handed, 1);
    renderSamples(reference, 1);
    const std::vector<float> h = renderSamples(handed, 3000);
    // Two samples more than the other render, because the comparison reads the reference at k + 2.
    // After the single samples above, the handed generator goes on at 2.25 and the reference at
    // 0.75, which reaches 2.25 two steps later.
    const std::vector<float> r = renderSamples(reference, 3002);
    for (size_t k = 0; k < h.size(); ++k)
        ASSERT_NEAR(h[k], r[k + 2], 1e-5) << "output sample " << k;
}

// ---- Faults the audio thread must survive ----

TEST(SteadyLoopSoundGeneratorTest, SetLoopsRefusesRootsThatAreNotAboveZero)
{
    // NaN fails every ordered comparison, and infinity is above 0 yet must be refused as well, so
    // a plain test for root <= 0 would miss both.
    const float roots[] = {0.0f, -2000.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::infinity()};
    // The text shown for the root at the same index above; the two arrays must be kept in step.
    const char* shown[] = {"0.00", "-2000.00", "nan", "inf"};
    for (size_t k = 0; k < 4; ++k)
    {
        SteadyLoopRuntimeSettings settings = settingsOf({pcmLoop(500.0f, 1500.0f, 1000.0f, rampSamples(100)),
                                                         pcmLoop(1000.0f, 3000.0f, 2000.0f, rampSamples(100))});
        settings.loops[1].rpmRoot = roots[k];
        settings.loops[1].name = "high.wav";
        SteadyLoopSoundGenerator generator;
        CapturedLog log;
        // The loop at index 0 is valid, so this also shows that the check goes through the whole
        // list.
        EXPECT_FALSE(generator.setLoops(&settings));
        EXPECT_EQ(log.errors, std::string("Error: SteadyLoopSoundGenerator::setLoops: invalid RPM root. Loop=1 "
                                          "'high.wav' @") +
                                  shown[k] + " RPM Root, must be above 0.\n");
        generator.setRpm(2500.0f);
        EXPECT_EQ(generator.getMinRpm(), 0.0f) << "detached";
        EXPECT_TRUE(allZero(renderSamples(generator, 3000)));
    }
}

TEST(SteadyLoopSoundGeneratorTest, OggStreamThatYieldsNothingRendersSilence)
{
    // Valid headers but no audio: the decoder opens and every read, even right after a
    // rewind, gives 0 samples.
    size_t headerBytes = 0;
    // The encoder also reports how many bytes the headers take, so the stream can be cut just
    // behind them.
    const std::string ogg = encodeOgg(sineLoop(), 1, kRate, &headerBytes);
    // Two ways to have no audio: a stream encoded from zero samples, and one that ends directly
    // after its headers.
    for (const std::string& bytes : {encodeOgg({}, 1, kRate), ogg.substr(0, headerBytes)})
    {
        SteadyLoopRuntimeSettings settings = settingsOf({oggBytesLoop(1000.0f, 3000.0f, 2000.0f, bytes, 4410),
                                                         pcmLoop(2000.0f, 4000.0f, 3000.0f, rampSamples(500))});
        SteadyLoopSoundGenerator generator;
        // Accepted, because the decoder does open; that no samples come out shows up only while
        // rendering. A render that waited for data after a rewind would not return here.
        ASSERT_TRUE(generator.setLoops(&settings));
        generator.start();
        generator.setRpm(1500.0f);
        EXPECT_TRUE(allZero(renderSamples(generator, 5000)));
        // In the overlap the other loop still sounds.
        generator.setRpm(2500.0f);
        const std::vector<float> mixed = renderSamples(generator, 5000);
        EXPECT_FALSE(allZero(mixed));
        EXPECT_TRUE(allFinite(mixed));
    }
}

TEST(SteadyLoopSoundGeneratorTest, LongLoopWithRootRatioFourEntersWithoutOverflow)
{
    // Lower loop at 800 RPM played at pitch 3 for 100000 samples: position 300000.
    // Scaled by 3200 / 800 that is 1200000 samples, 2^32 and more in 20.12: it wraps
    // into the upper loop's 524287 samples at 151426.
    const uint32_t length = 524287;
    std::vector<int16_t> samples(length);
    // Values run from -10000 to 9999. The cast to int comes before the subtraction, which would
    // wrap around in unsigned arithmetic.
    for (uint32_t k = 0; k < length; ++k)
        samples[k] = static_cast<int16_t>(static_cast<int>((k * 37) % 20000) - 10000);
    SteadyLoopRuntimeSettings settings = settingsOf(
        {pcmLoop(700.0f, 2600.0f, 800.0f, samples), pcmLoop(2500.0f, 4000.0f, 3200.0f, samples)});
    SteadyLoopSoundGenerator generator;
    ASSERT_TRUE(generator.setLoops(&settings));
    // 2400 over a root of 800 is pitch 3, and the lower loop is long enough to reach position
    // 300000 without restarting.
    generator.setRpm(2400.0f);
    renderSamples(generator, 100000);
    ASSERT_EQ(generator.getVoiceA().phase, 300000u << 12);

    generator.setRpm(2550.0f);
    // 1200000 less twice 524287 leaves 151426. A product cut to 32 bits before the wrap would give
    // another position.
    EXPECT_EQ(generator.getVoiceB().phase, 151426u << 12);
    const std::vector<float> out = renderSamples(generator, 10000);
    EXPECT_TRUE(allFinite(out));
    EXPECT_FALSE(allZero(out));
}

TEST(SteadyLoopSoundGeneratorTest, ExtremePitchesStayInsideTheBuffers)
{
    // One loop pinned to 1000 RPM; its root sets the pitch. An Ogg loop plays as long as
    // one output step fits its 4096-sample decode buffer and is silent above that.
    // At the pitch cap and above, a PCM loop's step lands on its first sample (0 here)
    // every time.
    struct Case
    {
        float pitch;
        bool pcmSounds;
        bool oggSounds;
    };
    // For Ogg the limit falls between 4090 and 4094. The last two pitches are so high that the PCM
    // loop, too, is expected to give nothing but zeros.
    const Case cases[] = {{0.001f, true, true},     {1.0f, true, true},     {3.99f, true, true},
                          {100.0f, true, true},     {1024.0f, true, true},  {1500.0f, true, true},
                          {4090.0f, true, true},    {4094.0f, true, false}, {600000.0f, false, false},
                          {1e30f, false, false}};
    const std::vector<float> sine = sineLoop(300.0);
    for (const Case& c : cases)
    {
        for (bool ogg : {false, true})
        {
            // Dividing the fixed RPM by the wanted pitch gives the root: pitch 100 needs a root of
            // 10. Even 1e30 leaves a root above 0, so setLoops accepts it.
            const float root = 1000.0f / c.pitch;
            SteadyLoopRuntimeSettings settings = settingsOf(
                {ogg ? oggLoop(1000.0f, 1000.0f, root, sine) : pcmLoop(1000.0f, 1000.0f, root, toPcm16(sine))});
            SteadyLoopSoundGenerator generator;
            ASSERT_TRUE(generator.setLoops(&settings));
            generator.start();
            generator.setRpm(1000.0f);
            if (!ogg && c.pitch > SteadyLoopSoundGenerator::kMaxPitch)
            {
                renderSamples(generator, 1);
                // The phase may stand far beyond the 4410-sample loop between two output samples.
                // The step is limited so that it still fits, as 524287 * 4096 is just under 2^31.
                EXPECT_EQ(generator.getVoiceA().phase, 524287u << 12) << "the step stops below 2^31";
            }
            const std::vector<float> out = renderSamples(generator, 2100);
            const std::string where = std::string(ogg ? "Ogg" : "PCM") + " at pitch " + std::to_string(c.pitch);
            EXPECT_TRUE(allFinite(out)) << where;
            // Where sound is expected, the first ten samples are left out, so that a short burst
            // at the start does not count as playing. Silence is checked from the first sample on.
            if (ogg ? c.oggSounds : c.pcmSounds)
                EXPECT_FALSE(allZero(std::vector<float>(out.begin() + 10, out.end()))) << where;
            else
                EXPECT_TRUE(allZero(out)) << where;
        }
    }
}

TEST(SteadyLoopSoundGeneratorTest, OggLoopTakenOverFromAPcmLoopReadsFromItsDecoder)
{
    // Touching ranges: 1500 -> 2500 RPM passes no overlap, so the voice keeps the PCM
    // loop's position (3000 samples) when the Ogg loop takes over.
    const std::vector<float> sine = sineLoop(300.0);
    SteadyLoopRuntimeSettings mixed = settingsOf({pcmLoop(1000.0f, 2000.0f, 1000.0f, toPcm16(sine)),
                                                  oggLoop(2000.0f, 3000.0f, 2000.0f, sine)});
    SteadyLoopRuntimeSettings alone = settingsOf({oggLoop(2000.0f, 3000.0f, 2000.0f, sine)});
    SteadyLoopSoundGenerator generator;
    SteadyLoopSoundGenerator reference;
    ASSERT_TRUE(generator.setLoops(&mixed));
    ASSERT_TRUE(reference.setLoops(&alone));
    generator.start();
    reference.start();
    generator.setRpm(1500.0f);
    renderSamples(generator, 2000);
    // Pitch 1.5 for 2000 samples gives 3000, a position well inside the loop that would be wrong
    // for the Ogg loop taking over the voice.
    ASSERT_EQ(generator.getVoiceA().phase, 3000u << 12);

    generator.setRpm(2500.0f);
    reference.setRpm(2500.0f);
    EXPECT_EQ(generator.getVoiceA().loopIndex, 1);
    // One sample in which the PCM loop fades out and the Ogg loop in, then the Ogg loop alone.
    renderSamples(generator, 1);
    renderSamples(reference, 1);
    // The match with a generator that began at 2500 RPM shows that the Ogg loop starts at its own
    // beginning and ignores the position left by the PCM loop.
    EXPECT_EQ(renderSamples(generator, 5000), renderSamples(reference, 5000));
}

// ---- Real-time rules ----

TEST(SteadyLoopSoundGeneratorTest, RenderingAllocatesNothingAfterStart)
{
    {
        // Checks the counter itself first: one that missed allocations would let the real test
        // pass for nothing.
        AllocationCounter counter;
        // Storing the pointer in a volatile variable keeps the allocation from being removed as
        // unused.
        static void* volatile sink = nullptr;
        sink = ::operator new(16);
        ::operator delete(sink);
        ASSERT_EQ(counter.count(), 1u) << "the counter must see allocations";
    }

    for (bool ogg : {false, true})
    {
        std::vector<LoopData> loops;
        for (int k = 0; k < 4; ++k)
        {
            // The roots are 1000 apart and reach 600 to each side, so neighbours overlap by 200
            // RPM: 1400 to 1600, 2400 to 2600 and 3400 to 3600.
            const float root = 1000.0f + 1000.0f * static_cast<float>(k);
            const std::vector<float> sine = sineLoop(200.0 + 50.0 * k);
            loops.push_back(ogg ? oggLoop(root - 600.0f, root + 600.0f, root, sine, 0.8f)
                                : pcmLoop(root - 600.0f, root + 600.0f, root, toPcm16(sine), 0.8f,
                                          -0.5f + 0.3f * static_cast<float>(k)));
        }
        SteadyLoopRuntimeSettings settings = settingsOf(std::move(loops));
        SteadyLoopSoundGenerator generator;
        ASSERT_TRUE(generator.setLoops(&settings));
        generator.start();
        generator.restart();
        // Sized for the largest render below and allocated before counting starts, so the test's
        // own buffer is not counted.
        std::vector<float> block(3000);
        generator.setRpm(1500.0f);
        // One block is rendered ahead of the count, so work done once at the first render is left
        // out of it.
        generator.render(1024, block.data());

        // Declared outside the counter's scope, so that the check and the text it builds run after
        // counting has ended.
        uint64_t allocations = 0;
        {
            AllocationCounter counter;
            // Up and down through every overlap, with hand-overs in both directions.
            for (int step = 0; step <= 160; ++step)
            {
                // Counts up from 0 to 80 and back to 0, which lets each overlap be entered from
                // below and from above.
                const int k = step <= 80 ? step : 160 - step;
                // Runs from 400 to 400 + 52.5 * 80 = 4600, the full range of the four loops. Steps
                // of 52.5 are small enough to land at least three times in each 200 RPM overlap.
                generator.setRpm(400.0f + 52.5f * static_cast<float>(k));
                // Mixing two block sizes makes the changes of loop fall at varying positions in
                // the recordings.
                generator.render(step % 3 == 0 ? 3000 : 1024, block.data());
            }
            allocations = counter.count();
        }
        EXPECT_EQ(allocations, 0u) << (ogg ? "Ogg" : "PCM") << " loops";
    }
}
