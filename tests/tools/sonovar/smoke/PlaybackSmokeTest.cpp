// Playback driven with the mouse and the keyboard (XTEST), and pictures of the
// play panel playing and of the Start/Stop page.

#include "SyntheticInput.h"
#include "tools/sonovar/panels/PlaybackRig.h"

#include "audio/IAudioSource.h"
#include "sonovar/panels/StartStopPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "support/TestSupport.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/aui/auibook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace
{
class PlaybackSmokeTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        // A fatal failure in the rig's SetUp does not stop this one, and the steps below need what
        // the rig has prepared.
        if (HasFatalFailure())
            return;
        openFrame();
        // The loop lists are reached through the frame, so they can be filled only once it is
        // open. Both loops cover 800 to 3000 RPM, the range the tests play in.
        frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
        frame->getExhaustLoops()->loops.push_back(oggLoop(800.0f, 3000.0f, 1500.0f));
        *frame->getFadeMaxTimeMs() = 100;
    }

    // Waits until the window has been painted again, so that a picture shows
    // what the controls hold now.
    void waitForPaint(wxWindow* window)
    {
        bool painted = false;
        // Named because Unbind finds a lambda handler by the same object. It writes to a local
        // variable, so it must be unbound before the function returns. Skip lets the control's own
        // painting go on.
        auto onPaint = [&painted](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        };
        window->Bind(wxEVT_PAINT, onPaint);
        window->Refresh();
        EXPECT_TRUE(waitUntil([&] { return painted; })) << "no repaint";
        window->Unbind(wxEVT_PAINT, onPaint);
        runUntilIdle();
    }

    // Writes a mono file of one constant sample value at 44100 Hz, so the count sets the length:
    // 22050 samples last 0.5 s, 33075 last 0.75 s and 88200 last 2 s.
    std::string writeSound(const std::string& name, uint32_t samples, int16_t value)
    {
        const std::string path = folders->file(name);
        writeFileBytes(path, pcm16Wav(std::vector<int16_t>(samples, value), 1, 44100));
        return path;
    }
};
}

TEST_F(PlaybackSmokeTest, ARealClickOnPlayStartsAndStopsTheEngine)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    clickOn(panel->playToggle);
    ASSERT_TRUE(waitUntil([&] { return panel->playToggle->GetValue(); })) << "the click did not press Play";
    EXPECT_EQ(panel->playToggle->GetLabel(), "Stop");
    // Fatal, because the voice is dereferenced right after.
    ASSERT_NE(panel->engineVoice, nullptr);
    EXPECT_TRUE(panel->engineVoice->isPlaying());
    stepSeconds(0.2);
    // Looks only at the last 0.1 s of the 0.2 s played, which leaves out the very start of the
    // sound.
    EXPECT_GT(peakOf(output->lastLeft(0.1)), 0.2);

    clickOn(panel->playToggle);
    ASSERT_TRUE(waitUntil([&] { return !panel->playToggle->GetValue(); })) << "the click did not release Play";
    EXPECT_EQ(panel->playToggle->GetLabel(), "Play");
    // Releasing Play does not silence the engine at once: the mixer enters its stop phase, and the
    // voice ends only after more output has been stepped.
    EXPECT_TRUE(frame->getMixer()->isStopPhase());
    EXPECT_TRUE(stepUntilVoiceStopped());
}

TEST_F(PlaybackSmokeTest, SpaceTogglesPlayback)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    clickOn(panel->playToggle);
    ASSERT_TRUE(waitUntil([&] { return panel->playToggle->GetValue(); }));
    stepSeconds(0.1);

    // The keyboard is on the Play button: Space goes to the frame's command once.
    wxUIActionSimulator input;
    input.Char(WXK_SPACE);
    ASSERT_TRUE(waitUntil([&] { return !panel->playToggle->GetValue(); })) << "Space did not stop";
    // A focused toggle button reacts to Space by itself. If the key reached both the command and
    // the button, Play would flip twice and be pressed again, so the state is checked once more
    // after all events have run.
    runUntilIdle();
    EXPECT_FALSE(panel->playToggle->GetValue()) << "Space reached the button as well";
    EXPECT_TRUE(frame->getMixer()->isStopPhase());
    // The voice must have ended before the second Space, so that the key starts playback from rest
    // and not during the stop phase.
    ASSERT_TRUE(stepUntilVoiceStopped());

    input.Char(WXK_SPACE);
    ASSERT_TRUE(waitUntil([&] { return panel->playToggle->GetValue(); })) << "Space did not start";
    runUntilIdle();
    EXPECT_TRUE(panel->playToggle->GetValue());
    EXPECT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_EQ(panel->playToggle->GetLabel(), "Stop");
}

TEST_F(PlaybackSmokeTest, ThePlayPanelPlayingWithItsReadOuts)
{
    // The chart the steady-loop panel shows of its loops, with the play cursor on it.
    frame->getCentralPanel()->showLoopChart(frame->getEngineLoops()->loops);
    // Playback and the loudness measurement are switched on before the sliders move, and a second
    // of output is stepped afterwards, so that the read-outs have sound to measure.
    pressToggle(panel->playToggle, true);
    pressToggle(panel->loudnessToggle, true);
    moveSlider(panel->rpmSlider, 1800);
    moveSlider(panel->loadFactorSlider, 35);
    stepSeconds(1.0);
    for (wxTextCtrl* readout : {panel->levelText, panel->momentaryText, panel->momentaryMaxText, panel->integratedText})
        EXPECT_NE(readout->GetValue(), "");
    EXPECT_NE(frame->getCentralPanel()->m_spectrumView->m_cursorX, 0) << "the loop chart's cursor follows the RPM";
    waitForPaint(panel);
    screenshot(frame, "playing");
}

TEST_F(PlaybackSmokeTest, TheStartStopPageWithThreeSounds)
{
    StartStopPanel* page = frame->getStartStopPanel();
    wxAuiNotebook* notebook = frame->getSteadyRightNotebook();
    // A notebook page is on screen only while it is selected, and the picture needs this one
    // visible.
    notebook->SetSelection(notebook->GetPageIndex(page));
    ASSERT_TRUE(waitUntil([&] { return page->IsShownOnScreen(); }));
    panel->setRpmRange(800.0f, 800, 3000, true);
    // The three files differ in length and in sample value, so the sections can be told apart.
    pickFile(page->getSection(StartStopPanel::kStart).filePicker, writeSound("start.wav", 22050, kStartValue));
    pickFile(page->getSection(StartStopPanel::kStartAlternative).filePicker,
             writeSound("start_alternative.wav", 33075, kAlternativeValue));
    pickFile(page->getSection(StartStopPanel::kStop).filePicker, writeSound("stop.wav", 88200, kStopValue));
    moveSlider(page->getSection(StartStopPanel::kStop).volumeSlider, -6);
    for (int index : {StartStopPanel::kStart, StartStopPanel::kStartAlternative, StartStopPanel::kStop})
        EXPECT_NE(page->getSection(index).infoText->GetValue(), "");
    waitForPaint(page);
    screenshot(frame, "start-stop");
}
