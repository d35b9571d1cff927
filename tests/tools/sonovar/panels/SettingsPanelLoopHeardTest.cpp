// The engine loop panel's rows played through the play panel and the software
// device's output thread to the stepped virtual endpoint: what the rows set is
// what is heard.

#include "LoopFixtures.h"
#include "PlaybackRig.h"
#include "support/Goertzel.h"

#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/PlaybackValues.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "synthesis/SteadyLoopSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/textctrl.h>

namespace
{
class SettingsPanelLoopHeardTest : public PlaybackTest
{
protected:
    // Three half-second loops of 100, 150 and 200 Hz recorded at 1200, 2400 and
    // 3600 RPM, ranges preset: 1200-2390, 1210-3590, 2410-3600.
    void openWithThreeLoops()
    {
        openFrame();
        loopPanel = frame->getLoopPanel();
        const double frequencies[] = {100.0, 150.0, 200.0};
        const char* const roots[] = {"1200", "2400", "3600"};
        for (int r = 0; r < 3; ++r)
        {
            const LoopRowWidgets& row = loopPanel->getRow(r);
            const std::string path =
                writeSineLoop(folders->file("loop" + std::to_string(r) + ".wav"), frequencies[r], 0.5);
            row.filePicker->SetPath(wxString::FromUTF8(path));
            row.rpmRootText->ChangeValue(roots[r]);
        }
        pressButton(loopPanel->getPresetButton());
        ASSERT_EQ(frame->getEngineLoops()->loops.size(), 3u);
        *frame->getFadeMaxTimeMs() = 100;
    }

    // Plays at rpm for long enough that the RPM has settled; the last 0.25 s.
    std::vector<float> playAt(int rpm)
    {
        moveSlider(panel->rpmSlider, rpm);
        stepSeconds(0.5);
        return output->lastLeft(0.25);
    }

    // Power of the frequency in samples against that of the strongest
    // frequency between 50 and 400 Hz.
    static double relativePower(const std::vector<float>& samples, double frequency)
    {
        return goertzelPower(samples, frequency, TestOutput::kRate) /
               goertzelPower(samples, dominantFrequency(samples, 50.0, 400.0), TestOutput::kRate);
    }

    SettingsPanelLoop* loopPanel = nullptr;
};
}

TEST_F(SettingsPanelLoopHeardTest, AnRpmSweepMovesFromLoopToLoopAndTheRowsShowTheSoundingOnes)
{
    openWithThreeLoops();
    EXPECT_EQ(panel->minText->GetValue(), "1200") << "the rows set the play range";
    EXPECT_EQ(panel->maxText->GetValue(), "3600");

    pressToggle(panel->playToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    // Each loop alone at its root: its own frequency.
    EXPECT_NEAR(dominantFrequency(playAt(1200), 50.0, 400.0), 100.0, 1.0);
    EXPECT_NEAR(dominantFrequency(playAt(2400), 50.0, 400.0), 150.0, 1.0);
    EXPECT_NEAR(dominantFrequency(playAt(3600), 50.0, 400.0), 200.0, 1.0);

    // Inside the overlap of the first two: both, each pitched by 1800 / its root.
    const std::vector<float> both = playAt(1800);
    moveSlider(panel->rpmSlider, 1800);
    EXPECT_GT(relativePower(both, 150.0), 0.05) << "loop 0 at 1.5 x 100 Hz";
    EXPECT_GT(relativePower(both, 112.5), 0.05) << "loop 1 at 0.75 x 150 Hz";

    SteadyLoopSoundGenerator* generator =
        dynamic_cast<SteadyLoopSoundGenerator*>(frame->getMixer()->getMainGenerator());
    ASSERT_NE(generator, nullptr);
    LoopVoice voices[2];
    {
        std::unique_lock<std::mutex> lock = panel->lockRender();
        for (int v = 0; v < 2; ++v)
        {
            const LoopVoice& voice = v == 0 ? generator->getVoiceA() : generator->getVoiceB();
            voices[v].loopIndex = voice.loopIndex;
            voices[v].gain = voice.gain;
            voices[v].pitch = voice.pitch;
        }
    }
    for (const LoopVoice& voice : voices)
    {
        ASSERT_GE(voice.loopIndex, 0);
        ASSERT_LT(voice.loopIndex, 2);
        EXPECT_EQ(loopPanel->getRow(voice.loopIndex).volumePitchText->GetValue().utf8_string(),
                  activeLoopText(voice.gain, voice.pitch))
            << "row " << voice.loopIndex;
    }
    EXPECT_EQ(loopPanel->getRow(2).volumePitchText->GetValue(), "");

    wxAuiNotebook* notebook = frame->getSteadySettingsNotebook();
    notebook->SetSelection(notebook->GetPageIndex(loopPanel));
    loopPanel->Scroll(loopPanel->GetVirtualSize().x, 0);
    runUntilIdle();
    screenshot(frame);
}

TEST_F(SettingsPanelLoopHeardTest, SoloPlaysOneLoopAtFullVolumeUntilAVolumeMoves)
{
    openWithThreeLoops();
    moveSlider(loopPanel->getRow(2).volumeSlider, -6);
    pressToggle(panel->playToggle, true);
    const double quiet = peakOf(playAt(3600));
    EXPECT_NEAR(quiet, heardFromCentre(0.5f * std::pow(10.0f, -0.3f)), 0.02) << "row 2 at -6 dB";

    // Inside the overlap of loops 1 and 2 both sound; solo on row 2 leaves loop 2 alone.
    std::vector<float> heard = playAt(3000);
    EXPECT_GT(relativePower(heard, 187.5), 0.05) << "loop 1 at 3000 / 2400 x 150 Hz";
    chooseRadio(loopPanel->getRow(2).soloRadio);
    EXPECT_TRUE(panel->engineVoice->isPlaying()) << "solo does not stop playback";
    // Heard at once, with the RPM where it was.
    heard = playAt(3000);
    EXPECT_NEAR(dominantFrequency(heard, 50.0, 400.0), 3000.0 / 3600.0 * 200.0, 1.0);
    EXPECT_LT(relativePower(heard, 187.5), 0.01) << "loop 1 is silent";
    EXPECT_NEAR(peakOf(playAt(3600)), heardFromCentre(0.5f), 0.02) << "loop 2 at 0 dB, whatever its slider says";

    // A save now takes the designer's gains, not the solo's.
    SteadyLoopSettings saved(*frame->getEngineLoops());
    loopPanel->writeDesignerGains(saved);
    EXPECT_EQ(saved.loops[0].gain, 1.0f);
    EXPECT_EQ(saved.loops[1].gain, 1.0f);
    EXPECT_FLOAT_EQ(saved.loops[2].gain, std::pow(10.0f, -0.3f));

    // A volume move gives every loop its slider's gain again (and stops playback).
    moveSlider(loopPanel->getRow(0).volumeSlider, 0);
    EXPECT_FALSE(panel->engineVoice != nullptr && panel->engineVoice->isPlaying());
    pressToggle(panel->playToggle, true);
    EXPECT_NEAR(peakOf(playAt(3600)), quiet, 0.02);
    EXPECT_GT(relativePower(playAt(3000), 187.5), 0.05) << "loop 1 is heard again";
}

TEST_F(SettingsPanelLoopHeardTest, AnExhaustVolumeIsHeardAtOnceWithoutStoppingTheSound)
{
    openWithThreeLoops();
    // A 60 Hz exhaust loop recorded at 3000 RPM for the whole range.
    SettingsExhaustPanel* exhaust = frame->getExhaustPanel();
    const ExhaustRowWidgets& row = exhaust->getRow(0);
    row.filePicker->SetPath(wxString::FromUTF8(writeSineLoop(folders->file("exhaust.wav"), 60.0, 0.5)));
    row.rpmMinText->ChangeValue("1200");
    row.rpmMaxText->ChangeValue("3600");
    row.rpmRootText->ChangeValue("3000");
    leave(row.rpmRootText);
    ASSERT_EQ(frame->getExhaustLoops()->loops.size(), 1u);

    pressToggle(panel->playToggle, true);
    const double exhaustAt3600 = 3600.0 / 3000.0 * 60.0;
    const double loud = goertzelPower(playAt(3600), exhaustAt3600, TestOutput::kRate);
    ASSERT_GT(loud, 0.0);
    moveSlider(row.volumeSlider, -15);
    EXPECT_TRUE(panel->engineVoice->isPlaying()) << "the exhaust volume does not stop playback";
    // The RPM stays where it was: the new volume is heard all the same.
    const double quiet = goertzelPower(playAt(3600), exhaustAt3600, TestOutput::kRate);
    EXPECT_NEAR(10.0 * std::log10(quiet / loud), -15.0, 1.0);
}

TEST_F(SettingsPanelLoopHeardTest, ARowsPlayToggleSoundsItsFile)
{
    openWithThreeLoops();
    output->clearRendered();
    pressToggle(loopPanel->getPlayButton(1), true);
    EXPECT_EQ(loopPanel->getPlayButton(1)->GetLabel(), "Stop");
    EXPECT_EQ(loopPanel->previewRow, 1);
    ASSERT_TRUE(panel->staticVoice != nullptr && panel->staticVoice->isPlaying());
    stepSeconds(0.3);
    EXPECT_NEAR(dominantFrequency(output->lastLeft(0.2), 50.0, 400.0), 150.0, 1.0) << "row 1's file is heard";

    // Row 2 pressed while row 1 still is: row 1 starts again, row 2 is released.
    pressToggle(loopPanel->getPlayButton(2), true);
    EXPECT_EQ(loopPanel->previewRow, 1);
    EXPECT_TRUE(loopPanel->getPlayButton(1)->GetValue());
    EXPECT_FALSE(loopPanel->getPlayButton(2)->GetValue());
    EXPECT_EQ(loopPanel->getPlayButton(2)->GetLabel(), "Play");
    EXPECT_TRUE(panel->staticVoice->isPlaying());

    // Row 0 above it: row 0 sounds instead.
    pressToggle(loopPanel->getPlayButton(0), true);
    EXPECT_EQ(loopPanel->previewRow, 0);
    EXPECT_FALSE(loopPanel->getPlayButton(1)->GetValue());
    EXPECT_EQ(loopPanel->getPlayButton(1)->GetLabel(), "Play");
    EXPECT_EQ(loopPanel->getPlayButton(0)->GetLabel(), "Stop");
    stepSeconds(0.3);
    EXPECT_NEAR(dominantFrequency(output->lastLeft(0.2), 50.0, 400.0), 100.0, 1.0);

    // Releasing the sounding row stops the preview.
    pressToggle(loopPanel->getPlayButton(0), false);
    EXPECT_EQ(loopPanel->getPlayButton(0)->GetLabel(), "Play");
    stepSeconds(0.1);
    output->clearRendered();
    stepSeconds(0.2);
    EXPECT_LT(peakOf(output->left()), 1e-4) << "silence";

    // A row without a file is passed over.
    pressToggle(loopPanel->getPlayButton(4), true);
    EXPECT_FALSE(loopPanel->getPlayButton(4)->GetValue());
    EXPECT_FALSE(panel->staticVoice->isPlaying());
}
