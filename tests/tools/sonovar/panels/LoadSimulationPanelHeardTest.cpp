// What the load panels' controls make heard: the frame's mixer plays a 3 kHz sine at full
// load through the engine load simulation, on the software device's output thread to a
// stepped virtual endpoint, while the test drives the engine panel's controls.

#include "LoadPanelTestSupport.h"

#include "sonovar/panels/logic/EqPresets.h"
#include "support/EngineOutputRig.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/LoadSimulationSettings.h"

#include <cmath>
#include <memory>

namespace
{
using Band = LoadSimulationEditor::DistortionBand;

constexpr double kSine = 3000.0;

class LoadSimulationPanelHeardTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure())
            return;
        frame = openMainFrame();
        panel = frame->getEngineLoadPanel();
        showPage(frame, panel->GetParent());
        // The frame's load settings, played by its mixer from this model's loops and sounds.
        ASSERT_TRUE(model.configure(*frame->getMixer(), frame->getEngineLoad(), frame->getExhaustLoad()));
        output = std::make_unique<EngineOutputRig>();
        ASSERT_TRUE(output->play(*frame->getMixer(), 3000.0f, 1.0f));
        // Row 8: the point at load 1, which full load plays alone.
        click(panel->getLoadRadio(8));
        ASSERT_TRUE(output->run(0.2));
        level = output->lastRms(0.1);
        // The sine at half scale on one channel of a centred voice, through the output's
        // round-off clipping.
        ASSERT_GT(level, 0.18);
        ASSERT_LT(level, 0.23);
    }

    // The voice and the stream go before the frame and its mixer.
    void TearDown() override
    {
        output.reset();
        GuiTest::TearDown();
    }

    // What is heard once the edit has come through what the output had buffered before
    // it: 0.1 s of the endpoint's frames after the next 0.2 s.
    std::vector<float> heard()
    {
        EXPECT_TRUE(output->run(0.2));
        output->clear();
        EXPECT_TRUE(output->run(0.1));
        return output->left();
    }

    double rms(const std::vector<float>& samples) const
    {
        double sum = 0.0;
        for (float x : samples)
            sum += static_cast<double>(x) * x;
        return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
    }

    SineEngineModel model{kSine};
    std::unique_ptr<EngineOutputRig> output;
    TessaroFrame* frame = nullptr;
    LoadSimulationPanel* panel = nullptr;
    double level = 0.0;
};
}

TEST_F(LoadSimulationPanelHeardTest, AHighBandDriveChangesTheSpectrum)
{
    typeAndLeave(panel->getCrossoverText(0), "500");
    typeAndLeave(panel->getCrossoverText(1), "1000");
    choose(panel->getBandTypeChoice(Band::High), 2);  // HARDCLIP
    const double clean = powerAt(heard(), 3.0 * kSine);
    slide(panel->getDriveSlider(Band::High), 90);
    const double driven = powerAt(heard(), 3.0 * kSine);
    EXPECT_GT(driven, 1000.0 * clean) << "odd harmonics of the clipped sine";
    slide(panel->getDriveSlider(Band::High), 0);
    EXPECT_LT(powerAt(heard(), 3.0 * kSine), 10.0 * clean);
}

TEST_F(LoadSimulationPanelHeardTest, ThePanelMuteSilencesAndUntickingBringsTheNewInputGain)
{
    tick(panel->getMuteBox(), true);
    EXPECT_LT(rms(heard()), 1e-6);
    slide(panel->getInputGainSlider(), -6);
    EXPECT_LT(rms(heard()), 1e-6) << "nothing audible while muted";
    tick(panel->getMuteBox(), false);
    // -6 dB, give or take the round-off clipping's curve.
    EXPECT_NEAR(rms(heard()) / level, 0.505, 0.01);
}

TEST_F(LoadSimulationPanelHeardTest, TheEqualizerMuteFlattens)
{
    // The band nearest the sine, lifted 12 dB.
    const std::vector<EqBand> flat = flatPresetBands();
    int band = 0;
    for (int i = 0; i < static_cast<int>(flat.size()); ++i)
    {
        if (std::fabs(flat[static_cast<size_t>(i)].frequency - kSine) <
            std::fabs(flat[static_cast<size_t>(band)].frequency - kSine))
            band = i;
    }
    slide(panel->getBandGainSlider(band), 12);
    // Louder, as far as the output's round-off clipping lets it.
    EXPECT_GT(rms(heard()) / level, 1.5);
    tick(panel->getEqualizerMuteBox(), true);
    EXPECT_NEAR(rms(heard()) / level, 1.0, 0.02);
    tick(panel->getEqualizerMuteBox(), false);
    EXPECT_GT(rms(heard()) / level, 1.5);
}
