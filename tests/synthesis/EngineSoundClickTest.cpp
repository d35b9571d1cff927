// The engine sound rendered through the mixer from a generated engine recording, held and
// moved as a sound designer does, must never click: no sample step above 6 times the RMS
// of the steps around it. The recording itself is the baseline.

#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include "EngineRecording.h"
#include "MixerRig.h"
#include "support/ClickDetector.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr double kClickRatio = 6.0;
constexpr uint32_t kBlock = 1024;
// Left out of the analysis: the engine fading in from silence at the start.
constexpr size_t kSettle = 8192;

struct Material
{
    Material() : acc(0), dec(1)
    {
        recording.makeRamp(acc);
        recording.makeRamp(dec);
        loops = recording.steadyLoops();
    }

    EngineRecording recording;
    GranularSynthesisSettings acc;
    GranularSynthesisSettings dec;
    SteadyLoopRuntimeSettings loops;
};

const Material& material()
{
    static const Material instance;
    return instance;
}

// The mixer over the recording: no exhaust, neutral load simulations, start and stop
// sounds without samples (the engine fades in from silence over 50 ms), the frame's
// default fade time of 3 s for a sweep over the whole range.
struct ClickRig
{
    explicit ClickRig(int mode) : start(constantSound(0, 0, 50)), alternative(constantSound(0, 0, 50)),
                                  stop(constantSound(0, 0, 50))
    {
        const Material& m = material();
        EXPECT_TRUE(mixer.configure(mode, &m.acc, &m.dec, &m.loops, &start, &alternative, &stop, &engineLoad,
                                    &exhaustLoad, &exhaustLoops, &fadeMaxTimeMs));
    }

    ISoundGenerator& engine() { return *mixer.getActiveEngineGenerator(); }

    // Plays from rpm for the given time in blocks of 1024; control(block) runs before each.
    std::vector<float> play(float rpm, double seconds, const std::function<void(int)>& control)
    {
        mixer.setUseMainGenerator(true);
        mixer.setRpm(rpm);
        mixer.setTargetLoad(0.0f);
        mixer.startPlay();
        const int blocks = static_cast<int>(seconds * 44100.0 / kBlock);
        std::vector<float> out(static_cast<size_t>(blocks) * kBlock);
        for (int b = 0; b < blocks; ++b)
        {
            control(b);
            EXPECT_EQ(kBlock, mixer.render(kBlock, out.data() + static_cast<size_t>(b) * kBlock));
        }
        return out;
    }

    StaticSoundRuntimeSettings start;
    StaticSoundRuntimeSettings alternative;
    StaticSoundRuntimeSettings stop;
    LoadSimulationRuntimeSettings engineLoad;
    LoadSimulationRuntimeSettings exhaustLoad;
    SteadyLoopRuntimeSettings exhaustLoops;
    uint32_t fadeMaxTimeMs = 3000;
    EngineSoundMixer mixer;
};

// The clicks of a rendering after it settled, described for a failure message.
std::string clicksIn(const std::vector<float>& out, ClickReport& report)
{
    report = detectClicks(std::vector<float>(out.begin() + kSettle, out.end()), kClickRatio);
    std::ostringstream text;
    text << report.clicks.size() << " clicks, largest step " << report.maxRatio << " x the local level at sample "
         << report.maxIndex + kSettle << " (block boundary: " << ((report.maxIndex + kSettle) % kBlock == 0 ? "yes" : "no")
         << ")";
    return text.str();
}

void expectNoClicks(const std::vector<float>& out)
{
    ClickReport report;
    const std::string text = clicksIn(out, report);
    EXPECT_TRUE(report.clicks.empty()) << text;
    // Never silent either.
    double sum = 0.0;
    for (size_t i = kSettle; i < out.size(); ++i)
        sum += static_cast<double>(out[i]) * out[i];
    EXPECT_GT(std::sqrt(sum / static_cast<double>(out.size() - kSettle)), 0.02) << "silent";
}

std::vector<float> asFloats(const std::vector<int16_t>& samples, int repeats = 1)
{
    std::vector<float> out;
    for (int r = 0; r < repeats; ++r)
        for (int16_t s : samples)
            out.push_back(static_cast<float>(s) / 32768.0f);
    return out;
}
}

// The baseline: the recording, its steady loops played round three times and the ramps
// stay under the threshold, so whatever clicks in a rendering comes from the rendering.
TEST(EngineSoundClickTest, TheRecordingItselfNeverClicks)
{
    const Material& m = material();
    std::vector<float> loop;
    for (int r = 0; r < 3; ++r)
        loop.insert(loop.end(), m.recording.loop().begin(), m.recording.loop().end());
    EXPECT_LT(detectClicks(loop).maxRatio, kClickRatio) << "the seamless loop";
    for (const LoopData& steady : m.loops.loops)
    {
        const std::vector<int16_t> samples(steady.pcmData.get(), steady.pcmData.get() + steady.numSamples);
        EXPECT_LT(detectClicks(asFloats(samples, 3)).maxRatio, kClickRatio) << steady.name << " played round";
    }
    EXPECT_LT(detectClicks(asFloats(m.acc.samples)).maxRatio, kClickRatio) << "acceleration ramp";
    EXPECT_LT(detectClicks(asFloats(m.dec.samples)).maxRatio, kClickRatio) << "deceleration ramp";
}

// Idle: held at the bottom of the range and a little above it, where grain 0 is among the
// choices, and just above where it no longer is.
TEST(EngineSoundClickTest, GranularHeldAtTheBottomOfTheRangeNeverClicks)
{
    const GranularSynthesisSettings& acc = material().acc;
    for (float rpm : {acc.rpmMin, acc.grains[1].rpm, acc.grains[2].rpm, acc.grains[6].rpm})
    {
        SCOPED_TRACE("at " + std::to_string(rpm) + " RPM");
        ClickRig rig(1);
        expectNoClicks(rig.play(rpm, 6.0, [](int) {}));
    }
}

// Throttle lifted and re-applied at mid range: the load's sign moves the engine between
// the acceleration and the deceleration ramp.
TEST(EngineSoundClickTest, GranularLoadChangesNeverClick)
{
    const float rpm = 0.5f * (material().acc.rpmMin + material().acc.rpmMax);
    ClickRig rig(1);
    const float loads[] = {1.0f, 0.0f, 1.0f, -1.0f, 1.0f, 0.0f, -1.0f, 0.0f};
    // Each load held for 24 blocks (0.56 s).
    const std::vector<float> out = rig.play(rpm, 8 * 24 * kBlock / 44100.0, [&](int block) {
        rig.mixer.setTargetLoad(loads[block / 24]);
    });
    expectNoClicks(out);
}

// A ramp chosen while playing restarts playback as the play panel does: the sound that
// plays fades out, then the new start (a silent start sound, the engine fading in).
TEST(EngineSoundClickTest, ARampChosenWhilePlayingNeverClicks)
{
    const Material& m = material();
    const float rpm = 0.5f * (m.acc.rpmMin + m.acc.rpmMax);
    const struct
    {
        const char* name;
        float loadBefore;
        bool decelerationAfter;
    } cases[] = {
        {"Acc to Dec", 0.0f, true},
        {"Dec to Acc", -1.0f, false},
        {"Acc again", 0.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClickRig rig(1);
        // The new start fades the engine in over 5 ms: a longer stretch this quiet would
        // lower the local level the detector compares the ramp's own steps with.
        rig.start.fadeMs = 5;
        constexpr int kRestartBlock = 60;
        const std::vector<float> out = rig.play(rpm, 3.0, [&](int block) {
            if (block == 0)
                rig.mixer.setTargetLoad(c.loadBefore);
            if (block == kRestartBlock)
            {
                rig.mixer.fadeOutForRestart();
                EXPECT_TRUE(rig.mixer.configure(1, &m.acc, &m.dec, &m.loops, &rig.start, &rig.alternative,
                                                &rig.stop, &rig.engineLoad, &rig.exhaustLoad, &rig.exhaustLoops,
                                                &rig.fadeMaxTimeMs));
                rig.mixer.setUseMainGenerator(!c.decelerationAfter);
                rig.mixer.setRpm(rpm);
                rig.mixer.setTargetLoad(c.decelerationAfter ? -0.01f : 0.0f);
                rig.mixer.startPlay();
            }
        });
        expectNoClicks(out);
    }
}

// Steady loops, whose neighbours are unrelated: the slider jumps bottom -> top -> bottom
// (the mixer sweeps the whole range in 3 s each way), and a slow sweep up over 12 s.
TEST(EngineSoundClickTest, SteadyLoopsNeverClickWhenTheRpmJumpsOrSweeps)
{
    const SteadyLoopRuntimeSettings& loops = material().loops;
    const float low = loops.loops.front().rpmMin;
    const float high = loops.loops.back().rpmMax;
    {
        SCOPED_TRACE("slider jumps");
        ClickRig rig(2);
        const std::vector<float> out = rig.play(low, 8.0, [&](int block) {
            if (block == 20)
                rig.mixer.setRpm(high);
            if (block == 190)
                rig.mixer.setRpm(low);
        });
        expectNoClicks(out);
    }
    {
        SCOPED_TRACE("slow sweep");
        ClickRig rig(2);
        const int blocks = static_cast<int>(12.0 * 44100.0 / kBlock);
        const std::vector<float> out = rig.play(low, 12.0, [&](int block) {
            rig.mixer.setRpm(low + (high - low) * static_cast<float>(block) / static_cast<float>(blocks));
        });
        expectNoClicks(out);
    }
}
