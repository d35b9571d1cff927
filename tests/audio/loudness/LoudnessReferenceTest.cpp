// The meter against libebur128 as a reference on the same signal, read at the same
// instants (the ends of the meter's bins, where both windows cover the same samples).

#include "audio/loudness/LoudnessMeter.h"

#include "audio/loudness/LoudnessSignals.h"

#include <ebur128.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
struct Reference
{
    explicit Reference(unsigned long rate)
        : state(ebur128_init(1, rate, EBUR128_MODE_M | EBUR128_MODE_S | EBUR128_MODE_I))
    {
    }
    ~Reference() { ebur128_destroy(&state); }
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    double momentary()
    {
        double value = 0.0;
        ebur128_loudness_momentary(state, &value);
        return value;
    }
    double shortTerm()
    {
        double value = 0.0;
        ebur128_loudness_shortterm(state, &value);
        return value;
    }
    double integrated()
    {
        double value = 0.0;
        ebur128_loudness_global(state, &value);
        return value;
    }

    ebur128_state* state;
};

// Feeds both meters bin by bin and compares the values that are defined at each instant:
// momentary from 0.4 s, short-term from 3 s, integrated from 10 s (the meter's first
// gating blocks, at 100 to 300 ms, cover less than 400 ms of signal and take a few
// seconds to stop counting), each while the reference reads above -70 LUFS.
void compare(const std::vector<float>& signal, const std::string& name)
{
    const double rate = 44100.0;
    auto meter = std::make_unique<LoudnessMeter>();
    Reference reference(44100);
    ASSERT_NE(nullptr, reference.state);
    const size_t bin = static_cast<size_t>(meter->samplesPerBin);
    int compared = 0;
    for (size_t offset = 0; offset + bin <= signal.size(); offset += bin)
    {
        meter->process(signal.data() + offset, static_cast<uint32_t>(bin));
        ASSERT_EQ(EBUR128_SUCCESS, ebur128_add_frames_float(reference.state, signal.data() + offset, bin));
        const double seconds = static_cast<double>(offset + bin) / rate;
        if (seconds >= 0.4 && reference.momentary() > -70.0)
        {
            ASSERT_NEAR(reference.momentary(), meter->momentaryLoudness.load(), 0.1)
                << name << ": momentary at " << seconds << " s";
        }
        if (seconds >= 3.0 && reference.shortTerm() > -70.0)
        {
            ASSERT_NEAR(reference.shortTerm(), meter->shortTermLoudness.load(), 0.1)
                << name << ": short-term at " << seconds << " s";
        }
        if (seconds >= 10.0 && reference.integrated() > -70.0)
        {
            ASSERT_NEAR(reference.integrated(), meter->integratedLoudness.load(), 0.1)
                << name << ": integrated at " << seconds << " s";
            ++compared;
        }
    }
    EXPECT_GT(compared, 0) << name;
}
}

TEST(LoudnessReferenceTest, WhiteNoise)
{
    compare(whiteNoise(20.0, 44100.0, 0.25f), "white noise");
}

TEST(LoudnessReferenceTest, LevelledSweep)
{
    compare(levelledSweep(30.0, 44100.0), "sweep");
}

TEST(LoudnessReferenceTest, RelativeThresholdBelowTheAbsoluteGate)
{
    const std::vector<float> signal = steppedSine(997.0, {{-66.0, 1.0}, {-72.0, 20.0}}, 44100.0);
    compare(signal, "gate case");

    auto meter = std::make_unique<LoudnessMeter>();
    meter->process(signal.data(), static_cast<uint32_t>(signal.size()));
    Reference reference(44100);
    ebur128_add_frames_float(reference.state, signal.data(), signal.size());
    EXPECT_NEAR(reference.integrated(), meter->integratedLoudness.load(), 0.1);
}
