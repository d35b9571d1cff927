// The editor over the engine-sound mixer it edits for: each edit is heard from the next
// block the mixer renders, and the editor's work on the GUI thread runs beside the output
// thread's rendering without a race (this suite also runs under ThreadSanitizer).

#include "EditorFixture.h"

#include "sonovar/panels/logic/EqPresets.h"
#include "support/EngineOutputRig.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Band = LoadSimulationEditor::DistortionBand;

constexpr uint32_t kBlock = 1024;
constexpr double kSine = 3000.0;  // Hz, at the loop's root RPM

// A mixer playing a 3 kHz sine at full load through the engine load simulation that an
// editor edits; the exhaust load simulation is untouched.
struct EditedMixer
{
    EditedMixer() : model(kSine)
    {
        EXPECT_TRUE(model.configure(mixer, &engineLoad, &exhaustLoad));
        editor = std::make_unique<LoadSimulationEditor>(&engineLoad, mixer.getEngineLoadProcessor(),
                                                        dir.file("loadEQPresets.xml"), "");
        editor->reset();
        // Row 8: the point at load 1, which full load plays alone.
        editor->selectLoadPoint(8);
    }

    void start()
    {
        mixer.setUseMainGenerator(true);
        mixer.setRpm(3000.0f);
        mixer.setTargetLoad(1.0f);
        mixer.startPlay();
    }

    std::vector<float> block()
    {
        std::vector<float> out(kBlock);
        EXPECT_EQ(kBlock, mixer.render(kBlock, out.data()));
        return out;
    }

    TempDir dir;
    SineEngineModel model;
    LoadSimulationRuntimeSettings engineLoad;
    LoadSimulationRuntimeSettings exhaustLoad;
    EngineSoundMixer mixer;
    std::unique_ptr<LoadSimulationEditor> editor;
};

double rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float x : samples)
        sum += static_cast<double>(x) * x;
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

// Band index of the Flat layout nearest to a frequency.
int bandNear(double frequency)
{
    const std::vector<EqBand> flat = flatPresetBands();
    int best = 0;
    for (int i = 0; i < static_cast<int>(flat.size()); ++i)
    {
        if (std::fabs(flat[static_cast<size_t>(i)].frequency - frequency) <
            std::fabs(flat[static_cast<size_t>(best)].frequency - frequency))
            best = i;
    }
    return best;
}
}

TEST(LoadSimulationEditorRenderingTest, EachEditIsHeardFromTheNextBlock)
{
    EditedMixer m;
    m.editor->setCrossovers(500.0f, 1000.0f);
    m.editor->setBandType(Band::High, 2);  // HARDCLIP
    m.start();
    for (int i = 0; i < 20; ++i)
        m.block();  // the load slews to 1
    const double level = rms(m.block());
    ASSERT_NEAR(level, 0.5 / std::sqrt(2.0), 0.01);

    // A High band drive adds the sine's odd harmonics at once (a clean block holds only
    // the sine's leakage there).
    EXPECT_LT(powerAt(m.block(), 3.0 * kSine), 1e-5);
    m.editor->setDrive(Band::High, 90);
    EXPECT_GT(powerAt(m.block(), 3.0 * kSine), 1e-2) << "the next block is distorted";
    m.editor->setDrive(Band::High, 0);
    EXPECT_LT(powerAt(m.block(), 3.0 * kSine), 1e-5);

    // The panel's Mute: silent from the next block; an input gain set meanwhile is heard
    // from the block after the unticking.
    m.editor->setPanelMute(true);
    EXPECT_EQ(rms(m.block()), 0.0);
    m.editor->setInputGainDb(-6);
    EXPECT_EQ(rms(m.block()), 0.0);
    m.editor->setPanelMute(false);
    EXPECT_NEAR(rms(m.block()) / level, 0.501187, 0.01);
    m.editor->setInputGainDb(0);

    // A band lifted by 12 dB at the sine, then the equalizer's Mute.
    m.editor->setRowGain(bandNear(kSine), 12);
    m.editor->applyEqualizer();
    m.block();  // the filter settles
    EXPECT_GT(rms(m.block()) / level, 2.5);
    m.editor->setEqualizerMute(true);
    m.block();
    EXPECT_NEAR(rms(m.block()) / level, 1.0, 0.05) << "flat again";
}

TEST(LoadSimulationEditorRenderingTest, EditsRunBesideTheOutputThreadsRendering)
{
    EditedMixer m;
    EngineOutputRig output;
    ASSERT_TRUE(output.isReady());
    ASSERT_TRUE(output.play(m.mixer, 3000.0f, 1.0f));
    ASSERT_TRUE(output.run(0.1));

    // Every kind of edit while the output thread renders a tick: slider drags, row edits,
    // presets, Mute and Solo, paste, whole copies into the played settings. The values the
    // processor reads where it uses them are written in every tick, so that some of them
    // fall on the output thread's reads.
    LoadSimulationEditor& e = *m.editor;
    auto sharedValues = [&e](int round) {
        e.setInputGainDb(-(round % 7));
        e.setDistortionBeforeEqualizer(round % 2 == 0);
        e.setFade(LoadSimulationEditor::Fade::StartRpm, 1000 + round);
        e.setFade(LoadSimulationEditor::Fade::MinScale, round % 100);
    };
    for (int round = 0; round < 20; ++round)
    {
        output.beginTick();
        sharedValues(round);
        for (int gain = -16; gain <= 16; gain += 4)
        {
            e.setRowGain(round % 29, gain);
            e.applyEqualizer();
        }
        e.setDrive(Band::Mid, round % 100);
        e.setWetDry(100 - round, round);
        sharedValues(round + 1);
        ASSERT_TRUE(output.endTick());

        output.beginTick();
        sharedValues(round + 2);
        e.onLoadPointText(5, std::to_string(10 + round));
        e.selectLoadPoint(5);
        e.onLoadPointText(2, "-30");
        e.onLoadPointText(2, "");
        e.choosePreset(round % 2 == 0 ? "Flat" : "unnamed");
        e.setPanelMute(true);
        e.setPanelMute(false);
        sharedValues(round + 3);
        ASSERT_TRUE(output.endTick());

        output.beginTick();
        sharedValues(round + 4);
        e.setEqualizerSolo(true);
        e.setDistortionSolo(true);
        e.setOscillatorMute(false);
        e.setEqualizerMute(true);
        e.copyEqualizer();
        e.selectLoadPoint(8);
        int from = 0;
        int to = 0;
        if (e.preparePaste(from, to))
            e.pasteEqualizer();
        e.reloadPresets();
        e.resetAudition();
        sharedValues(round + 5);
        ASSERT_TRUE(output.endTick());
    }
    ASSERT_TRUE(output.run(0.1));
    EXPECT_GT(output.lastRms(0.05), 0.05) << "still sounding";
}
