#include "audio/core/Fader.h"

#include <gtest/gtest.h>

using SoLoud::Fader;

namespace
{
struct Sample
{
    double time;
    float value;
    int active;  // after the call
};

void expectSamples(Fader& fader, std::initializer_list<Sample> samples, const char* name)
{
    for (const Sample& s : samples)
    {
        EXPECT_NEAR(s.value, fader.get(s.time), 1e-6f) << name << " at " << s.time;
        EXPECT_EQ(s.active, fader.mActive) << name << " at " << s.time;
    }
}
}

TEST(FaderTest, RampsHoldLimitsAndFinish)
{
    Fader ramp;
    ramp.set(0.0f, 1.0f, 2.0, 10.0);
    expectSamples(ramp, {{10.0, 0.0f, 1}, {11.0, 0.5f, 1}, {12.0, 1.0f, 1}, {12.5, 1.0f, -1}}, "ramp");

    // A falling ramp limited to 0.5 holds it until the line drops below.
    Fader limited;
    limited.setWithLimit(1.5f, 0.0f, 0.5f, 1.5, 0.0);
    expectSamples(limited, {{0.0, 0.5f, 1}, {0.5, 0.5f, 1}, {1.0, 0.5f, 1}, {1.25, 0.25f, 1}, {2.0, 0.0f, -1}},
                  "limited");

    // The stop fade: volume 0.8, 500 ms delay, 1000 ms fade.
    Fader stopFade;
    stopFade.setWithLimit(0.8f * 1.5f / 1.0f, 0.0f, 0.8f, 1.5, 3.0);
    expectSamples(stopFade, {{3.25, 0.8f, 1}, {3.5, 0.8f, 1}, {4.0, 0.4f, 1}, {4.5, 0.0f, 1}, {4.51, 0.0f, -1}},
                  "stop fade");

    // A rising ramp is at least its limit.
    Fader rising;
    rising.setWithLimit(0.0f, 2.0f, 0.5f, 2.0, 0.0);
    expectSamples(rising, {{0.0, 0.5f, 1}, {1.0, 1.0f, 1}}, "rising");
}

TEST(FaderTest, TimeGoingBackKeepsTheProgress)
{
    Fader ramp;
    ramp.set(0.0f, 1.0f, 2.0, 10.0);
    EXPECT_FLOAT_EQ(0.5f, ramp.get(11.0));
    // The time base restarts at 5: the ramp is half done and ends at 6.
    EXPECT_FLOAT_EQ(0.5f, ramp.get(5.0));
    EXPECT_FLOAT_EQ(0.75f, ramp.get(5.5));
    EXPECT_FLOAT_EQ(1.0f, ramp.get(6.5));
    EXPECT_EQ(-1, ramp.mActive);
}

TEST(FaderTest, OscillatesBetweenTheBounds)
{
    for (bool reversed : {false, true})
    {
        Fader lfo;
        if (reversed)
            lfo.lfo(1.0f, 0.2f, 2.0, 0.0);
        else
            lfo.lfo(0.2f, 1.0f, 2.0, 0.0);
        expectSamples(lfo, {{0.0, 0.6f, 2}, {0.5, 1.0f, 2}, {1.0, 0.6f, 2}, {1.5, 0.2f, 2}, {4.5, 1.0f, 2}},
                      reversed ? "reversed" : "lfo");
    }
}
