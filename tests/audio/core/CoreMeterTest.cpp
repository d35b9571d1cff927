// Per-voice level and loudness, measured while mixing.

#include "audio/core/Bus.h"
#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using SoLoud::Core;
using SoLoud::handle;

namespace
{
constexpr double kPi = 3.14159265358979323846;

MemorySound sine(float amplitude, double seconds, double frequency = 997.0)
{
    std::vector<float> samples(static_cast<size_t>(seconds * 44100.0));
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = amplitude * static_cast<float>(std::sin(2.0 * kPi * frequency * static_cast<double>(i) / 44100.0));
    return MemorySound(samples, 1);
}

// The voice has to be alive: a stopped handle gives -1, which the cast would turn into a huge slot
// number.
unsigned int slotOf(MixerFixture& mixer, handle voice)
{
    return static_cast<unsigned int>(mixer.core->getVoiceFromHandle(voice));
}

// Mixes whole blocks and drops a remainder: 2 s in blocks of 441 frames are 200 mixes.
void mixSeconds(MixerFixture& mixer, double seconds, unsigned int frames = 441)
{
    const int blocks = static_cast<int>(seconds * 44100.0 / frames);
    for (int b = 0; b < blocks; ++b)
        mixer.core->mix(frames);
}
}

TEST(CoreMeterTest, LevelAndLoudnessOfTheVoiceBeforeItsVolume)
{
    MixerFixture mixer;
    MemorySound sound = sine(1.0f, 3.0);
    // Volume and pan are away from their neutral values so that a meter placed after them would
    // read too low.
    const handle voice = mixer.core->play(sound, 0.25f, 0.7f);
    mixSeconds(mixer, 2.0);
    const unsigned int slot = slotOf(mixer, voice);
    EXPECT_NEAR(0.0f, mixer.core->getVoiceLevel(slot), 0.05f) << "a full-scale sine reads 0 dB";
    const LoudnessMeter& meter = mixer.core->getVoiceLoudnessMeter(slot);
    // A full-scale sine has a mean square of 0.5, and 10 * log10(0.5) = -3.01.
    EXPECT_NEAR(-3.01f, meter.momentaryLoudness.load(), 0.1f);
    EXPECT_NEAR(-3.01f, meter.maxMomentaryLoudness.load(), 0.1f);
    EXPECT_EQ(200, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
}

TEST(CoreMeterTest, SilentBlockRestartsTheLevel)
{
    MixerFixture mixer;
    std::vector<float> samples;
    for (int i = 0; i < 441 * 5; ++i)
        samples.push_back(0.1f * static_cast<float>(std::sin(2.0 * kPi * 1000.0 * i / 44100.0)));
    // Five blocks of sine and three of silence, repeated. Amplitude 0.1 is 20 dB below full scale,
    // hence the -20 expected below.
    samples.insert(samples.end(), 441 * 3, 0.0f);
    MemorySound sound(samples, 1);
    sound.mPlayLimit = 0;
    const handle voice = mixer.core->play(sound);
    const unsigned int slot = slotOf(mixer, voice);
    mixSeconds(mixer, 5 * 441 / 44100.0);
    EXPECT_EQ(5, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
    EXPECT_NEAR(-20.0f, mixer.core->getVoiceLevel(slot), 0.3f);
    // The next block holds the sine's last frame, then silence.
    mixer.core->mix(441);
    mixer.core->mix(441);
    // The count falls back to 1 instead of reaching 7. The count matters here, because a level of
    // 0 is also what a full-scale sine reads.
    EXPECT_EQ(1, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
    EXPECT_EQ(0.0f, mixer.core->getVoiceLevel(slot));
}

TEST(CoreMeterTest, NearlySilentVoiceIsMixedButNotMeasured)
{
    MixerFixture mixer;
    MemorySound sound = sine(1.0f, 5.0);
    // Panned fully left, so the left channel's 441 frames, which the loop below scans, hold the
    // voice's whole output.
    const handle voice = mixer.core->play(sound, 0.000001f, -1.0f);
    const unsigned int slot = slotOf(mixer, voice);
    float peak = 0.0f;
    for (int b = 0; b < 100; ++b)
    {
        const std::vector<float> out = mixer.mixUnclipped(441);
        for (unsigned int k = 0; k < 441; ++k)
            peak = std::max(peak, std::fabs(out[k]));
    }
    EXPECT_GT(peak, 0.0f);
    // The voice is still mixed at its tiny volume: the peak is above zero but no higher than the
    // volume times the sine's 1.
    EXPECT_LE(peak, 0.000001f);
    EXPECT_EQ(0, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
    EXPECT_EQ(-300.0f, mixer.core->getVoiceLoudnessMeter(slot).momentaryLoudness.load());

    // Louder, it is measured from then on, with fresh meters.
    mixer.core->setVolume(voice, 1.0f);
    mixSeconds(mixer, 1.0);
    // One second is 100 blocks, so none of the 100 quiet blocks before has been counted.
    EXPECT_EQ(100, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
    EXPECT_NEAR(-3.01f, mixer.core->getVoiceLoudnessMeter(slot).momentaryLoudness.load(), 0.1f);
}

TEST(CoreMeterTest, VoiceInAReusedSlotStartsWithFreshMeters)
{
    MixerFixture mixer;
    MemorySound loud = sine(1.0f, 4.0);
    MemorySound quiet = sine(0.01f, 4.0);
    const handle first = mixer.core->play(loud);
    mixSeconds(mixer, 3.0);
    const unsigned int slot = slotOf(mixer, first);
    mixer.core->stop(first);
    const handle second = mixer.core->play(quiet);
    // The test depends on the second voice taking the same slot; in another one, fresh meters
    // would prove nothing.
    ASSERT_EQ(slot, slotOf(mixer, second));
    mixSeconds(mixer, 1.0);
    // Nothing of the loud voice remains in the level average, the maxima or the integration.
    const LoudnessMeter& meter = mixer.core->getVoiceLoudnessMeter(slot);
    // Amplitude 0.01 is -40 dB, and the sine's -3.01 makes its loudness -43.01. Anything left of
    // the loud voice, near -3, would lift these readings far above that.
    EXPECT_NEAR(-40.0f, mixer.core->getVoiceLevel(slot), 0.1f);
    EXPECT_NEAR(-43.01f, meter.maxMomentaryLoudness.load(), 0.1f);
    EXPECT_LT(meter.maxShortTermLoudness.load(), -43.0f);
    EXPECT_LT(meter.integratedLoudness.load(), -43.0f);
}

TEST(CoreMeterTest, MeteringSwitch)
{
    MixerFixture mixer;
    MemorySound sound = sine(1.0f, 5.0);
    const handle voice = mixer.core->play(sound);
    const unsigned int slot = slotOf(mixer, voice);
    mixer.core->mMeteringEnabled = false;
    mixSeconds(mixer, 1.0);
    // The voice plays on for 100 blocks with metering off, and none of them is counted; switched
    // on again, the next half second adds 50.
    EXPECT_EQ(0, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
    mixer.core->mMeteringEnabled = true;
    mixSeconds(mixer, 0.5);
    EXPECT_EQ(50, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
}

TEST(CoreMeterTest, VoicesOnABusAreMeasuredOncePerBlock)
{
    // Blocks of 512 frames at the bus's own rate: one source block of the bus per mix.
    MixerFixture mixer(44100, 512);
    SoLoud::Bus bus;
    bus.mBaseSamplerate = 44100.0f;
    const handle busVoice = mixer.core->playBackground(bus);
    MemorySound sound = sine(1.0f, 5.0);
    const handle voice = bus.play(sound);
    ASSERT_NE(0u, voice);
    for (int b = 0; b < 40; ++b)
        mixer.core->mix(512);
    // The voice reaches the output by way of the bus, yet it is counted once per mix, as the bus
    // voice is. Measuring it in both places would give 80.
    EXPECT_EQ(40, mixer.core->mVoiceLoudness[slotOf(mixer, voice)].mLevelBlockCount.load());
    EXPECT_EQ(40, mixer.core->mVoiceLoudness[slotOf(mixer, busVoice)].mLevelBlockCount.load());
    EXPECT_NEAR(0.0f, mixer.core->getVoiceLevel(slotOf(mixer, voice)), 0.05f);
}
