// The play panel in the main frame, playing steady loops through the software
// device's output thread to the stepped virtual endpoint (and once through the
// null device), its timer run by the tests after each 16 ms of output.

#include "PlaybackRig.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/PlaybackValues.h"
#include "sonovar/panels/StartStopPanel.h"
#include "support/TestSupport.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/LoadSimulationSettings.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/SteadyLoopSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include <wx/filepicker.h>
#include <wx/textctrl.h>

namespace
{
// Opens no frame by itself: each test first calls openWithSineLoop, or openFrame where it needs
// other loops or none, and only then uses frame and panel.
class PlayPanelPlaybackTest : public PlaybackTest
{
protected:
    // One engine loop: a 100 Hz sine recorded at 1200 RPM, played from 800 to
    // 3000 RPM; RPM sweeps over 100 ms.
    void openWithSineLoop(TestOutput::Kind kind = TestOutput::Kind::Stepped)
    {
        openFrame(kind);
        frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
        *frame->getFadeMaxTimeMs() = 100;
    }

    // The number a read-out shows with two decimals.
    static double readout(wxTextCtrl* text)
    {
        // Formatting the parsed number again and comparing proves the two decimals: "-6.02"
        // passes, while "-6.0" would come back as "-6.00" and fail. The checks do not end the
        // test, so a value is returned even after a failure.
        const wxString value = text->GetValue();
        double number = 0.0;
        EXPECT_TRUE(value.ToCDouble(&number)) << value;
        EXPECT_EQ(value, wxString::Format("%.2f", number));
        return number;
    }

    // A constant sound gives long runs of samples at one level, while a sine only passes through
    // it. A high count within 1e-4 therefore shows that the constant sound was played.
    size_t countNear(const std::vector<float>& samples, float value)
    {
        return static_cast<size_t>(std::count_if(samples.begin(), samples.end(),
                                                 [&](float v) { return std::fabs(v - value) < 1e-4f; }));
    }
};
}

TEST_F(PlayPanelPlaybackTest, PlayIsHeardAndTheFundamentalFollowsTheRpm)
{
    openWithSineLoop();
    pressToggle(panel->playToggle, true);
    ASSERT_EQ(panel->playToggle->GetLabel(), "Stop");
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_EQ(panel->minText->GetValue(), "800");
    EXPECT_EQ(panel->maxText->GetValue(), "3000");
    EXPECT_EQ(panel->getMinRpmText(), 800);
    EXPECT_EQ(panel->getMaxRpmText(), 3000);
    EXPECT_EQ(panel->fadeText->GetValue(), "100") << "the project's fade time wins over the text";

    // A loop's pitch is the RPM divided by its recorded RPM: 1200 / 1200 leaves the sine at 100
    // Hz, and 2400 / 1200 below doubles it to 200 Hz.
    moveSlider(panel->rpmSlider, 1200);
    stepSeconds(0.5);
    // Only the last 0.25 s of the 0.5 s are analysed, when the 100 ms RPM sweep is over and the
    // frequency is steady.
    const std::vector<float> at1200 = output->lastLeft(0.25);
    EXPECT_GT(peakOf(at1200), 0.2) << "the engine is heard";
    EXPECT_NEAR(dominantFrequency(at1200, 50.0, 400.0), 100.0, 1.0);

    moveSlider(panel->rpmSlider, 2400);
    stepSeconds(0.5);
    EXPECT_NEAR(dominantFrequency(output->lastLeft(0.25), 50.0, 400.0), 200.0, 1.0) << "twice the RPM";
    EXPECT_EQ(panel->currentRpm, 2400.0f);
    // The panel also keeps the RPM of the move before, so 1200 becomes the previous value when
    // 2400 arrives.
    EXPECT_EQ(panel->previousRpm, 1200.0f);
}

TEST_F(PlayPanelPlaybackTest, ReleasingPlayPlaysTheStopSoundAndTheTimerThenStopsTheVoice)
{
    openWithSineLoop();
    setStopSound(constantSound(6000, kStopValue, 20));
    pressToggle(panel->playToggle, true);
    stepSeconds(0.3);

    // Releasing Play does not stop the voice at once. The mixer enters its stop phase, the voice
    // renders that to its end, the stream then reports that it has ended, and the timer stops the
    // voice on its next run.
    pressToggle(panel->playToggle, false);
    EXPECT_EQ(panel->playToggle->GetLabel(), "Play");
    EXPECT_TRUE(frame->getMixer()->isStopPhase());
    EXPECT_TRUE(panel->engineVoice->isPlaying()) << "the voice plays the stop sound";
    ASSERT_TRUE(stepUntilVoiceStopped()) << "the timer stops the voice once the stream has ended";
    // The timer has to clear the end when it acts on it; an end left standing would stop the next
    // playback at the timer's first run.
    EXPECT_FALSE(panel->streamSource->isEnded()) << "the end was taken";
    // The bar is half of the 6000 given to constantSound, as samples inside a fade are not at the
    // full level and do not count.
    EXPECT_GT(countNear(output->left(), heardFromCentre(asFloat(kStopValue))), 3000u) << "the stop sound was heard";
    EXPECT_TRUE(panel->engineStreamReady) << "the stream is kept for the next start";
}

TEST_F(PlayPanelPlaybackTest, AnEndTheTimerDidNotSeeDoesNotStopTheNextPlayback)
{
    openWithSineLoop();
    const std::string startFile = folders->file("start.wav");
    // 4410 mono samples at 44100 Hz make a start sound of 0.1 s.
    writeFileBytes(startFile, pcm16Wav(std::vector<int16_t>(4410, kStartValue), 1, 44100));
    pressToggle(panel->playToggle, true);
    stepSeconds(0.2);
    pressToggle(panel->playToggle, false);
    // The stop fade ends the stream between two runs of the timer ...
    for (int i = 0; i < 200 && !panel->streamSource->isEnded(); ++i)
        output->tick();
    // The loop above drives the output alone, without the timer, and gives up after 200 ticks.
    // This check tells an end that was reached from a loop that ran out.
    ASSERT_TRUE(panel->streamSource->isEnded());
    // ... and before the next one the designer picks a start sound, which ends the voice.
    StartStopPanel::Section& start = frame->getStartStopPanel()->getSection(StartStopPanel::kStart);
    // Setting the path from code does not tell the panel about it, so the change event is built
    // and sent by hand.
    start.filePicker->SetPath(startFile);
    wxFileDirPickerEvent picked(wxEVT_FILEPICKER_CHANGED, start.filePicker, start.filePicker->GetId(), startFile);
    start.filePicker->GetEventHandler()->ProcessEvent(picked);
    ASSERT_FALSE(panel->engineVoice->isPlaying());

    pressToggle(panel->playToggle, true);
    // Three steps are 48 ms of output with the timer run after each. An end left over from the
    // first playback would stop the voice within them.
    step(3);
    EXPECT_TRUE(panel->engineVoice->isPlaying()) << "stopped by the end of the earlier playback";
}

TEST_F(PlayPanelPlaybackTest, SpaceBeforeAnyPlayStartsPlaybackAsPlayDoes)
{
    openWithSineLoop();
    ASSERT_FALSE(panel->engineStreamReady) << "no Play yet";
    // The command has to make the stream itself here, since no earlier Play has done so, and must
    // leave the toggle and its label as a press of Play would.
    sendCommand(CommandId::PlayStop);
    // The text after the check is evaluated only when the check fails, so the first record is not
    // read from an empty list.
    EXPECT_TRUE(prompts.records().empty()) << prompts.records()[0].text;
    EXPECT_TRUE(panel->playToggle->GetValue());
    EXPECT_EQ(panel->playToggle->GetLabel(), "Stop");
    ASSERT_NE(panel->engineVoice, nullptr);
    EXPECT_TRUE(panel->engineVoice->isPlaying());
    moveSlider(panel->rpmSlider, 1200);
    stepSeconds(0.5);
    EXPECT_NEAR(dominantFrequency(output->lastLeft(0.25), 50.0, 400.0), 100.0, 1.0) << "the engine is heard";
}

TEST_F(PlayPanelPlaybackTest, SpaceWithNothingToPlaySaysSo)
{
    openFrame(TestOutput::Kind::Stepped);
    // Queued before the command, because the box opens while the command is still being handled.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::PlayStop);
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "PlayPanel: Nothing to play, no grains data.");
    EXPECT_EQ(prompts.records()[0].caption, "Warning");
    // The icon is one bit among the style flags, so it is tested with a mask and not compared as a
    // whole.
    EXPECT_TRUE(prompts.records()[0].style & wxICON_WARNING);
    EXPECT_FALSE(panel->playToggle->GetValue());
}

TEST_F(PlayPanelPlaybackTest, SpaceWithNothingToPlaySaysSoAfterAnEarlierPlaybackToo)
{
    // The stream of the earlier playback is still there; the loops are not.
    openWithSineLoop();
    pressToggle(panel->playToggle, true);
    stepSeconds(0.1);
    sendCommand(CommandId::PlayStop);
    ASSERT_TRUE(stepUntilVoiceStopped());
    ASSERT_TRUE(panel->engineStreamReady);
    // The loops are cleared only once the voice has stopped, so no render can be reading them. The
    // stream stays ready, which shows that a ready stream alone does not mean there is something
    // to play.
    frame->getEngineLoops()->loops.clear();

    prompts.acknowledgeMessage();
    sendCommand(CommandId::PlayStop);
    ASSERT_EQ(prompts.records().size(), 1u) << "Space said nothing";
    EXPECT_EQ(prompts.records()[0].text, "PlayPanel: Nothing to play, no grains data.");
    EXPECT_FALSE(panel->playToggle->GetValue());
}

TEST_F(PlayPanelPlaybackTest, SpaceStopsAndStartsAgain)
{
    openWithSineLoop();
    pressToggle(panel->playToggle, true);
    stepSeconds(0.1);

    sendCommand(CommandId::PlayStop);
    EXPECT_FALSE(panel->playToggle->GetValue());
    EXPECT_EQ(panel->playToggle->GetLabel(), "Play");
    EXPECT_TRUE(frame->getMixer()->isStopPhase());
    // Waits for the voice to stop, so that the next command is a start from rest and not one that
    // falls into the stop phase.
    ASSERT_TRUE(stepUntilVoiceStopped());

    sendCommand(CommandId::PlayStop);
    EXPECT_TRUE(panel->playToggle->GetValue());
    EXPECT_EQ(panel->playToggle->GetLabel(), "Stop");
    EXPECT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_FALSE(frame->getMixer()->isStopPhase());
}

TEST_F(PlayPanelPlaybackTest, WithoutLoopsOrWithInvalidLoadSettingsPlayComesBackUp)
{
    openFrame();
    pressToggle(panel->playToggle, true);
    EXPECT_FALSE(panel->playToggle->GetValue()) << "no loops";
    EXPECT_FALSE(panel->engineStreamReady);
    EXPECT_EQ(panel->playToggle->GetLabel(), "Play");

    // With a valid loop in place, the load settings are the only thing left that can refuse Play.
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
    frame->getEngineLoad()->fadeEndRpm = 5000.0f;  // above the loops' 3000
    prompts.acknowledgeMessage();
    pressToggle(panel->playToggle, true);
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "Invalid settings: Verify Engine Load Volume Oscillator - Fade Parameters.");
    EXPECT_EQ(prompts.records()[0].caption, "Warning");
    EXPECT_FALSE(panel->playToggle->GetValue());
    EXPECT_FALSE(panel->engineVoice->isPlaying());
}

TEST_F(PlayPanelPlaybackTest, ReadOutsChangeOnlyAfterMoreThanFiveBlocksWhileMeasuring)
{
    openWithSineLoop();
    pressToggle(panel->playToggle, true);
    stepSeconds(0.2);
    EXPECT_EQ(panel->levelText->GetValue(), "") << "no level without the measurement";

    pressToggle(panel->loudnessToggle, true);
    EXPECT_EQ(panel->loudnessToggle->GetLabel(), "Stop");
    // The stream counts its blocks from the measurement's start: up to five,
    // the timer leaves the read-outs as they are.
    int ticks = 0;
    // The cap of 50 ticks ends the loop if the block count never grows; the empty read-out then
    // fails the checks below instead of the test hanging.
    while (panel->streamSource->getLevelBlockCount() <= 5 && ticks++ < 50)
    {
        // The timer runs before the tick, so it sees the count the loop has just tested, which is
        // five at most. After the tick the count could be six, and the read-outs would rightly
        // fill.
        panel->getTimer()->Notify();
        EXPECT_EQ(panel->levelText->GetValue(), "") << "after " << panel->streamSource->getLevelBlockCount();
        EXPECT_EQ(panel->integratedText->GetValue(), "");
        output->tick();
    }
    panel->getTimer()->Notify();
    // A sine of amplitude 0.5 reads -6.02 dB FS (blocks of part periods a little less).
    EXPECT_NEAR(readout(panel->levelText), -6.02, 0.1);
    EXPECT_EQ(panel->levelText->GetBackgroundColour(), *wxWHITE);
    EXPECT_NE(panel->momentaryText->GetValue(), "");
    EXPECT_NE(panel->momentaryMaxText->GetValue(), "");
    EXPECT_NE(panel->integratedText->GetValue(), "");
    EXPECT_EQ(panel->streamSource->getLevelBlockCount(), 0u) << "the sums start again after they are shown";

    // Measurement off: nothing changes any more.
    pressToggle(panel->loudnessToggle, false);
    EXPECT_EQ(panel->loudnessToggle->GetLabel(), "Start");
    // A marker text shows any write by the timer. Comparing with the last number could miss one,
    // as the same number might be written again.
    panel->levelText->SetValue("kept");
    panel->integratedText->SetValue("kept");
    stepSeconds(0.3);
    EXPECT_EQ(panel->levelText->GetValue(), "kept");
    EXPECT_EQ(panel->integratedText->GetValue(), "kept");

    // Stop empties the read-outs.
    panel->stop();
    EXPECT_EQ(panel->levelText->GetValue(), "");
    EXPECT_EQ(panel->integratedText->GetValue(), "");
}

TEST_F(PlayPanelPlaybackTest, ALoudEngineTurnsTheLevelRed)
{
    openFrame();
    // 0.99 of full scale, steady: 2.9 dB above a full-scale sine.
    frame->getEngineLoops()->loops.push_back(constantLoop(32440, 800.0f, 3000.0f, 1200.0f));
    pressToggle(panel->playToggle, true);
    pressToggle(panel->loudnessToggle, true);
    stepSeconds(0.3);
    ASSERT_NE(panel->levelText->GetValue(), "");
    // 32440 / 32768 is 0.99, or -0.09 dB. A steady value has 3.01 dB more RMS than a sine of the
    // same peak, which gives 2.92.
    EXPECT_NEAR(readout(panel->levelText), 2.92, 0.05);
    // The exact limit is not fixed by these tests: -6.02 leaves the background white, 2.92 turns
    // it red.
    EXPECT_EQ(panel->levelText->GetBackgroundColour(), *wxRED);
}

TEST_F(PlayPanelPlaybackTest, OnTheNullDeviceTheTimerPullsTheStream)
{
    openWithSineLoop(TestOutput::Kind::Null);
    pressToggle(panel->playToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    pressToggle(panel->loudnessToggle, true);
    // No output thread asks for sound on this device, so the timer runs in these steps have to do
    // the rendering that the measurement relies on.
    stepSeconds(0.5);
    ASSERT_NE(panel->levelText->GetValue(), "") << "rendered and measured";
    EXPECT_NEAR(readout(panel->levelText), -6.02, 1.0);
    EXPECT_NE(panel->integratedText->GetValue(), "");

    pressToggle(panel->playToggle, false);
    EXPECT_TRUE(stepUntilVoiceStopped()) << "the stop sound ends the stream and the timer the voice";
}

TEST_F(PlayPanelPlaybackTest, ASingleLoopOfOneRpmPutsTheLoopChartCursorAtTheLeft)
{
    openFrame();
    // The lowest, highest and recorded RPM are all 3000, so the range has no width. A cursor
    // position worked out as a share of that range would divide by zero.
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 3000.0f, 3000.0f, 3000.0f));
    pressToggle(panel->playToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_EQ(panel->minText->GetValue(), "3000");
    EXPECT_EQ(panel->maxText->GetValue(), "3000");
    FrequencyPanel* chart = frame->getCentralPanel()->m_spectrumView;
    // Any position other than 0 will do: it makes sure that the 0 checked below was written by the
    // call and is not a start value.
    chart->m_cursorX = 77;
    panel->showActiveLoops();
    EXPECT_EQ(chart->m_cursorX, 0);
}

TEST_F(PlayPanelPlaybackTest, TheSoundingLoopsShowInTheirRows)
{
    openFrame();
    std::vector<LoopData>& loops = frame->getEngineLoops()->loops;
    // The ranges overlap from 1600 to 2000 and from 2800 to 3000 RPM, so 1800 lies in the first
    // two loops and 2200 in the second alone.
    loops.push_back(pcmSineLoop(100.0, 800.0f, 2000.0f, 1200.0f));
    loops.push_back(pcmSineLoop(100.0, 1600.0f, 3000.0f, 2400.0f));
    loops.push_back(pcmSineLoop(100.0, 2800.0f, 4000.0f, 3600.0f));
    *frame->getFadeMaxTimeMs() = 100;
    // The steady-loop panel's rows.
    std::vector<LoopRowWidgets>& rows = loopRowWidgets();
    ASSERT_EQ(rows.size(), 6u);
    // The marker tells a row that was emptied from one that was never touched. ChangeValue sets it
    // without sending a text event.
    for (LoopRowWidgets& row : rows)
        row.volumePitchText->ChangeValue("old");

    pressToggle(panel->playToggle, true);
    moveSlider(panel->rpmSlider, 1800);
    stepSeconds(0.3);
    // Moves the slider to where it already stands, so that the rows are written again now that the
    // RPM sweep is over.
    moveSlider(panel->rpmSlider, 1800);
    // Inside the overlap of the first two loops, both sound: pitch 1800/1200 and 1800/2400.
    EXPECT_TRUE(rows[0].volumePitchText->GetValue().EndsWith("/1.5")) << rows[0].volumePitchText->GetValue();
    // Only the end of the text is compared, because the gain in front of the slash depends on the
    // crossfade. The whole text is checked for the first row below.
    EXPECT_TRUE(rows[1].volumePitchText->GetValue().EndsWith("/0.75")) << rows[1].volumePitchText->GetValue();
    EXPECT_EQ(rows[2].volumePitchText->GetValue(), "") << "a row that does not sound is emptied";

    SteadyLoopSoundGenerator* generator =
        dynamic_cast<SteadyLoopSoundGenerator*>(frame->getMixer()->getMainGenerator());
    ASSERT_NE(generator, nullptr);
    float gainA = 0.0f;
    {
        // The output thread changes the voices as it renders, so they are read under the render
        // lock. The braces let go of it before the checks.
        std::unique_lock<std::mutex> lock = panel->lockRender();
        // Loop 0 may be in either voice while two loops sound, so the index decides which gain is
        // taken. If A does not hold it, B is taken without a further check.
        gainA = generator->getVoiceA().loopIndex == 0 ? generator->getVoiceA().gain : generator->getVoiceB().gain;
    }
    EXPECT_EQ(rows[0].volumePitchText->GetValue(), activeLoopText(gainA, 1.5f));

    // Above the overlap only the second loop sounds.
    moveSlider(panel->rpmSlider, 2200);
    stepSeconds(0.3);
    moveSlider(panel->rpmSlider, 2200);
    EXPECT_EQ(rows[0].volumePitchText->GetValue(), "");
    // 2200 / 2400 is 0.9167, shown rounded as 0.92.
    EXPECT_TRUE(rows[1].volumePitchText->GetValue().EndsWith("/0.92")) << rows[1].volumePitchText->GetValue();
}
