/*
 * Feeds impulses and steady signals through a ReverbProcessor and compares what comes out with
 * values worked out from the parameters. Most processor tests start from the same neutral
 * parameter set, change the few values under test, and then either read the processor's derived
 * taps and gains or measure the sound. A processor has to be updated with its parameters before it
 * processes a signal, and its state carries over between blocks, so each response is taken from a
 * fresh one. The preset table is checked separately, and every preset is then also run through the
 * processor.
 */
#include "audio/ReverbProcessor.h"

#include "audio/ReverbPresets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

namespace
{
constexpr float kRate = 48000.0f;
constexpr uint32_t kChannels = ReverbProcessor::kOutputChannels;

// The early-reflection taps as the processor places them, and their weights.
constexpr float kEarlyTapSeconds[] = {0.0043f, 0.0215f, 0.0225f, 0.0268f, 0.027f,  0.0298f, 0.0458f, 0.0485f, 0.0572f,
                                      0.0587f, 0.0595f, 0.0612f, 0.0707f, 0.0708f, 0.0726f, 0.0741f, 0.0753f, 0.0797f};
// Entry k weighs the tap at entry k of the times above. Both arrays must keep 18 entries, because
// the shelf test loops to a fixed 18.
constexpr float kEarlyTapWeights[] = {0.841f, 0.504f, 0.491f, 0.379f, 0.38f,  0.346f, 0.289f, 0.272f, 0.192f,
                                      0.193f, 0.217f, 0.181f, 0.18f,  0.181f, 0.176f, 0.142f, 0.167f, 0.134f};

// Plain values: unit gains, neutral shelves, a one-second decay without HF damping.
ReverbParameters plain()
{
    ReverbParameters v;
    v.gain = 1.0f;
    v.gainHF = 1.0f;
    v.gainLF = 1.0f;
    v.decayTime = 1.0f;
    v.decayHFRatio = 1.0f;
    v.reflectionsGain = 1.0f;
    v.reflectionsDelay = 0.01f;
    v.lateReverbGain = 1.0f;
    v.lateReverbDelay = 0.01f;
    v.HFReference = 5000.0f;
    v.LFReference = 250.0f;
    return v;
}

// The four interleaved output channels for the input, processed in blocks of 512.
std::vector<float> run(ReverbProcessor& processor, const std::vector<float>& input)
{
    std::vector<float> output(input.size() * kChannels);
    // The last block may be shorter: 30000 frames make 58 full blocks and one of 304.
    for (size_t done = 0; done < input.size(); done += 512)
    {
        const uint32_t frames = static_cast<uint32_t>(std::min<size_t>(512, input.size() - done));
        // Input advances by one sample per frame and output by kChannels, so the block at frame
        // 512 writes from sample 2048.
        processor.process(input.data() + done, output.data() + done * kChannels, frames);
    }
    return output;
}

std::vector<float> impulse(size_t frames)
{
    std::vector<float> input(frames, 0.0f);
    input[0] = 1.0f;
    return input;
}

// The response of a fresh processor with these values to the input.
std::vector<float> response(const ReverbParameters& values, const std::vector<float>& input, float rate = kRate)
{
    ReverbProcessor processor(rate);
    processor.update(values);
    return run(processor, input);
}

// Silence returns the sample count, which is larger than any frame index and so cannot pass for an
// arrival. The comparison with zero is exact, so even the faintest sample counts as the start.
size_t firstNonZeroFrame(const std::vector<float>& output)
{
    for (size_t i = 0; i < output.size(); ++i)
    {
        if (output[i] != 0.0f)
            return i / kChannels;
    }
    return output.size();
}

// Mean square of channel 0 over frames [from, from + count).
double meanSquare(const std::vector<float>& output, size_t from, size_t count)
{
    // The caller keeps from + count within the output and count above zero; a count of zero would
    // divide zero by zero.
    double sum = 0.0;
    for (size_t i = from; i < from + count; ++i)
        sum += static_cast<double>(output[i * kChannels]) * output[i * kChannels];
    return sum / static_cast<double>(count);
}
}

TEST(ReverbPresetTest, PresetsOfThePublishedTableAndOurOwn)
{
    // 5 repeats 0 (the generic room) whole.
    EXPECT_EQ(0, std::memcmp(&reverbPreset(0), &reverbPreset(5), sizeof(ReverbProperties)));
    EXPECT_FLOAT_EQ(1.49f, reverbPreset(0).decayTime);
    EXPECT_FLOAT_EQ(0.3162f, reverbPreset(0).gain);
    // The hangar without its low frequencies.
    EXPECT_EQ(0.0f, reverbPreset(1).gainLF);
    EXPECT_FLOAT_EQ(10.05f, reverbPreset(1).decayTime);
    EXPECT_FLOAT_EQ(7.43f, reverbPreset(8).decayTime);
    EXPECT_FLOAT_EQ(3762.6001f, reverbPreset(9).HFReference);
    // Our own rooms: the used values as given, the others neutral.
    EXPECT_FLOAT_EQ(1320.0f, reverbPreset(10).HFReference);
    // Zero decay values stay zero in the table; raising them to a usable minimum is left to the
    // processor, as ZeroDecayIsHeldAtTheSmallestDecay checks.
    EXPECT_EQ(0.0f, reverbPreset(14).decayTime);
    EXPECT_EQ(0.0f, reverbPreset(14).decayHFRatio);
    EXPECT_FLOAT_EQ(203.224f, reverbPreset(15).LFReference);
    for (uint32_t i = 10; i < kReverbPresetCount; ++i)
    {
        const ReverbProperties& p = reverbPreset(i);
        EXPECT_EQ(1.0f, p.density) << i;
        EXPECT_EQ(1.0f, p.decayLFRatio) << i;
        EXPECT_EQ(0.25f, p.echoTime) << i;
        EXPECT_FLOAT_EQ(0.9943f, p.airAbsorptionGainHF) << i;
        EXPECT_EQ(0.0f, p.roomRolloffFactor) << i;
        EXPECT_EQ(1, p.decayHFLimit) << i;
    }
}

TEST(ReverbProcessorTest, DelaysAreHeldToTheirLongestValues)
{
    struct Case
    {
        float reflections;
        float late;
        float usedReflections;
        float usedLate;
    };
    // The first row exceeds both limits and the second sits exactly on them. The last shows that
    // reflections also have a lower limit: 0.0001 s at 48 kHz is 4.8 samples, cut to tap 4. The
    // late delay has none, so its tap is 4 as well.
    const Case cases[] = {
        {0.5f, 0.2f, 0.3f, 0.1f},
        {0.3f, 0.1f, 0.3f, 0.1f},
        {0.02f, 0.05f, 0.02f, 0.05f},
        {0.0f, 0.0f, 0.0001f, 0.0f},
    };
    for (const Case& c : cases)
    {
        ReverbParameters v = plain();
        v.reflectionsDelay = c.reflections;
        v.lateReverbDelay = c.late;
        ReverbProcessor processor(kRate);
        processor.update(v);
        EXPECT_EQ(static_cast<uint32_t>(c.usedReflections * kRate), processor.getReflectionsTap()) << c.reflections;
        // The late tap counts from the input, not from the reflections tap: 0.1 s + 0.3 s gives
        // 19200. The seconds are added before the cut to whole samples, since cutting each delay
        // first could come out one sample lower.
        EXPECT_EQ(static_cast<uint32_t>((c.usedLate + c.usedReflections) * kRate), processor.getLateTap())
            << c.reflections << " " << c.late;
    }

    // Heard: 0.5 s of reflections delay sounds as 0.3 s, 0.2 s of late delay as 0.1 s.
    const std::vector<float> input = impulse(30000);
    ReverbParameters longest = plain();
    longest.reflectionsDelay = 0.3f;
    longest.lateReverbDelay = 0.1f;
    ReverbParameters beyond = plain();
    beyond.reflectionsDelay = 0.5f;
    beyond.lateReverbDelay = 0.2f;
    // Exact equality is fair because both runs should compute with the same held delays. The 30000
    // frames last 0.625 s, so the late part from frame 19200 is compared too.
    EXPECT_EQ(response(longest, input), response(beyond, input));

    // The reflections arrive with the delay and the first early tap; without them the late
    // reverb starts at the late delay beyond the reflections delay.
    ReverbParameters earlyOnly = longest;
    earlyOnly.lateReverbGain = 0.0f;
    // Here the two delays are cut to samples separately: 14400 + 206 = frame 14606.
    EXPECT_EQ(static_cast<size_t>(0.3f * kRate) + static_cast<size_t>(0.0043f * kRate),
              firstNonZeroFrame(response(earlyOnly, input)));
    ReverbParameters lateOnly = longest;
    lateOnly.reflectionsGain = 0.0f;
    EXPECT_EQ(static_cast<size_t>(0.4f * kRate), firstNonZeroFrame(response(lateOnly, input)));
}

TEST(ReverbProcessorTest, ShelvesCutTheLowsAndTheHighsOfTheInput)
{
    // Early reflections only, so the output is the shelved input through the 18 taps.
    ReverbParameters v = plain();
    v.lateReverbGain = 0.0f;
    v.gainLF = 0.25f;
    v.gainHF = 0.5f;
    const float weightSum = std::accumulate(std::begin(kEarlyTapWeights), std::end(kEarlyTapWeights), 0.0f);
    // Delaying an alternating signal by an odd number of samples flips its sign, so such taps
    // subtract. The tap at 0.0043 s falls on sample 206 and adds 0.841; the one at 0.0572 s falls
    // on 2745 and subtracts 0.192.
    float alternatingSum = 0.0f;
    for (size_t k = 0; k < 18; ++k)
    {
        const uint32_t tap = static_cast<uint32_t>(kEarlyTapSeconds[k] * kRate);
        alternatingSum += (tap % 2 == 0 ? 1.0f : -1.0f) * kEarlyTapWeights[k];
    }

    // A constant passes the low shelf at gainLF; the highest frequency (alternating signs)
    // passes the high shelf at gainHF.
    const std::vector<float> constant(96000, 1.0f);
    std::vector<float> out = response(v, constant);
    // The last frame is read so that the filters have settled and all taps are filled. The weights
    // add up to about 5.265, which gives about 1.316 at a quarter gain; gainHF must leave a
    // constant untouched.
    EXPECT_NEAR(weightSum * 0.25f, out[(96000 - 1) * kChannels], 1e-3f);
    std::vector<float> alternating(48000);
    for (size_t i = 0; i < alternating.size(); ++i)
        alternating[i] = i % 2 == 0 ? 1.0f : -1.0f;
    out = response(v, alternating);
    const size_t last = alternating.size() - 1;
    // Only magnitudes are compared, because the sign depends on the parity of the last frame and
    // of the reflections delay.
    EXPECT_NEAR(std::fabs(alternatingSum) * 0.5f, std::fabs(out[last * kChannels]), 1e-3f);
    for (uint32_t c = 1; c < kChannels; ++c)
        EXPECT_EQ(out[last * kChannels], out[last * kChannels + c]) << "the early part is the same on every channel";
}

TEST(ReverbProcessorTest, EveryPresetGivesAFiniteTail)
{
    for (float rate : {44100.0f, 48000.0f})
    {
        for (uint32_t i = 0; i < kReverbPresetCount; ++i)
        {
            const std::vector<float> out =
                response(ReverbParameters::from(reverbPreset(i)), impulse(static_cast<size_t>(rate * 3)), rate);
            // Gathered into one flag so that a bad preset reports once instead of once per sample.
            bool finite = true;
            double energy = 0.0;
            for (float value : out)
            {
                finite = finite && std::isfinite(value);
                energy += static_cast<double>(value) * value;
            }
            EXPECT_TRUE(finite) << "preset " << i << " at " << rate << " Hz";
            // An impulse carries an energy of 1, summed here over four channels. The bound catches
            // feedback that grows yet is still finite after three seconds.
            EXPECT_LT(energy, 10.0) << "preset " << i << " at " << rate << " Hz";
            // The hangar's gainLF 0 silences the shelved input altogether.
            if (i != 1)
            {
                EXPECT_GT(energy, 0.0) << "preset " << i << " at " << rate << " Hz";
            }
        }
    }
}

TEST(ReverbProcessorTest, ZeroDecayIsHeldAtTheSmallestDecay)
{
    ReverbParameters zero = plain();
    zero.decayTime = 0.0f;
    zero.decayHFRatio = 0.0f;
    ReverbParameters smallest = plain();
    smallest.decayTime = ReverbProcessor::kMinDecay;
    smallest.decayHFRatio = ReverbProcessor::kMinDecay;
    ReverbProcessor a(kRate);
    a.update(zero);
    ReverbProcessor b(kRate);
    b.update(smallest);
    for (uint32_t line = 0; line < ReverbProcessor::kLateLineCount; ++line)
    {
        EXPECT_EQ(b.getFeedbackGain(line), a.getFeedbackGain(line));
        EXPECT_EQ(b.getDampingCoefficient(line), a.getDampingCoefficient(line));
        // Equality alone would accept the same infinity on both sides, so finiteness is checked as
        // well.
        EXPECT_TRUE(std::isfinite(a.getDampingCoefficient(line)));
    }
    EXPECT_EQ(b.getLateInputGain(), a.getLateInputGain());
}

TEST(ReverbProcessorTest, LateTailFallsSixtyDecibelsOverTheDecayTime)
{
    for (float decay : {0.8f, 1.5f})
    {
        ReverbParameters v = plain();
        // Without reflections the measured windows hold nothing but the late tail.
        v.reflectionsGain = 0.0f;
        v.decayTime = decay;
        ReverbProcessor processor(kRate);
        processor.update(v);
        for (uint32_t line = 0; line < ReverbProcessor::kLateLineCount; ++line)
        {
            // A factor of 0.001 is -60 dB, and each pass through a line takes its share of it.
            // With a decay of 0.8 s, or 38400 samples, a line of 3840 samples would need
            // 0.001^0.1, about 0.501.
            const double expected = std::pow(0.001, processor.getLateLineLength(line) / (kRate * decay));
            EXPECT_NEAR(expected, processor.getFeedbackGain(line), 1e-6) << line;
        }

        // Level of 100 ms windows, from 0.3 s after the onset over one decay time.
        const std::vector<float> out = run(processor, impulse(static_cast<size_t>(kRate * (decay + 1.0f))));
        const size_t window = static_cast<size_t>(0.1f * kRate);
        const size_t from = static_cast<size_t>(0.3f * kRate);
        // For 0.8 s the second window starts at 14400 + 38400 = 52800 and ends at 57600, well
        // inside the roughly 86400 frames rendered. The extra second in the impulse length leaves
        // this room.
        const size_t to = from + static_cast<size_t>(decay * kRate);
        // Mean squares are powers, hence the factor 10: a ratio of one million is 60 dB. The
        // tolerance is wide because the level of a short window fluctuates around the smooth
        // decay.
        const double fall = 10.0 * std::log10(meanSquare(out, from, window) / meanSquare(out, to, window));
        EXPECT_NEAR(60.0, fall, 6.0) << "decay time " << decay;
    }
}
