/*
 * Drives the mixer through its phases (start sound, engine plus exhaust, stop sound, finished) and
 * compares the rendered samples with an expected stream put together from constants and
 * crossfades. Most sounds here have one constant value, so a wrong phase, offset or weight shows
 * as a wrong number at a known sample. A test usually changes the Rig's sounds, calls configure,
 * then startPlay, and pulls blocks on its own thread; only the last test renders on a second one.
 * Further tests cover what a refused configure keeps or drops, how RPM and load move per block,
 * that Ogg sources stay open, and that rendering does not allocate.
 */
#include "synthesis/EngineSoundMixer.h"

#include "support/AllocationCounter.h"
#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"
#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/SharedValue.h"
#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include "support/CapturedLog.h"
#include "MixerRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace
{
void appendConstant(std::vector<float>& out, uint32_t count, float value)
{
    out.insert(out.end(), count, value);
}

// A crossfade of `fade` samples from `from` to `to`, starting `done` samples in.
void appendCrossfade(std::vector<float>& out, uint32_t done, uint32_t fade, float from, float to, bool equalPower)
{
    // The weight runs from done/fade to (fade-1)/fade. With 441 samples the first one is purely
    // `from` and the last still holds 1/441 of it, so the pure target value begins with whatever
    // the caller appends next.
    for (uint32_t k = done; k < fade; ++k)
    {
        float t = static_cast<float>(k) / static_cast<float>(fade);
        float a = 1.0f - t;
        if (equalPower)
        {
            // Square roots make the squares of the two weights add up to 1, not the weights
            // themselves. Halfway both are about 0.707, so two equal constants come out about 1.41
            // times as loud there, which the expected samples must reproduce.
            t = std::sqrt(t);
            a = std::sqrt(a);
        }
        // expectSamples compares floats exactly, so this sum has to round as the mixer's does.
        // Rewriting it, for instance as from + t * (to - from), could fail the tests in the last
        // bit.
        out.push_back(a * from + t * to);
    }
}

// Compares exactly, without a tolerance, and stops at the first difference so that one shifted
// phase doesn't print thousands of failures. Samples in `got` beyond the expected ones are
// ignored; a test that cares about the length has to check it itself.
void expectSamples(const std::vector<float>& expected, const std::vector<float>& got, size_t offset = 0)
{
    // A fatal assertion returns only from this helper, so the loop below can't read past the end,
    // but the calling test goes on.
    ASSERT_LE(offset + expected.size(), got.size()) << "too few samples rendered";
    for (size_t i = 0; i < expected.size(); ++i)
    {
        if (got[offset + i] != expected[i])
        {
            ADD_FAILURE() << "sample " << offset + i << " is " << got[offset + i] << ", expected " << expected[i];
            return;
        }
    }
}

// Holds only while both load simulations leave the level alone. Tests that change a gain work out
// their own expected value.
const float kEngine = asFloat(kEngineValue) + asFloat(kExhaustValue);  // engine plus exhaust
}

// ---- Phases ----

struct PhaseCase
{
    // Becomes the suffix of the generated test's name, so it must be unique and made of characters
    // that googletest accepts in a name.
    const char* name;
    bool equalPower;
};

class EngineSoundMixerPhaseTest : public ::testing::TestWithParam<PhaseCase>
{
};

// Runs one whole playback per fade curve. With the 2000-sample start sound the crossfade begins at
// sample 1559 and ends at 2000; the stop phase then delivers exactly the stop sound's 3000
// samples, the first 882 of them mixed with the engine.
TEST_P(EngineSoundMixerPhaseTest, StartCrossfadeEngineStopCrossfadeStopFinished)
{
    const bool equalPower = GetParam().equalPower;
    Rig rig;
    rig.start.useEqualPowerFade = equalPower;
    rig.stop.useEqualPowerFade = equalPower;
    ASSERT_TRUE(rig.configure(2));
    // At 44100 Hz, 441 samples are 10 ms and 882 are 20 ms.
    EXPECT_EQ(441u, rig.mixer.getStartCrossfadeSamples());
    EXPECT_EQ(882u, rig.mixer.getStopCrossfadeSamples());
    rig.mixer.setRpm(3000.0f);
    rig.mixer.startPlay();
    EXPECT_TRUE(rig.mixer.isStartPhase());

    // Start sound, its last 441 samples crossfaded into engine plus exhaust.
    const std::vector<float> started = rig.renderBlocks(4);
    // 1559 samples of start sound, 441 of crossfade and 2096 of engine fill the four blocks of
    // 1024.
    std::vector<float> expected;
    appendConstant(expected, 2000 - 441, asFloat(kStartValue));
    appendCrossfade(expected, 0, 441, asFloat(kStartValue), kEngine, equalPower);
    appendConstant(expected, 4096 - 2000, kEngine);
    expectSamples(expected, started);
    EXPECT_FALSE(rig.mixer.isStartPhase());

    // Stop: the engine crossfades into the stop sound, which plays to its end.
    rig.mixer.requestStop();
    EXPECT_TRUE(rig.mixer.isStopPhase());
    const std::vector<float> stopped = rig.renderUntilShort(1024, 10);
    expected.clear();
    appendCrossfade(expected, 0, 882, kEngine, asFloat(kStopValue), equalPower);
    appendConstant(expected, 3000 - 882, asFloat(kStopValue));
    // The length needs its own check because expectSamples would accept extra samples. 3000
    // samples are two full blocks and a short one of 952, and that short block is how the end of
    // playback shows to the caller.
    ASSERT_EQ(expected.size(), stopped.size()) << "the stop sound ends playback after its last sample";
    expectSamples(expected, stopped);

    EXPECT_TRUE(rig.mixer.isFinished());
    EXPECT_FALSE(rig.mixer.isStopPhase());
    std::vector<float> buffer(1024, 7.0f);
    EXPECT_EQ(0u, rig.mixer.render(1024, buffer.data())) << "nothing until the next startPlay";
    // The rewind belongs to finishing, not to the next startPlay, which hasn't been called yet at
    // this point.
    EXPECT_EQ(0u, rig.mixer.getStartPlayer()->getPosition()) << "start sound rewound";
    EXPECT_EQ(0u, rig.mixer.getStopPlayer()->getPosition()) << "stop sound rewound";

    // A new start plays the same way again.
    rig.mixer.startPlay();
    // 1000 samples stay inside the 1559 that play before the crossfade, so one constant is enough
    // to compare with.
    expectSamples(std::vector<float>(1000, asFloat(kStartValue)), rig.renderBlocks(1));
}

INSTANTIATE_TEST_SUITE_P(Fades, EngineSoundMixerPhaseTest,
                         ::testing::Values(PhaseCase{"Linear", false}, PhaseCase{"EqualPower", true}),
                         [](const ::testing::TestParamInfo<PhaseCase>& info) { return std::string(info.param.name); });

// A sound without samples gets silence as long as its fade, so the crossfade still has something
// to run against: 10 ms become 441 silent samples for the start and 20 ms become 882 for the stop.
// The engine therefore fades in from zero and out to zero.
TEST(EngineSoundMixerTest, SoundsWithoutSamplesFadeFromAndIntoSilence)
{
    Rig rig;
    rig.start = constantSound(0, 0, 10);
    rig.stop = constantSound(0, 0, 20);
    ASSERT_TRUE(rig.configure(2));
    EXPECT_EQ(441u, rig.mixer.getStartPlayer()->getSilenceLength());
    EXPECT_EQ(882u, rig.mixer.getStopPlayer()->getSilenceLength());
    rig.mixer.startPlay();

    std::vector<float> expected;
    appendCrossfade(expected, 0, 441, 0.0f, kEngine, false);
    appendConstant(expected, 1024 - 441, kEngine);
    expectSamples(expected, rig.renderBlocks(1));

    rig.mixer.requestStop();
    expected.clear();
    appendCrossfade(expected, 0, 882, kEngine, 0.0f, false);
    expectSamples(expected, rig.renderUntilShort(1024, 10));
    EXPECT_TRUE(rig.mixer.isFinished());
}

// Without a crossfade the two sounds meet on a single sample: 1500 of the start sound, then 548 of
// the engine to fill two blocks. The change falls inside the second block, so the mixer has to
// split that block between the phases.
TEST(EngineSoundMixerTest, ZeroCrossfadePlaysTheStartSoundWholeThenTheEngine)
{
    Rig rig;
    rig.start = constantSound(1500, kStartValue, 0);
    ASSERT_TRUE(rig.configure(2));
    EXPECT_EQ(0u, rig.mixer.getStartCrossfadeSamples());
    rig.mixer.startPlay();
    std::vector<float> expected;
    appendConstant(expected, 1500, asFloat(kStartValue));
    appendConstant(expected, 548, kEngine);
    expectSamples(expected, rig.renderBlocks(2));
}

// With neither samples nor a fade the start phase lasts zero samples. Sample 0 must already be the
// engine, with no silent or empty block before it.
TEST(EngineSoundMixerTest, ZeroSampleStartSoundWithoutFadeGoesStraightToTheEngine)
{
    Rig rig;
    rig.start = constantSound(0, 0, 0);
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startPlay();
    expectSamples(std::vector<float>(1024, kEngine), rig.renderBlocks(1));
}

// A crossfade is cut down to the length of the sound it belongs to: 50 ms would be 2205 samples,
// but the start sound has 441, so the fade begins at its very first sample. The stop sound's 100
// ms shrink to its 882 samples in the same way.
TEST(EngineSoundMixerTest, CrossfadeLongerThanTheSoundCoversTheWholeSound)
{
    Rig rig;
    rig.start = constantSound(441, kStartValue, 50);  // 50 ms = 2205 samples
    rig.stop = constantSound(882, kStopValue, 100);
    CapturedLog log;
    ASSERT_TRUE(rig.configure(2));
    // The comparison fixes the wording and the order, with the stop sound's warning first. The
    // second time in each is the sound's own length: 882 samples are 20 ms and 441 are 10 ms.
    EXPECT_EQ("> Warning: Crossfade-time between stop and engine sound longer than start sound (100ms > 20ms). "
              "Set to the duration of the stop sound.\n"
              "> Warning: Crossfade-time between start and engine sound longer than start sound (50ms > 10ms). "
              "Set to the duration of the start sound.\n",
              log.warned);
    EXPECT_EQ(441u, rig.mixer.getStartCrossfadeSamples());
    EXPECT_EQ(882u, rig.mixer.getStopCrossfadeSamples());

    rig.mixer.startPlay();
    std::vector<float> expected;
    appendCrossfade(expected, 0, 441, asFloat(kStartValue), kEngine, false);
    appendConstant(expected, 1024 - 441, kEngine);
    expectSamples(expected, rig.renderBlocks(1));
}

// One block of 1024 samples is still short of the start crossfade at 1559, so no engine has been
// heard yet. The stop crossfade nevertheless starts from the full engine level, not from the start
// sound.
TEST(EngineSoundMixerTest, StopRequestCutsTheStartPhaseShort)
{
    Rig rig;
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startPlay();
    rig.renderBlocks(1);  // inside the start sound
    rig.mixer.requestStop();
    EXPECT_FALSE(rig.mixer.isStartPhase());
    EXPECT_TRUE(rig.mixer.isStopPhase());
    rig.mixer.requestStop();  // a second request changes nothing
    std::vector<float> expected;
    appendCrossfade(expected, 0, 882, kEngine, asFloat(kStopValue), false);
    expectSamples(expected, rig.renderBlocks(1));
}

// A restart while playing (a ramp chosen): the sound goes on for a few milliseconds,
// fading out to nothing, then silence until startPlay begins the new start.
TEST(EngineSoundMixerTest, ARestartWhilePlayingFadesTheSoundOutAndWaitsForTheStart)
{
    // The bounds are 1 ms and 10 ms at 44100 Hz. The upper one also guarantees that the two blocks
    // rendered below reach well past the end of the fade.
    constexpr uint32_t kFade = EngineSoundMixer::kRestartFadeSamples;
    static_assert(kFade >= 44 && kFade <= 441, "a few milliseconds");
    Rig rig;
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startPlay();
    rig.renderBlocks(3);  // past the start sound: the engine plays
    rig.mixer.fadeOutForRestart();
    rig.mixer.fadeOutForRestart();  // a second call before the restart changes nothing
    // The new configuration arrives between the fade request and the next render, and an accepted
    // configure must not cancel the fade. The sound has to decrease under the new settings too.
    ASSERT_TRUE(rig.configure(2));
    const std::vector<float> fade = rig.renderBlocks(2);
    // A tolerance is needed because the fade's first weight may already lie slightly below 1.
    EXPECT_NEAR(fade[0], kEngine, 1e-3f) << "the fade starts where the sound is";
    for (uint32_t i = 1; i < kFade; ++i)
        ASSERT_LE(fade[i], fade[i - 1]) << "the fade is not monotonic at " << i;
    EXPECT_EQ(fade[kFade - 1], 0.0f) << "the fade ends in silence";
    for (size_t i = kFade; i < fade.size(); ++i)
        ASSERT_EQ(fade[i], 0.0f) << "heard before the restart at " << i;

    // Until this call the mixer goes on delivering full blocks of silence and does not report the
    // end of the stream, which is where fadeOutForRestart differs from fadeOutAndEnd.
    rig.mixer.startPlay();
    std::vector<float> expected;
    appendConstant(expected, 100, asFloat(kStartValue));
    expectSamples(expected, rig.renderBlocks(1));
}

// Three ways in which the awaited restart doesn't come: nothing was playing, the configure is
// refused, or a stop is requested. In none of them may the mixer stay waiting in silence.
TEST(EngineSoundMixerTest, ARestartFadeOnlyWhereSomethingPlaysAndNeverSilencesForGood)
{
    {
        SCOPED_TRACE("finished");
        Rig rig;
        ASSERT_TRUE(rig.configure(2));
        rig.mixer.fadeOutForRestart();
        float buffer[64];
        // Without playback the call must not put the mixer into its waiting state, or it would
        // deliver 64 silent samples here and not 0.
        EXPECT_EQ(0u, rig.mixer.render(64, buffer)) << "nothing played, nothing to fade";
    }
    {
        SCOPED_TRACE("refused configure");
        Rig rig;
        ASSERT_TRUE(rig.configure(2));
        rig.mixer.startPlay();
        rig.renderBlocks(3);
        rig.mixer.fadeOutForRestart();
        rig.stop = brokenOggSound();
        EXPECT_FALSE(rig.configure(2));
        const std::vector<float> after = rig.renderBlocks(2);
        // The refusal takes the pending fade back. Only the last sample of the two blocks is
        // compared, so the test leaves open how the level returns to the engine's.
        EXPECT_NEAR(after.back(), kEngine, 1e-6f) << "the sound plays on after a refused restart";
    }
    {
        SCOPED_TRACE("stop requested instead");
        Rig rig;
        ASSERT_TRUE(rig.configure(2));
        rig.mixer.startPlay();
        rig.renderBlocks(3);
        rig.mixer.fadeOutForRestart();
        rig.mixer.requestStop();
        // Less than the 20 blocks allowed means that a short block ended the stream. Endless
        // silence after the fade would fill all 20.
        EXPECT_TRUE(rig.renderUntilShort(1024, 20).size() < 20u * 1024u) << "the stop sound ends playback";
        EXPECT_TRUE(rig.mixer.isFinished());
    }
}

// A mode switch while playing: the sound fades out as for a restart, then playback ends
// as at the end of the stop sound, whatever the configure for the new mode does.
TEST(EngineSoundMixerTest, FadeOutAndEndPlaysTheFadeThenEndsWhateverConfigureDoes)
{
    constexpr uint32_t kFade = EngineSoundMixer::kRestartFadeSamples;
    // Runs once with a switch to mode 1, which is accepted, and once staying in mode 2 with its
    // loops removed, which is refused. Unlike a restart fade, this one must not be taken back by
    // the refusal.
    for (const bool accepted : {true, false})
    {
        SCOPED_TRACE(accepted ? "configure accepted" : "configure refused");
        Rig rig;
        ASSERT_TRUE(rig.configure(2));
        rig.mixer.startPlay();
        rig.renderBlocks(3);  // past the start sound: the engine plays
        rig.mixer.fadeOutAndEnd();
        if (!accepted)
            rig.engineLoops.loops.clear();
        EXPECT_EQ(rig.configure(accepted ? 1 : 2), accepted);
        const std::vector<float> heard = rig.renderUntilShort(1024, 4);
        // The exact count shows that no silence follows the fade: the block that contains its last
        // sample comes out short, and the render after it returns 0.
        ASSERT_EQ(heard.size(), kFade) << "the fade, then the end of the stream";
        EXPECT_NEAR(heard[0], kEngine, 1e-3f) << "the fade starts where the sound is";
        for (uint32_t i = 1; i < kFade; ++i)
            ASSERT_LE(heard[i], heard[i - 1]) << "the fade is not monotonic at " << i;
        float buffer[64];
        EXPECT_EQ(rig.mixer.render(64, buffer), 0u);
        EXPECT_TRUE(rig.mixer.isFinished());
        EXPECT_FALSE(rig.mixer.isStartPhase());
        EXPECT_FALSE(rig.mixer.isStopPhase());

        // Ending this way leaves the mixer ready for a new start, even after a refused configure.
        // The 100 samples lie within the start sound, so the missing engine loops play no part in
        // the comparison.
        rig.mixer.startPlay();
        std::vector<float> expected;
        appendConstant(expected, 100, asFloat(kStartValue));
        expectSamples(expected, rig.renderBlocks(1));
    }
    // Nothing plays: nothing to fade.
    Rig rig;
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.fadeOutAndEnd();
    float buffer[64];
    EXPECT_EQ(rig.mixer.render(64, buffer), 0u);
}

// The expected stream is 1559 samples of start sound, 441 of crossfade and 3000 of engine, 5000 in
// all. It must not matter to the result that they are asked for in one call and not in blocks of
// 1024.
TEST(EngineSoundMixerTest, RenderSplitsLongRequestsIntoBlocks)
{
    // One call over everything: the phases follow each other inside it.
    Rig rig;
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startPlay();
    std::vector<float> all(5000);
    ASSERT_EQ(5000u, rig.mixer.render(5000, all.data()));
    std::vector<float> expected;
    appendConstant(expected, 2000 - 441, asFloat(kStartValue));
    appendCrossfade(expected, 0, 441, asFloat(kStartValue), kEngine, false);
    appendConstant(expected, 3000, kEngine);
    expectSamples(expected, all);
}

// The request is made before configure and shows as active once startPlay has run. The 1500-sample
// alternative sound gives 1059 plain samples, 441 of crossfade and 548 of engine in two blocks. If
// it has no samples, the request falls back to the main start sound.
TEST(EngineSoundMixerTest, AlternativeStartSoundPlaysWhenRequested)
{
    Rig rig;
    rig.mixer.setAlternativeStartRequested(true);
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startPlay();
    EXPECT_TRUE(rig.mixer.isAlternativeStartActive());
    std::vector<float> expected;
    appendConstant(expected, 1500 - 441, asFloat(kAlternativeValue));
    appendCrossfade(expected, 0, 441, asFloat(kAlternativeValue), kEngine, false);
    appendConstant(expected, 2048 - 1500, kEngine);
    expectSamples(expected, rig.renderBlocks(2));

    // An alternative sound without samples is never the one in use.
    Rig empty;
    empty.startAlternative = constantSound(0, 0, 10);
    empty.mixer.setAlternativeStartRequested(true);
    ASSERT_TRUE(empty.configure(2));
    empty.mixer.startPlay();
    expectSamples(std::vector<float>(1024, asFloat(kStartValue)), empty.renderBlocks(1));
}

// ---- Configure ----

TEST(EngineSoundMixerTest, ConfigureAcceptsOnlyPlayableSounds)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything; each
        // changes only the rig it is given.
        void (*change)(Rig&);
        int mode;
        bool ok;
    };
    // Mode 1 plays the granular ramps and mode 2 the steady loops. One playable ramp or loop is
    // enough for the engine, while the start and stop sounds must both be usable. The alternative
    // start sound and the exhaust are optional: broken ones don't make configure fail.
    const Case cases[] = {
        {"steady loops", [](Rig&) {}, 2, true},
        {"granular ramps", [](Rig&) {}, 1, true},
        {"no engine loops", [](Rig& r) { r.engineLoops.loops.clear(); }, 2, false},
        {"loop without samples", [](Rig& r) { r.engineLoops.loops[0].numSamples = 0; }, 2, false},
        {"loop without data", [](Rig& r) { r.engineLoops.loops[0].pcmData.reset(); }, 2, false},
        {"one loop of two without data",
         [](Rig& r) {
             r.engineLoops.loops.push_back(constantLoop(kEngineValue, 4000, 6000, 5000));
             r.engineLoops.loops[1].pcmData.reset();
         },
         2, true},
        {"deceleration ramp alone", [](Rig& r) { r.acc.grains.clear(); }, 1, true},
        {"no valid ramp", [](Rig& r) { r.acc.grains.clear(); r.dec.crossfade = 500; }, 1, false},
        {"unknown mode", [](Rig&) {}, 3, false},
        {"broken start sound", [](Rig& r) { r.start = brokenOggSound(); }, 2, false},
        {"broken stop sound", [](Rig& r) { r.stop = brokenOggSound(); }, 2, false},
        {"broken alternative start sound", [](Rig& r) { r.startAlternative = brokenOggSound(); }, 2, true},
        {"broken exhaust loop", [](Rig& r) { r.exhaustLoops.loops[0] = oggLoop(1000, 5000, 3000); r.exhaustLoops.loops[0].oggData[0] = 0; }, 2, true},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        c.change(rig);
        CapturedLog log;
        EXPECT_EQ(c.ok, rig.configure(c.mode)) << c.name;
    }
}

// A refused configure is not a full rollback. The new start player stays and the broken stop
// player is dropped, while the crossfades, the start RPM and the RPM rate keep the values of the
// last accepted one.
TEST(EngineSoundMixerTest, RefusedConfigureKeepsCrossfadesAndDropsRefusedPlayers)
{
    Rig rig;
    rig.fadeMaxTimeMs = 1000;
    ASSERT_TRUE(rig.configure(2));
    const float rate = rig.mixer.getRpmRatePerSecond();
    // The loops cover 1000 to 5000 RPM, and 4000 RPM in 1000 ms make 4000 RPM per second.
    EXPECT_FLOAT_EQ(4000.0f, rate);
    EXPECT_EQ(2000.0f, rig.mixer.getStartRpm());

    // A valid start sound with a new fade and a new RPM next to a broken stop sound: the old 441
    // samples and 2000 RPM below show that these values are not taken over on a refusal.
    rig.start = constantSound(2000, kStartValue, 30, 3000);
    rig.stop = brokenOggSound();
    CapturedLog log;
    EXPECT_FALSE(rig.configure(2));
    EXPECT_NE(std::string::npos, log.errors.find("Ogg Vorbis decoder failed to initialize (is the ogg data broken?) "
                                                 "'broken.ogg'\n"));
    EXPECT_EQ(nullptr, rig.mixer.getStopPlayer());
    EXPECT_NE(nullptr, rig.mixer.getStartPlayer());
    EXPECT_EQ(441u, rig.mixer.getStartCrossfadeSamples());
    EXPECT_EQ(882u, rig.mixer.getStopCrossfadeSamples());
    EXPECT_EQ(2000.0f, rig.mixer.getStartRpm());
    EXPECT_EQ(rate, rig.mixer.getRpmRatePerSecond());

    rig.startAlternative = brokenOggSound();
    rig.stop = constantSound(3000, kStopValue, 20);
    EXPECT_TRUE(rig.configure(2));
    EXPECT_EQ(nullptr, rig.mixer.getStartAlternativePlayer());
    // Once a configure is accepted the waiting values take effect: 30 ms are 1323 samples, and the
    // start sound's own 3000 RPM apply. The broken alternative sound only loses its player.
    EXPECT_EQ(1323u, rig.mixer.getStartCrossfadeSamples());
    EXPECT_EQ(3000.0f, rig.mixer.getStartRpm());
}

TEST(EngineSoundMixerTest, ModeChangeReplacesTheMainGenerator)
{
    Rig rig;
    // The deceleration generator exists only after a configure in mode 1, so code that asks for it
    // must expect null before that.
    EXPECT_EQ(nullptr, rig.mixer.getDecelerationGenerator());
    ASSERT_TRUE(rig.configure(1));
    EXPECT_NE(nullptr, dynamic_cast<GranularSynthesisSoundGenerator*>(rig.mixer.getMainGenerator()));
    EXPECT_NE(nullptr, rig.mixer.getDecelerationGenerator());
    ASSERT_TRUE(rig.configure(2));
    EXPECT_NE(nullptr, dynamic_cast<SteadyLoopSoundGenerator*>(rig.mixer.getMainGenerator()));
    EXPECT_NE(nullptr, rig.mixer.getDecelerationGenerator()) << "kept, never played in steady-loop mode";
    EXPECT_EQ(2, rig.mixer.getMode());

    // Loops refused in a new mode: an empty steady-loop generator, which plays silence.
    ASSERT_TRUE(rig.configure(1));
    rig.engineLoops.loops.clear();
    // The mode has changed although the configure failed, so the granular generator is replaced
    // all the same. The new one has no loops and its highest RPM is 0.
    EXPECT_FALSE(rig.configure(2));
    ASSERT_NE(nullptr, rig.mixer.getMainGenerator());
    EXPECT_EQ(0.0f, rig.mixer.getMainGenerator()->getMaxRpm());

    EXPECT_FALSE(rig.configure(3));
    // An unknown mode has no generator to make, so the main generator is null after this and not
    // the one of the previous mode.
    EXPECT_EQ(nullptr, rig.mixer.getMainGenerator());
}

// The start sound's RPM is limited to the loops' range, so 500 and 0 give 1000 and 9000 gives
// 5000. The rate is that range divided by the fade time: 4000 RPM in 2000 ms are 2000 RPM per
// second, and in the 3000 ms used for a time of 0 about 1333.
TEST(EngineSoundMixerTest, StartRpmAndRateComeFromTheActiveGeneratorRange)
{
    struct Case
    {
        int soundRpm;
        uint32_t fadeMaxTimeMs;
        float startRpm;
        float rate;
    };
    // Loops cover 1000..5000 RPM.
    const Case cases[] = {
        {2000, 1000, 2000.0f, 4000.0f},
        {500, 2000, 1000.0f, 2000.0f},
        {9000, 0, 5000.0f, 4000.0f * 1000.0f / 3000.0f},  // frame fade time 0: 3000 ms
        {0, 4000, 1000.0f, 1000.0f},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.start.rpm = c.soundRpm;
        rig.fadeMaxTimeMs = c.fadeMaxTimeMs;
        ASSERT_TRUE(rig.configure(2));
        EXPECT_EQ(c.startRpm, rig.mixer.getStartRpm()) << c.soundRpm;
        EXPECT_FLOAT_EQ(c.rate, rig.mixer.getRpmRatePerSecond()) << c.fadeMaxTimeMs;
    }
}

// ---- RPM and load ----

TEST(EngineSoundMixerTest, RpmIsHeldDuringTheStartAndSlewsPerEngineBlock)
{
    Rig rig;
    rig.fadeMaxTimeMs = 1000;  // 4000 RPM over the range of 4000: 4000 RPM per second
    // Exactly two blocks long and without a crossfade, so every later render call starts on an
    // engine block and moves the RPM by one whole step.
    rig.start = constantSound(2048, kStartValue, 0, 2000);
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.setRpm(9000.0f);
    EXPECT_EQ(5000.0f, rig.mixer.getTargetRpm()) << "limited to the loops' range";
    rig.mixer.setRpm(10.0f);
    EXPECT_EQ(1000.0f, rig.mixer.getTargetRpm());
    rig.mixer.setRpm(4000.0f);
    rig.mixer.startPlay();

    // Start sound (2048 samples, no crossfade): the RPM stays at the start RPM.
    rig.renderBlocks(1);
    EXPECT_EQ(2000.0f, rig.mixer.getRpm());
    rig.renderBlocks(1);
    EXPECT_EQ(2000.0f, rig.mixer.getRpm());

    // From here on every call is one engine block: each moves the RPM by
    // 1024 * 4000 / 44100, the last one stops at the target.
    float expected = 2000.0f;
    // About 92.9 RPM per block, so the 2000 RPM to the target take 22 blocks and the limit of 30
    // leaves room. It is written as a product with 1/44100 because the RPM is compared exactly and
    // a division could round differently.
    const float step = 1024.0f * 4000.0f * (1.0f / 44100.0f);
    for (int block = 0; block < 30 && expected != 4000.0f; ++block)
    {
        rig.renderBlocks(1);
        expected = std::min(expected + step, 4000.0f);
        ASSERT_EQ(expected, rig.mixer.getRpm()) << "block " << block;
    }
    ASSERT_EQ(4000.0f, expected);

    // A short block moves it by its own length.
    rig.mixer.setRpm(1000.0f);
    rig.renderBlocks(1, 100);
    // 100 samples are worth about 9.07 RPM, taken off 4000 in a single subtraction.
    EXPECT_EQ(4000.0f - 100.0f * 4000.0f * (1.0f / 44100.0f), rig.mixer.getRpm());

    // Frozen in the stop phase.
    const float frozen = rig.mixer.getRpm();
    rig.mixer.requestStop();
    rig.renderBlocks(2);
    EXPECT_EQ(frozen, rig.mixer.getRpm());
}

TEST(EngineSoundMixerTest, LoadSlewsByAFifthPerBlockAndNegativeLoadSelectsDeceleration)
{
    Rig rig;
    // With no start phase the engine plays from the first block, and every rendered block counts
    // as one load step.
    rig.start = constantSound(0, 0, 0);
    ASSERT_TRUE(rig.configure(1));
    rig.mixer.setUseMainGenerator(true);
    rig.mixer.setRpm(2000.0f);
    rig.mixer.setTargetLoad(1.0f);
    rig.mixer.startPlay();
    for (int block = 0; block < 5; ++block)
        rig.renderBlocks(1);
    // Five steps of 0.2 reach full load from 0, and the limit at the target makes the last value
    // exactly 1.
    EXPECT_EQ(1.0f, rig.mixer.getLoad());

    // From +1 to -1: 10 blocks of 0.2 (in f32 the tenth ends at -0.99999994, an eleventh
    // step of 6e-8 lands on -1); as soon as the load is negative the deceleration ramp plays.
    rig.mixer.setTargetLoad(-1.0f);
    float expected = 1.0f;
    int blocks = 0;
    bool wasDecelerating = false;
    while (rig.mixer.getLoad() != -1.0f && blocks < 20)
    {
        // Read before rendering, because a block plays with the load it begins with and the load
        // moves on for the next one. Read afterwards, the expected switch would come one block too
        // early.
        const bool decelerating = rig.mixer.getLoad() < 0.0f;
        const std::vector<float> block = rig.renderBlocks(1);
        ++blocks;
        if (decelerating != wasDecelerating)
        {
            // The switch: an equal-power crossfade over 441 samples from the acceleration
            // ramp into the deceleration ramp, the exhaust unchanged.
            for (uint32_t k : {0u, 110u, 220u, 440u})
            {
                // Sample 0 is still purely the acceleration ramp. At sample 220 both weights are
                // close to 0.707, and at 440 the deceleration ramp has nearly all of it. The
                // exhaust is added at full level throughout because it takes no part in the
                // switch.
                const float t = static_cast<float>(k) / 441.0f;
                const float mixed = std::sqrt(t) * asFloat(kDecelerationValue) +
                                    std::sqrt(1.0f - t) * asFloat(kEngineValue) + asFloat(kExhaustValue);
                EXPECT_NEAR(mixed, block[k], 1e-6f) << "sample " << k << " of the switch";
            }
            wasDecelerating = decelerating;
        }
        expected = std::max(expected - 0.2f, -1.0f);
        EXPECT_EQ(expected, rig.mixer.getLoad()) << "block " << blocks;
        // The switch fades over the block's first 10 ms; its end is the new ramp alone.
        EXPECT_EQ(decelerating ? asFloat(kDecelerationValue) + asFloat(kExhaustValue) : kEngine, block.back())
            << "block " << blocks;
        EXPECT_EQ(!decelerating, rig.mixer.getUseMainGenerator());
    }
    EXPECT_EQ(11, blocks);
}

TEST(EngineSoundMixerTest, ALoopWhoseRecordingDidNotLoadIsSilentAndTheOthersPlay)
{
    // A project's second engine loop whose recording was missing: its values, no sound.
    LoopData missing;
    missing.name = "missing.wav";
    missing.rpmMin = 2400.0f;
    missing.rpmMax = 5000.0f;
    missing.rpmRoot = 4000.0f;
    // 1500 RPM lies only in the first loop's range and 4500 only in the missing one's, which
    // avoids the overlap from 2400 to 2600 where both would be mixed. The start sound's RPM places
    // the engine there, without a call to setRpm.
    const struct
    {
        int startRpm;
        float heard;
    } cases[] = {{1500, kEngine}, {4500, asFloat(kExhaustValue)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.startRpm);
        Rig rig;
        rig.start = constantSound(0, 0, 0, c.startRpm);
        rig.engineLoops.loops[0] = constantLoop(kEngineValue, 1000.0f, 2600.0f, 2000.0f);
        rig.engineLoops.loops.push_back(missing);
        // Accepted because one of the two loops has data; the missing one stays in the list and
        // covers its range with silence.
        ASSERT_TRUE(rig.configure(2));
        rig.mixer.startPlay();
        const std::vector<float> out = rig.renderBlocks(4);
        EXPECT_FLOAT_EQ(c.heard, out.back());
    }
}

TEST(EngineSoundMixerTest, SteadyLoopModeNeverPlaysTheDecelerationGenerator)
{
    Rig rig;
    rig.start = constantSound(0, 0, 0);
    // Going through mode 1 first is what gives the test its point: in a mixer that has only known
    // mode 2 there is no deceleration generator that could be played by mistake.
    ASSERT_TRUE(rig.configure(1));  // makes the deceleration generator
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.setTargetLoad(-1.0f);
    rig.mixer.startPlay();
    // Five blocks bring the load to -1; the rest would let a switch to the deceleration generator
    // show in the last sample.
    const std::vector<float> out = rig.renderBlocks(8);
    EXPECT_EQ(-1.0f, rig.mixer.getLoad());
    EXPECT_TRUE(rig.mixer.getUseMainGenerator());
    EXPECT_EQ(kEngine, out.back());
}

TEST(EngineSoundMixerTest, EngineAndExhaustGoThroughTheirOwnLoadSimulation)
{
    Rig rig;
    rig.start = constantSound(0, 0, 0);
    // Engine: half the gain at every load; exhaust: a quarter.
    for (LoadPoint& point : rig.engineLoad.loadPoints)
        point.gainDb = 20.0f * std::log10(0.5f);
    rig.exhaustLoad.outputGain = 0.25f;
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startPlay();
    const std::vector<float> out = rig.renderBlocks(1);
    // Turns the gain back from decibels: 20 * log10(0.5) is about -6.02 dB, and 10 to the power of
    // -6.02 * 0.05 is 0.5 again. The way through the logarithm costs some rounding, so the
    // comparison needs a tolerance.
    const float expected = asFloat(kEngineValue) * std::pow(10.0f, 20.0f * std::log10(0.5f) * 0.05f) +
                           asFloat(kExhaustValue) * 0.25f;
    EXPECT_NEAR(expected, out[0], 1e-6f);
    // With constant sounds and a steady load the gain must not drift or ramp within the block.
    EXPECT_EQ(out[0], out[1023]);
}

TEST(EngineSoundMixerTest, MissingEngineGeneratorRendersSilencePlusExhaust)
{
    Rig rig;
    rig.start = constantSound(0, 0, 0);
    ASSERT_TRUE(rig.configure(2));
    // This leaves the mixer without a main generator, but the players and the exhaust of the
    // configure before it remain, so startPlay can still run.
    EXPECT_FALSE(rig.configure(3));
    rig.mixer.startPlay();
    expectSamples(std::vector<float>(1024, asFloat(kExhaustValue)), rig.renderBlocks(1));
}

// ---- Faults ----

TEST(EngineSoundMixerTest, ShortAlternativeStartSoundGetsACrossfadeFittedToIt)
{
    // configure fits the crossfade (50 ms, 2205 samples) to the long start sound; the
    // request taken over by startPlay then makes the 1000-sample alternative sound play.
    Rig rig;
    rig.start = constantSound(5000, kStartValue, 50);
    rig.startAlternative = constantSound(1000, kAlternativeValue, 50);
    ASSERT_TRUE(rig.configure(2));
    EXPECT_EQ(2205u, rig.mixer.getStartCrossfadeSamples());

    rig.mixer.setAlternativeStartRequested(true);
    CapturedLog log;
    rig.mixer.startPlay();
    // The crossfade is fitted when startPlay decides which start sound plays, not only in
    // configure. The 1000 samples last 22.7 ms, which the warning gives as whole milliseconds, 22.
    EXPECT_EQ(1000u, rig.mixer.getStartCrossfadeSamples());
    EXPECT_EQ("> Warning: Crossfade-time between start and engine sound longer than start sound (50ms > 22ms). "
              "Set to the duration of the start sound.\n",
              log.warned);
    std::vector<float> expected;
    appendCrossfade(expected, 0, 1000, asFloat(kAlternativeValue), kEngine, false);
    appendConstant(expected, 24, kEngine);
    expectSamples(expected, rig.renderBlocks(1));

    // Back to the main start sound: fitted to it again.
    rig.mixer.setAlternativeStartRequested(false);
    rig.mixer.startPlay();
    // The requested 50 ms survive the shortening, so the longer sound gets its full 2205 samples
    // back and not the 1000 fitted to the alternative one.
    EXPECT_EQ(2205u, rig.mixer.getStartCrossfadeSamples());
    expectSamples(std::vector<float>(1024, asFloat(kStartValue)), rig.renderBlocks(1));
}

// The conversion multiplies milliseconds by 44100 in 32 bits and then divides by 1000. 97391 *
// 44100 = 4294943100 still fits below 4294967296 and gives 4294943 samples; longer times are held
// at that value, and negative ones become 0.
TEST(EngineSoundMixerTest, FadeTimesAreClampedBeforeTheyBecomeSampleCounts)
{
    struct Case
    {
        int fadeMs;
        uint32_t samples;
    };
    // A sound without samples takes the whole fade as silence, so the count shows unclamped.
    const Case cases[] = {
        {-5, 0},
        {INT_MIN, 0},
        {97391, 4294943},    // the longest that fits: 97391 * 44100 < 2^32
        {97392, 4294943},    // 97392 * 44100 would wrap to 19 samples
        {100000, 4294943},   // would wrap to 115032
        {INT_MAX, 4294943},
    };
    for (const Case& c : cases)
    {
        Rig rig;
        rig.start = constantSound(0, 0, c.fadeMs);
        rig.stop = constantSound(0, 0, c.fadeMs);
        ASSERT_TRUE(rig.configure(2));
        EXPECT_EQ(c.samples, rig.mixer.getStartCrossfadeSamples()) << c.fadeMs;
        EXPECT_EQ(c.samples, rig.mixer.getStartPlayer()->getSilenceLength()) << c.fadeMs;
        EXPECT_EQ(c.samples, rig.mixer.getStopCrossfadeSamples()) << c.fadeMs;
    }

    Rig rig;
    rig.start = constantSound(0, 0, 0);
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.setStartCrossfadeTime(UINT32_MAX);
    // The setter takes an unsigned time directly and must apply the same limit as configure does
    // to the sounds' own fades.
    EXPECT_EQ(4294943u, rig.mixer.getStartCrossfadeSamples());
    rig.mixer.setStartCrossfadeTime(100);
    EXPECT_EQ(4410u, rig.mixer.getStartCrossfadeSamples());
    // Changing the time also resizes the silence that stands in for the missing samples; otherwise
    // the crossfade and its sound would differ in length.
    EXPECT_EQ(4410u, rig.mixer.getStartPlayer()->getSilenceLength());

    // A sound with samples still caps the clamped fade at its length, naming the time given.
    Rig capped;
    capped.start = constantSound(2000, kStartValue, INT_MAX);
    CapturedLog log;
    ASSERT_TRUE(capped.configure(2));
    EXPECT_EQ(2000u, capped.mixer.getStartCrossfadeSamples());
    // The message names the time as it was set, not the limited 97391 ms. The 45 ms are the
    // sound's 2000 samples, in whole milliseconds.
    EXPECT_NE(std::string::npos, log.warned.find("(2147483647ms > 45ms)"));
}

TEST(EngineSoundMixerTest, StopRequestWithoutStopSoundEndsPlaybackAtOnce)
{
    Rig rig;
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startPlay();
    rig.renderBlocks(3);
    // A configure while playing refuses the stop sound and drops its player.
    rig.stop = brokenOggSound();
    CapturedLog log;
    // The refusal doesn't interrupt the engine; it only takes the stop player away, so the null is
    // met by the stop request that follows.
    EXPECT_FALSE(rig.configure(2));
    ASSERT_EQ(nullptr, rig.mixer.getStopPlayer());

    rig.mixer.requestStop();
    // Finished before any further render: with no stop sound to fade into, the request itself ends
    // playback.
    EXPECT_TRUE(rig.mixer.isFinished());
    std::vector<float> buffer(1024);
    EXPECT_EQ(0u, rig.mixer.render(1024, buffer.data()));
    EXPECT_EQ(0u, rig.mixer.getStartPlayer()->getPosition()) << "start sound rewound";
}

TEST(EngineSoundMixerTest, PlayersDroppedWhilePlayingEndTheirPhase)
{
    // Stop sound dropped during the stop crossfade: playback ends.
    Rig stopping;
    ASSERT_TRUE(stopping.configure(2));
    stopping.mixer.startPlay();
    stopping.renderBlocks(3);
    stopping.mixer.requestStop();
    // 100 samples into the 882-sample crossfade, so the player disappears while the mixer is still
    // reading from it. Here the phase has already begun, and it is the next render that has to
    // notice.
    stopping.renderBlocks(1, 100);
    stopping.stop = brokenOggSound();
    {
        CapturedLog log;
        EXPECT_FALSE(stopping.configure(2));
    }
    std::vector<float> buffer(1024);
    EXPECT_EQ(0u, stopping.mixer.render(1024, buffer.data()));
    EXPECT_TRUE(stopping.mixer.isFinished());

    // Start sound dropped during the start phase: the engine follows at once.
    Rig starting;
    ASSERT_TRUE(starting.configure(2));
    starting.mixer.startPlay();
    starting.renderBlocks(1, 100);
    starting.start = brokenOggSound();
    {
        CapturedLog log;
        EXPECT_FALSE(starting.configure(2));
    }
    // No crossfade is expected: the first sample after the loss is the engine at full level, since
    // there is no start sound left to fade from.
    expectSamples(std::vector<float>(1024, kEngine), starting.renderBlocks(1));
}

TEST(EngineSoundMixerTest, ShorterSoundsAfterARefusedConfigureNeverOutlastTheirCrossfade)
{
    // The refused configure keeps the crossfades of 2205 and 4410 samples but the players
    // now play sounds of 500 and 600 samples: the phases still end.
    Rig rig;
    rig.start = constantSound(5000, kStartValue, 50);
    rig.stop = constantSound(5000, kStopValue, 100);
    ASSERT_TRUE(rig.configure(2));
    rig.start = constantSound(500, kStartValue, 50);
    rig.stop = constantSound(600, kStopValue, 100);
    // Empty engine loops make this configure fail although both sounds are valid. That is the one
    // way here to get new players together with the crossfades of the old sounds.
    const SteadyLoopRuntimeSettings noLoops;
    EXPECT_FALSE(rig.mixer.configure(2, &rig.acc, &rig.dec, &noLoops, &rig.start, &rig.startAlternative, &rig.stop,
                                     &rig.engineLoad, &rig.exhaustLoad, &rig.exhaustLoops, &rig.fadeMaxTimeMs));
    EXPECT_EQ(2205u, rig.mixer.getStartCrossfadeSamples());

    rig.mixer.startPlay();
    std::vector<float> expected;
    // The crossfade takes the length of the 500 samples that exist and not the 2205 it was set to,
    // and the engine fills the other 524 of the block.
    appendCrossfade(expected, 0, 500, asFloat(kStartValue), kEngine, false);
    appendConstant(expected, 524, kEngine);
    expectSamples(expected, rig.renderBlocks(1));
    rig.mixer.requestStop();
    // All 600 samples of the stop sound are delivered and nothing after them, although the
    // crossfade is still set to 4410.
    EXPECT_EQ(600u, rig.renderUntilShort(1024, 10).size());
    EXPECT_TRUE(rig.mixer.isFinished());
}

// ---- Sources of the stream ----

namespace
{
// Spread of the samples about their mean: the part of the signal that a constant does
// not explain.
float ripple(const std::vector<float>& samples)
{
    // Summed in double so that thousands of small floats don't lose precision. The input must not
    // be empty, as the mean would then be 0/0.
    double mean = 0.0;
    for (float v : samples)
        mean += v;
    mean /= static_cast<double>(samples.size());
    double sum = 0.0;
    for (float v : samples)
        sum += (v - mean) * (v - mean);
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}
}

// A configure while the stream is pulled (ramp switch, mode change) must hand over
// generators whose Ogg decoders are open, or the loops fall silent until the next start.
TEST(EngineSoundMixerTest, OggLoopsKeepSoundingAcrossAConfigureWhileTheSourcesAreStarted)
{
    Rig rig;
    rig.engineLoops.loops.clear();
    rig.engineLoops.loops.push_back(oggLoop(1000.0f, 5000.0f, 3000.0f));
    rig.exhaustLoops.loops.clear();
    rig.exhaustLoops.loops.push_back(oggLoop(1000.0f, 5000.0f, 3000.0f));
    rig.start = constantSound(0, 0, 0);
    ASSERT_TRUE(rig.configure(2));
    // Opens the decoders that the Ogg loops need; the tests with constant loops do without this
    // call. From here on, a configure has to open the decoders of the generators it makes.
    rig.mixer.startSources();
    EXPECT_TRUE(rig.mixer.areSourcesStarted());
    rig.mixer.setRpm(3000.0f);
    rig.mixer.startPlay();
    // Silence and constants both have a ripple of 0, so a value above 0.1 can only come from a
    // loop that is really being decoded.
    EXPECT_GT(ripple(rig.renderBlocks(4)), 0.1f) << "before any configure";

    // Each step: the mode configured mid-play; in granular mode only the exhaust is an
    // Ogg loop (the ramps are constants).
    for (int mode : {2, 1, 2})
    {
        // Covers a configure in the same mode, a change to the ramps and the change back. After
        // mode 1 the ripple comes from the exhaust alone, so that step tests the exhaust's
        // generator on its own.
        ASSERT_TRUE(rig.configure(mode));
        EXPECT_GT(ripple(rig.renderBlocks(4)), 0.1f) << "after configure(" << mode << ")";
    }

    // Configured while stopped, the generators open when the stream starts again.
    rig.mixer.stopSources();
    EXPECT_FALSE(rig.mixer.areSourcesStarted());
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startSources();
    rig.mixer.startPlay();
    EXPECT_GT(ripple(rig.renderBlocks(4)), 0.1f) << "after a stop, configure and start";
    rig.mixer.stopSources();
}

// ---- Real-time rules ----

TEST(EngineSoundMixerTest, RenderAllocatesNothingAfterConfigure)
{
    for (int mode : {1, 2})
    {
        Rig rig;
        // Ogg sounds and loops, together with the filter bands set below, take the measured blocks
        // through decoding and filtering, which the constant sounds would leave out.
        rig.start = oggSound(3000, 20);
        rig.stop = oggSound(4000, 30);
        rig.engineLoops.loops.clear();
        rig.engineLoops.loops.push_back(oggLoop(800, 2600, 1500));
        rig.engineLoops.loops.push_back(oggLoop(2000, 6000, 3500));
        rig.exhaustLoops.loops.clear();
        rig.exhaustLoops.loops.push_back(oggLoop(800, 6000, 3000));
        for (LoadPoint& point : rig.engineLoad.loadPoints)
            point.bands = {{100.0f, 3.0f, 1.0f}, {1000.0f, -6.0f, 2.0f}};
        ASSERT_TRUE(rig.configure(mode));
        rig.mixer.startSources();
        rig.mixer.setRpm(1500.0f);
        rig.mixer.startPlay();
        // Allocated before the counter exists, so that the test's own buffer is not counted.
        std::vector<float> buffer(1024);

        uint64_t allocations = 0;
        uint32_t delivered = 0;
        {
            AllocationCounter counter;
            for (int block = 0; block < 60; ++block)
            {
                // Rises from 1000 to 5720 RPM and so passes through the first loop, the overlap
                // from 2000 to 2600 and the second loop, which makes voices start and change while
                // allocations are counted.
                rig.mixer.setRpm(1000.0f + 80.0f * static_cast<float>(block));
                // The sign changes every 10 blocks, which in mode 1 switches between the
                // acceleration and the deceleration ramp.
                rig.mixer.setTargetLoad(block % 20 < 10 ? 1.0f : -1.0f);
                delivered += rig.mixer.render(block % 3 == 0 ? 1024 : 700, buffer.data());
                if (block == 30)
                {
                    // A restart while playing: the fade out, then the new start over its end.
                    rig.mixer.fadeOutForRestart();
                    delivered += rig.mixer.render(200, buffer.data());
                    rig.mixer.startPlay();
                }
            }
            rig.mixer.requestStop();
            for (int block = 0; block < 20; ++block)
                delivered += rig.mixer.render(1024, buffer.data());
            // Read inside the scope and before any assertion, because building a failure message
            // can allocate.
            allocations = counter.count();
        }
        EXPECT_EQ(0u, allocations) << "mode " << mode;
        EXPECT_TRUE(rig.mixer.isFinished()) << "mode " << mode;
        // A mixer that delivered nothing would also allocate nothing. The 20 long and 40 short
        // blocks alone come to 48480 samples, above the 42000 asked for.
        EXPECT_GT(delivered, 60u * 700u);
        rig.mixer.stopSources();
    }
}

TEST(EngineSoundMixerTest, SettingsAndTargetsChangeWhileAnotherThreadRenders)
{
    Rig rig;
    rig.startAlternative = constantSound(800, kAlternativeValue, 5, 1500);
    ASSERT_TRUE(rig.configure(2));
    rig.mixer.startSources();
    rig.mixer.setRpm(2000.0f);
    rig.mixer.startPlay();

    // Set after the audio thread's first block, so that the changes below begin while it is
    // rendering and not before it has started.
    std::atomic<bool> rendering{false};
    std::atomic<bool> badSample{false};
    std::thread audio([&] {
        std::vector<float> buffer(1024);
        for (int block = 0; block < 4000; ++block)
        {
            const uint32_t got = rig.mixer.render(1024, buffer.data());
            for (uint32_t i = 0; i < got; ++i)
            {
                // The bound is loose on purpose of the mix: the levels and gains used here stay
                // well below 4, so a larger or non-finite sample points to state that was read
                // half changed.
                if (!std::isfinite(buffer[i]) || std::fabs(buffer[i]) > 4.0f)
                    badSample.store(true);
            }
            rendering.store(true);
        }
    });
    while (!rendering.load())
        std::this_thread::yield();

    for (int i = 0; i < 300; ++i)
    {
        rig.mixer.setUseMainGenerator(true);
        // Stays within 1000 to 4999 RPM; the factor 37 makes the target jump about from one pass
        // to the next instead of rising slowly.
        rig.mixer.setRpm(1000.0f + static_cast<float>((i * 37) % 4000));
        rig.mixer.setTargetLoad(static_cast<float>(i % 21 - 10) * 0.1f);
        rig.mixer.setAlternativeStartRequested(i % 3 == 0);
        // The load panel's edits: single values stored atomically, lists re-attached.
        storeSharedValue(rig.engineLoad.inputGain, i % 2 == 0 ? 1.0f : 0.8f);
        rig.engineLoad.setLoadPointGainDb(0.0f, static_cast<float>(i % 7) - 3.0f);
        rig.mixer.getEngineLoadProcessor()->setSettings(&rig.engineLoad);
        switch (i % 10)
        {
        case 0:
            // Alternates between the two modes, so generators are replaced while the other thread
            // may be rendering with them.
            rig.configure(i % 20 == 0 ? 1 : 2);
            break;
        case 3:
            rig.mixer.startPlay();
            break;
        case 5:
            rig.mixer.requestStop();
            break;
        case 7:
            rig.mixer.setStartCrossfadeTime(static_cast<uint32_t>(i % 50));
            break;
        case 8: {
            // Keeps render out while the voice is read. The braces of the case end the lock before
            // the next pass, whose calls need the mixer again.
            std::unique_lock<std::mutex> lock = rig.mixer.lockRender();
            const SteadyLoopSoundGenerator* exhaust = rig.mixer.getExhaustGenerator();
            EXPECT_LE(exhaust->getVoiceA().loopIndex, 0);
            break;
        }
        case 9:
            // Closes and reopens the sources in the middle of rendering, so the audio thread can
            // meet them in either state.
            rig.mixer.stopSources();
            rig.mixer.startSources();
            break;
        default:
            break;
        }
    }
    // The thread uses the rig and the flags by reference, so it must have ended before the result
    // is read and the sources are stopped for the last time.
    audio.join();
    EXPECT_FALSE(badSample.load());
    rig.mixer.stopSources();
}
