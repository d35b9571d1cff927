// The software device's reverb: presets, effect slots and sources that play on them.

#include "DeviceFixtures.h"

#include "audio/NullAudioDevice.h"
#include "audio/ReverbPresets.h"
#include "audio/core/BackendFixture.h"
#include "platform/PerformanceCounter.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{
// A tenth of a second of noise, then silence, as float mono at 44100 Hz.
AudioFileInfo noiseBurst()
{
    std::mt19937 generator(11);
    std::uniform_real_distribution<float> noise(-0.5f, 0.5f);
    std::vector<float> samples(4410);
    for (float& value : samples)
        value = noise(generator);
    return floatInfo(samples);
}

// Covers from up to but not including to, and stops at the end of the samples: a range wholly past
// the end gives 0, just as silence does.
double energy(const std::vector<float>& samples, size_t from, size_t to)
{
    double sum = 0.0;
    for (size_t i = from; i < to && i < samples.size(); ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return sum;
}

// Every byte of the record, so that untouched fields are seen to stay untouched.
bool sameRecord(const ReverbProperties& a, const ReverbProperties& b)
{
    // Needs equal bits, not just equal values: 0 and -0 differ, and an expected product has to
    // round exactly as the device's does.
    return std::memcmp(&a, &b, sizeof(ReverbProperties)) == 0;
}
}

TEST(SoftAudioReverbTest, PresetSlotsStartWithTheTableAndTakeNewValues)
{
    SoftAudioDevice device;
    ReverbProperties zero;
    ReverbProperties five;
    device.getReverbPreset(0, zero);
    device.getReverbPreset(5, five);
    EXPECT_TRUE(sameRecord(zero, five));
    // Compares each preset of a fresh device with the table before one of them is changed.
    for (uint32_t i = 0; i < kReverbPresetCount; ++i)
    {
        ReverbProperties preset;
        device.getReverbPreset(i, preset);
        EXPECT_TRUE(sameRecord(reverbPreset(i), preset)) << "preset " << i;
    }

    // Neighbouring arguments differ and the two pans have opposite signs, so swapping two
    // neighbours would show in the record.
    const float reflectionsPan[3] = {0.1f, 0.2f, 0.3f};
    const float latePan[3] = {-0.1f, -0.2f, -0.3f};
    device.setReverbPreset(3, 0.5f, 0.6f, 0.7f, 0.8f, 0.9f, 2.5f, 0.4f, 1.2f, 0.05f, 0.02f, reflectionsPan, 1.1f, 0.03f,
                           latePan, 0.2f, 0.1f, 0.3f, 0.05f, 0.99f, 4000.0f, 200.0f, 0.5f, 0);
    ReverbProperties set;
    device.getReverbPreset(3, set);
    const ReverbProperties expected = {0.5f,  0.6f,    0.7f,  0.8f,  0.9f,  2.5f,    0.4f,   1.2f,
                                       0.05f, 0.02f,   {0.1f, 0.2f, 0.3f},  1.1f,    0.03f,  {-0.1f, -0.2f, -0.3f},
                                       0.2f,  0.1f,    0.3f,  0.05f, 0.99f, 4000.0f, 200.0f, 0.5f,
                                       0};
    EXPECT_TRUE(sameRecord(expected, set));
}

TEST(SoftAudioReverbTest, EffectSlotReverbIsReverbAsRequestedAndScalingStartsFromTheAppliedValues)
{
    MixedDevice mixed;
    SoftAudioDevice& device = mixed.device;
    const ReverbProperties a = reverbPreset(6);
    const ReverbProperties b = reverbPreset(2);

    // A slot not in use leaves the record alone.
    ReverbProperties out = reverbPreset(11);
    device.getEffectSlotReverb(2, out);
    EXPECT_TRUE(sameRecord(reverbPreset(11), out));
    // Must leave nothing behind: the gain expected after applyReverb() is 0.8 times that of a,
    // without this 0.5.
    device.scaleEffectSlotGain(2, 0.5f);

    device.applyReverb(2, a, b, 0.25f, 0.8f);
    // Filled with an unrelated preset, so that fields the call does not write can be told from
    // those it does.
    out = reverbPreset(11);
    device.getEffectSlotReverb(2, out);
    ReverbProperties expected = reverbPreset(11);
    // The slot reports reverb a, neither b nor a blend at mix 0.25. Converting to ReverbParameters
    // and back overwrites the values the reverb uses and leaves the others at preset 11.
    ReverbParameters used = ReverbParameters::from(a);
    used.gain = 0.8f * a.gain;
    used.copyTo(expected);
    EXPECT_TRUE(sameRecord(expected, out)) << "the eleven used values of reverb a, its gain scaled";

    // Twice by a half: half the applied value, not a quarter.
    struct Case
    {
        const char* name;
        // Pointers to the method and to the field it changes let one loop test all four.
        void (SoftAudioDevice::*scale)(uint32_t, float);
        float ReverbProperties::*field;
        float applied;
    };
    const Case cases[] = {
        {"gain", &SoftAudioDevice::scaleEffectSlotGain, &ReverbProperties::gain, 0.8f * a.gain},
        {"decay time", &SoftAudioDevice::scaleEffectSlotDecayTime, &ReverbProperties::decayTime, a.decayTime},
        {"reflections gain", &SoftAudioDevice::scaleEffectSlotReflectionsGain, &ReverbProperties::reflectionsGain,
         a.reflectionsGain},
        {"late reverb gain", &SoftAudioDevice::scaleEffectSlotLateReverbGain, &ReverbProperties::lateReverbGain,
         a.lateReverbGain},
    };
    // The cases share slot 2. Each ends by scaling with 1, which brings back the applied value
    // before the next case starts.
    for (const Case& c : cases)
    {
        (device.*c.scale)(2, 0.5f);
        (device.*c.scale)(2, 0.5f);
        device.getEffectSlotReverb(2, out);
        EXPECT_FLOAT_EQ(0.5f * c.applied, out.*c.field) << c.name;
        (device.*c.scale)(2, 1.0f);
        device.getEffectSlotReverb(2, out);
        EXPECT_FLOAT_EQ(c.applied, out.*c.field) << c.name << " back at factor 1";
    }
}

TEST(SoftAudioReverbTest, ASourceWithAnEffectSlotIsHeardDryAndWet)
{
    MixedDevice mixed;
    std::unique_ptr<IAudioBuffer> buffer(mixed.buffer(noiseBurst()));
    std::unique_ptr<IAudioSource> plain(mixed.source(buffer.get()));
    std::unique_ptr<IAudioSource> reverberated(mixed.source(buffer.get()));
    mixed.device.applyReverb(0, reverbPreset(6), reverbPreset(6), 0.5f, 1.0f);
    reverberated->addEffect(0);

    plain->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    // A full second, so that the plain source has ended before the other one plays and the second
    // render holds that one alone.
    const std::vector<float> dry = mixed.mixLeft(44100);
    EXPECT_FALSE(plain->isPlaying());
    reverberated->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    const std::vector<float> wet = mixed.mixLeft(44100);

    // The burst lasts 4410 samples: dry, the plain source is silent after it. The source on
    // the effect slot sounds its dry part as it is, up to a block later (the bus mixes a
    // block ahead), with the reverb added, and the reverb after it.
    const double dryBurst = energy(dry, 0, 4410);
    // The limits below are fractions of this energy, so it must not be close to 0.
    ASSERT_GT(dryBurst, 1.0);
    EXPECT_EQ(0.0, energy(dry, 5000, 44100));
    // Starts far above an acceptable match: if no lag gets below it, the check against a tenth of
    // the dry energy fails.
    double difference = dryBurst * 2.0;
    size_t latency = 0;
    // Shifts the wet render against the dry one and keeps the lag with the smallest squared
    // difference. At the right lag the dry parts cancel and the reverb is left; at a wrong one the
    // noise hardly correlates with itself, and the difference is about the energy of both signals
    // together.
    for (size_t lag = 0; lag <= SoLoud::SAMPLE_GRANULARITY; ++lag)
    {
        double sum = 0.0;
        for (size_t i = 0; i < 4410; ++i)
            sum += (static_cast<double>(wet[i + lag]) - dry[i]) * (static_cast<double>(wet[i + lag]) - dry[i]);
        if (sum < difference)
        {
            difference = sum;
            latency = lag;
        }
    }
    EXPECT_LT(difference, 0.1 * dryBurst) << "the dry sound, " << latency << " frames later";
    EXPECT_GT(difference, 0.0) << "plus the reverb";
    // Starts 100 frames after the end of the delayed burst, so that no dry sound counts as tail.
    const size_t after = 4410 + latency + 100;
    EXPECT_GT(energy(wet, after, after + 10000), dryBurst * 1e-2) << "the reverb's tail";
    // The last 10000 frames start at 34100, well after the first stretch has ended, so the early
    // and the late tail do not overlap.
    EXPECT_LT(energy(wet, 34100, 44100), energy(wet, after, after + 10000)) << "the tail fades";
}

TEST(SoftAudioReverbTest, ADeviceGoesWhileItsOutputMixesAnEffectBus)
{
    // Real-time pace: the output thread mixes the bus while the device is deleted, and must
    // be stopped before the bus and its reverbs go.
    auto platform = std::make_shared<VirtualAudioPlatform>(VirtualClock::RealTime);
    // The rendered samples are not looked at here, so none are kept while the clock runs.
    platform->setKeepRendered(false);
    installAudioPlatform(platform);
    platform->addEndpoint(outputEndpoint("out", 48000));
    platform->flushNotifications();
    {
        // The inner scope destroys the device while the platform is still installed and its clock
        // still runs.
        SoftAudioDevice device;
        ASSERT_TRUE(device.init(AudioDeviceSettings()));
        for (uint32_t slot = 0; slot < SoftAudioDevice::kEffectSlotCount; ++slot)
            device.applyReverb(slot, reverbPreset(slot), reverbPreset(slot + 8), 0.5f, 1.0f);
        const uint64_t clock = device.getClock();
        // Waits until the clock has moved on by 4096 frames, which shows that the output is
        // running with the reverbs applied. The device is destroyed right after that, with no
        // explicit stop.
        while (device.getClock() < clock + 4096)
            std::this_thread::yield();
    }
    installAudioPlatform(nullptr);
}

TEST(SoftAudioReverbTest, TheNullDeviceHasNoReverb)
{
    SteppedPerformanceCounter clock;
    NullAudioDevice device(&clock);
    // Holds a preset that none of the calls below is given, so that a write to the record would
    // show.
    ReverbProperties out = reverbPreset(3);
    device.getReverbPreset(0, out);
    device.applyReverb(0, reverbPreset(1), reverbPreset(2), 0.5f, 1.0f);
    device.getEffectSlotReverb(0, out);
    device.scaleEffectSlotGain(0, 0.5f);
    // The reverb applied to slot 0 is not reported back either: reading the slot leaves the record
    // as it was.
    EXPECT_TRUE(sameRecord(reverbPreset(3), out));
}
