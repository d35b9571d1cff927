// Stopping: stopAndWait on a stalled, a missing and a timer-driven output; the
// preview; the frame's reset, mode switch and close while the engine plays.

#include "PlaybackRig.h"
#include "RampFixtures.h"

#include "audio/IAudioBuffer.h"
#include "audio/core/Core.h"
#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "support/ClickDetector.h"
#include "support/TestSupport.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/StaticSoundStreamSource.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/checkbox.h>
#include <wx/frame.h>
#include <wx/textctrl.h>

namespace
{
// Opens no frame in a SetUp of its own, so each test picks its output first: stepped by hand, the
// null device, or a frame without loops. The sounds are constants or loud sines, so a test can
// tell from the rendered level what is playing, and an exact peak of 0.0 means that nothing is.
class PlayPanelStopTest : public PlaybackTest
{
protected:
    // Gives the engine one loop to play and a short fade time. The 100 ms is stored after the
    // frame has opened; the mode switch test expects to find the same 100 in the fade field and in
    // the project.
    void openWithSineLoop(TestOutput::Kind kind = TestOutput::Kind::Stepped)
    {
        openFrame(kind);
        frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
        *frame->getFadeMaxTimeMs() = 100;
    }

    // Writes a mono 16-bit file at 44100 Hz holding one repeated value, so 44100 samples last a
    // second and 4410 a tenth of one. The constant level makes the sound recognisable in the
    // output.
    std::string writeSound(const std::string& name, uint32_t samples, int16_t value)
    {
        const std::string path = folders->file(name);
        writeFileBytes(path, pcm16Wav(std::vector<int16_t>(samples, value), 1, 44100));
        return path;
    }

    // Enters a value as a user would who then leaves the field: the text is set first, then the
    // loss of focus is sent. ProcessEvent runs the handlers before it returns, so the caller can
    // check the result at once.
    void type(wxTextCtrl* text, const wxString& value)
    {
        text->SetValue(value);
        wxFocusEvent event(wxEVT_KILL_FOCUS, text->GetId());
        event.SetEventObject(text);
        text->GetEventHandler()->ProcessEvent(event);
    }
};
}

// No step comes between stop, stopAndWait and the checks on the readers, so stopAndWait has to
// release both streams without any help from the output.
TEST_F(PlayPanelStopTest, StopAndWaitEndsBothVoicesWhileTheOutputThreadStands)
{
    openWithSineLoop();
    ASSERT_TRUE(panel->prepareStaticSound(writeSound("preview.wav", 44100, kStartValue), 0.0f));
    pressToggle(panel->playToggle, true);
    sendCommand(CommandId::PlayStopSource);
    step(5);
    ASSERT_TRUE(panel->staticVoice->isPlaying());

    // The plain stop fades both voices out, which the output thread, standing
    // still, never plays: the readers stay.
    panel->stop();
    // Guards the checks below: if the plain stop had already released the streams, stopAndWait
    // would have nothing left to prove.
    ASSERT_TRUE(panel->streamSource->isHeld());
    ASSERT_TRUE(panel->staticStreamSource->isHeld());
    panel->stopAndWait();
    EXPECT_FALSE(panel->streamSource->isHeld());
    EXPECT_FALSE(panel->staticStreamSource->isHeld());
    EXPECT_TRUE(panel->engineStreamReady) << "a voice is ready for the next start";
    EXPECT_TRUE(panel->staticVoiceReady);

    // What they read may go now.
    frame->getEngineLoops()->loops.clear();
    // Drops what was rendered while both voices played, so the peak covers just the ten steps
    // after the loops were cleared.
    output->clearRendered();
    step(10);
    EXPECT_EQ(peakOf(output->left()), 0.0);

    // The loop was removed above, so playback needs a new one; the start then goes through the
    // voice that stopAndWait left ready.
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
    pressToggle(panel->playToggle, true);
    stepSeconds(0.2);
    EXPECT_GT(peakOf(output->lastLeft(0.1)), 0.2) << "plays again";
}

TEST_F(PlayPanelStopTest, OnTheNullDeviceNothingPullsTheStreamAfterStopAndWait)
{
    openWithSineLoop(TestOutput::Kind::Null);
    pressToggle(panel->playToggle, true);
    step(5);
    panel->stopAndWait();
    EXPECT_FALSE(panel->engineVoice->isPlaying());
    // Metering goes on only after the stop, so the five steps of playback before it are not
    // counted and a single later read would lift the count above 0.
    panel->streamSource->setMetering(true);
    step(20);
    EXPECT_EQ(panel->streamSource->getMeterBlockCount(), 0u) << "the stream was read";
}

TEST_F(PlayPanelStopTest, ResetAllWhilePlayingEndsPlaybackBeforeTheModelIsEmptied)
{
    openWithSineLoop();
    pressToggle(panel->playToggle, true);
    step(5);
    frame->resetAll();
    // Nothing is stepped between resetAll and this check, so the stream must have been let go
    // inside the call. A fade out still waiting for the output would go on reading loops that the
    // reset has emptied.
    EXPECT_FALSE(panel->streamSource->isHeld());
    EXPECT_TRUE(frame->getEngineLoops()->loops.empty());
    EXPECT_FALSE(panel->playToggle->GetValue());
    EXPECT_EQ(panel->minText->GetValue(), "");
    output->clearRendered();
    step(10);
    EXPECT_EQ(peakOf(output->left()), 0.0);
}

TEST_F(PlayPanelStopTest, AModeSwitchWhilePlayingStopsAndForgetsTheRange)
{
    openWithSineLoop();
    EXPECT_FALSE(panel->decRadio->IsEnabled()) << "steady-loop mode at start";
    EXPECT_EQ(panel->mode, 2);
    pressToggle(panel->playToggle, true);
    // Moves the load away from 0, so that the 0 expected after the switch shows a reset and not a
    // slider that never moved.
    moveSlider(panel->loadFactorSlider, 40);
    step(5);

    sendCommand(CommandId::ModeGranular);
    EXPECT_EQ(panel->mode, 1);
    EXPECT_EQ(frame->getMixer()->getMode(), 1);
    EXPECT_TRUE(panel->decRadio->IsEnabled());
    EXPECT_FALSE(panel->playToggle->GetValue());
    // Here the voice may outlast the command: unlike the reset, a mode switch leaves the loops in
    // place, so the stream can still read them while it fades. The step limit makes a voice that
    // never ends fail the test.
    EXPECT_TRUE(stepUntilVoiceStopped(10)) << "the voice ends once it has played the fade out";
    EXPECT_FALSE(panel->engineStreamReady) << "the next start builds a new stream";
    EXPECT_EQ(panel->minText->GetValue(), "");
    EXPECT_EQ(panel->maxText->GetValue(), "");
    EXPECT_EQ(panel->rpmSlider->GetMin(), 0);
    EXPECT_EQ(panel->rpmSlider->GetMax(), 10000);
    EXPECT_EQ(panel->rpmSlider->GetValue(), 0);
    EXPECT_EQ(panel->loadFactorSlider->GetValue(), 0);
    EXPECT_EQ(panel->fadeText->GetValue(), "100") << "a mode switch keeps the fade time it would save";
    EXPECT_EQ(*frame->getFadeMaxTimeMs(), 100u) << "the project's fade time stays";

    // Picks the deceleration ramp before leaving granular mode, so that the ramp type of 0
    // expected below shows that the switch put the choice back.
    chooseRadio(panel->decRadio);
    sendCommand(CommandId::ModeSteadyLoop);
    EXPECT_EQ(panel->rampType, 0);
    EXPECT_FALSE(panel->decRadio->IsEnabled());
    pressToggle(panel->playToggle, true);
    EXPECT_TRUE(panel->engineVoice->isPlaying()) << "steady loops play again after the switch";
}

// A switch while the engine sounds (Space, then Mode): what plays fades out instead of
// stopping in one sample, whichever mode it leaves, and whether or not the mode it goes
// to can play (granular without grains).
TEST_F(PlayPanelStopTest, AModeSwitchWhilePlayingFadesOutInsteadOfClicking)
{
    // One switch: the commands for the mode left and the mode entered, and whether both granular
    // ramps are filled. A case that starts in granular mode needs the ramps, or its engine would
    // have only the exhaust loop to play.
    struct Case
    {
        const char* name;
        int from;
        int to;
        bool grains;
    };
    const Case cases[] = {
        {"steady loop to granular", CommandId::ModeSteadyLoop, CommandId::ModeGranular, true},
        {"granular to steady loop", CommandId::ModeGranular, CommandId::ModeSteadyLoop, true},
        {"steady loop to granular without grains", CommandId::ModeSteadyLoop, CommandId::ModeGranular, false},
    };
    openWithSineLoop();
    // An exhaust loop sounds in both modes; the ramps play constants under it.
    frame->getExhaustLoops()->loops.push_back(pcmSineLoop(70.0, 800.0f, 4000.0f, 2100.0f, 0.3));
    // The cases share one frame and run in order, each starting with the mode, voice and rendered
    // sound the one before left behind.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Empties the ramps a former case filled. Without this the last case would still have
        // grains and would not test a switch to a mode that cannot play.
        frame->getAccSettings()->clear();
        frame->getDecSettings()->clear();
        if (c.grains)
        {
            static_cast<GranularSynthesisRuntimeSettings&>(*frame->getAccSettings()) = constantRamp(kEngineValue, 0);
            static_cast<GranularSynthesisRuntimeSettings&>(*frame->getDecSettings()) =
                constantRamp(kDecelerationValue, 1);
        }
        sendCommand(c.from);
        sendCommand(CommandId::PlayStop);
        // The pointer is tested as well as the state, because a mode switch discards the prepared
        // stream and the voice may be missing until the next start.
        ASSERT_TRUE(panel->engineVoice != nullptr && panel->engineVoice->isPlaying());
        stepSeconds(0.3);
        // The 0.3 s before this lets the start pass, so that its own rise is not taken for a
        // click. From here on the recording is not cleared again until the case is over: the
        // detector needs the sound before the switch, the switch itself and the fade in one piece.
        output->clearRendered();
        step(4);
        // The number of samples recorded so far is the index at which the switch falls, which the
        // failure message sets beside the index of the worst step.
        const size_t before = output->left().size();
        ASSERT_GT(peakOf(output->left()), 0.2) << "the engine sounds before the switch";

        sendCommand(c.to);
        EXPECT_FALSE(panel->playToggle->GetValue());
        stepSeconds(0.2);
        const ClickReport report = detectClicks(output->left());
        EXPECT_LT(report.maxRatio, 6.0) << "a step of " << report.maxRatio << " x the local level at sample "
                                        << report.maxIndex << ", the switch at " << before;
        // Of the 0.2 s stepped since the switch, the first half is left to the fade out; only the
        // last 0.1 s must be exact silence.
        EXPECT_EQ(peakOf(output->lastLeft(0.1)), 0.0) << "the sound has ended after the switch";
        EXPECT_FALSE(panel->engineVoice != nullptr && panel->engineVoice->isPlaying());
    }
    // The next Space plays the mode switched to.
    static_cast<GranularSynthesisRuntimeSettings&>(*frame->getAccSettings()) = constantRamp(kEngineValue, 0);
    // The last case ended in granular mode with both ramps cleared, so the acceleration ramp
    // assigned just above is what gives this start its grains.
    sendCommand(CommandId::PlayStop);
    EXPECT_TRUE(panel->playToggle->GetValue());
    stepSeconds(0.2);
    EXPECT_GT(peakOf(output->lastLeft(0.05)), 0.1) << "heard again";
}

TEST_F(PlayPanelStopTest, ClosingTheFrameWhilePlayingReleasesBothStreamsBeforeTheModelGoes)
{
    openWithSineLoop();
    ASSERT_TRUE(panel->prepareStaticSound(writeSound("preview.wav", 44100, kStartValue), 0.0f));
    pressToggle(panel->playToggle, true);
    sendCommand(CommandId::PlayStopSource);
    step(5);
    // Shows that the device did hold sources before the close; otherwise the zero counts at the
    // end would prove nothing.
    ASSERT_GT(output->device()->getSourceCount(), 0u);
    closeMainFrame();
    // The output thread goes on mixing with nothing of the frame left to read.
    output->clearRendered();
    // Ticks the output directly, because the panel and its timer went with the frame. From the
    // close on, the panel and frame pointers must not be used.
    for (int i = 0; i < 10; ++i)
        output->tick();
    EXPECT_EQ(peakOf(output->left()), 0.0);
    EXPECT_EQ(output->device()->getSourceCount(), 0u);
    EXPECT_EQ(output->device()->getStreamedBufferCount(), 0u);
}

TEST_F(PlayPanelStopTest, APreviewPlaysToItsEndWithTheCursorOverTheRamp)
{
    openFrame();
    sendCommand(CommandId::ModeGranular);
    const std::string path = folders->file("ramp.wav");
    writeRampWav(path, harmonicChirp(0.5, 100.0, 150.0));
    // Choosing a ramp makes it the preview sound.
    pickFile(frame->getGranularPanel()->getRampPicker(0), path);
    ASSERT_EQ(panel->previewSound->name, path);
    ASSERT_TRUE(panel->staticVoiceReady);

    CentralPanel* views = frame->getCentralPanel();
    sendCommand(CommandId::PlayStopSource);
    ASSERT_TRUE(panel->staticVoice->isPlaying());
    step(10);
    EXPECT_FALSE(views->m_spectrumView->m_showPlayWindow);
    EXPECT_GT(views->m_waveView->m_cursorX, 0) << "the cursor follows the preview";
    EXPECT_GT(peakOf(output->lastLeft(0.1)), 0.2) << "the ramp is heard";

    // Bounds the loop, so that a preview the timer fails to stop ends in a failed check instead of
    // a hang.
    int ticks = 0;
    while (panel->staticVoice->isPlaying() && ticks++ < 100)
        step();
    EXPECT_FALSE(panel->staticVoice->isPlaying()) << "the timer stops the preview at its end";
    views->setCursorPosition(0);
    const int start = views->m_waveView->m_cursorX;
    // Plants a position by hand as a marker. If the timer still followed the preview, the next
    // step would overwrite the 99.
    views->m_waveView->m_cursorX = 99;
    step();
    EXPECT_EQ(views->m_waveView->m_cursorX, 99) << "nothing moves it once the preview is over";
    EXPECT_GE(start, 0);

    // Play/Stop Source starts the preview again from its beginning, and stops it.
    sendCommand(CommandId::PlayStopSource);
    EXPECT_TRUE(panel->staticVoice->isPlaying());
    output->clearRendered();
    step(3);
    EXPECT_GT(peakOf(output->left()), 0.2);
    sendCommand(CommandId::PlayStopSource);
    // Checked without a step in between: the voice must report that it has stopped as soon as the
    // command returns.
    EXPECT_FALSE(panel->staticVoice->isPlaying());
}

TEST_F(PlayPanelStopTest, APreviewSoundIsLoadedAtItsGain)
{
    openFrame();
    EXPECT_FALSE(panel->restartStaticSound()) << "no preview yet";
    sendCommand(CommandId::PlayStopSource);
    // The command without a preview must do nothing, not even create the voice; that happens with
    // the first prepared sound.
    EXPECT_EQ(panel->staticVoice, nullptr);

    const std::string path = writeSound("preview.wav", 4410, kStartValue);
    EXPECT_TRUE(panel->prepareStaticSound(path, -6.0f)) << "the first preview makes its stream and voice";
    // The gain is given in decibels and kept as a factor: 10^(-6/20) is about 0.501. The second
    // call's 0 dB gives exactly 1.
    EXPECT_NEAR(panel->previewSound->gain, 0.501f, 0.0005f);
    EXPECT_EQ(panel->previewSound->numSamples, 4410u);
    EXPECT_TRUE(panel->prepareStaticSound(path, 0.0f)) << "the stream existed";
    EXPECT_EQ(panel->previewSound->gain, 1.0f);
    EXPECT_TRUE(panel->restartStaticSound());
    step(2);
    const float heard = heardFromCentre(asFloat(kStartValue));
    const std::vector<float> left = output->left();
    // Counts samples at the full level instead of comparing them one by one, so silence around the
    // sound does no harm. Had the first gain of 0.501 stayed in force, the sound would play at
    // about half the level and hardly any sample would match.
    EXPECT_GT(std::count_if(left.begin(), left.end(), [&](float v) { return std::fabs(v - heard) < 1e-4f; }), 500);
    EXPECT_FALSE(panel->restartStaticSound()) << "it plays already";
}

TEST_F(PlayPanelStopTest, AFadeTimeThatIsNoTimeBecomes3000)
{
    openFrame();
    const struct
    {
        const char* typed;
        const char* shown;
        uint32_t stored;
    } cases[] = {{"250", "250", 250}, {"abc", "3000", 3000}, {"-10", "3000", 3000}, {"0", "0", 0}, {"", "3000", 3000}};
    // The entries run in this order on the same field, which shows that the fallback is fixed:
    // "abc" follows a valid 250 and still gives 3000, not the former value. Zero is a valid time
    // and is kept; a negative number or an empty field is not.
    for (const auto& c : cases)
    {
        type(panel->fadeText, c.typed);
        EXPECT_EQ(panel->fadeText->GetValue(), c.shown) << "'" << c.typed << "'";
        EXPECT_EQ(*frame->getFadeMaxTimeMs(), c.stored) << "'" << c.typed << "'";
    }
}

TEST_F(PlayPanelStopTest, TheAlternativeStartSoundPlaysWhenTicked)
{
    openWithSineLoop();
    setStartSound(constantSound(2000, kStartValue, 10));
    // The two start sounds have different constant values, so the level heard below tells which of
    // them the mixer chose.
    static_cast<StaticSoundRuntimeSettings&>(*frame->getStartAlternativeSound()) =
        constantSound(1500, kAlternativeValue, 10);
    // SetValue changes the box without sending an event, so the click's event is built and sent by
    // hand, with 1 for ticked. This comes before play is pressed, since the start sound is chosen
    // when playback starts.
    panel->alternativeStartCheckbox->SetValue(true);
    wxCommandEvent ticked(wxEVT_CHECKBOX, panel->alternativeStartCheckbox->GetId());
    ticked.SetEventObject(panel->alternativeStartCheckbox);
    ticked.SetInt(1);
    panel->alternativeStartCheckbox->GetEventHandler()->ProcessEvent(ticked);

    pressToggle(panel->playToggle, true);
    EXPECT_TRUE(frame->getMixer()->isAlternativeStartActive());
    step(5);
    const float alternative = heardFromCentre(asFloat(kAlternativeValue));
    const std::vector<float> left = output->left();
    EXPECT_GT(std::count_if(left.begin(), left.end(), [&](float v) { return std::fabs(v - alternative) < 1e-4f; }),
              1000);
}

// The panel on its own, over a model of its own and the software device with no
// output thread at all: the test mixes on its own thread. The host frame, and the
// panel with it, goes before the model and the device.
class PlayPanelWithoutOutputTest : public GuiTest
{
protected:
    // Declared before the device and so destroyed after it: what the streams read outlives the
    // device that mixes them.
    Rig model;
    SoftAudioDevice device;
};

TEST_F(PlayPanelWithoutOutputTest, StopAndWaitReturnsWithoutAnOutputThread)
{
    model.start = constantSound(0, 0, 0);
    ASSERT_TRUE(device.initWithoutOutput(44100, 1024, SpeakerModeStereo));
    wxFrame* host = openHostFrame(wxSize(500, 500));
    PlayPanelModel objects;
    objects.accSettings = &model.acc;
    objects.decSettings = &model.dec;
    objects.engineLoops = &model.engineLoops;
    objects.startSound = &model.start;
    objects.startAlternativeSound = &model.startAlternative;
    objects.stopSound = &model.stop;
    objects.engineLoad = &model.engineLoad;
    objects.exhaustLoad = &model.exhaustLoad;
    objects.exhaustLoops = &model.exhaustLoops;
    objects.fadeMaxTimeMs = &model.fadeMaxTimeMs;
    objects.mixer = &model.mixer;
    // The host window owns the panel as its child and deletes it, so the test must not. The
    // model's objects are lent by pointer and stay the fixture's.
    PlayPanelLight* panel = new PlayPanelLight(host, objects, prompts);
    panel->createControls();
    // Keeps the timer from running by itself, so that it cannot end the voice in place of the
    // calls under test.
    panel->getTimer()->hold(true);
    panel->setAudioDevice(&device);
    panel->takeFrameMode(2);
    showAndWait(host);

    pressToggle(panel->playToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    // Mixes a block of 1024 samples on the test's own thread, so the stream has really been read
    // before it is stopped.
    device.getCore()->mix(1024);
    EXPECT_TRUE(panel->streamSource->isHeld());
    // The fade out that stop asks for is never mixed here, as no thread pulls the device.
    // stopAndWait has to end the voice itself; waiting for another block would never return.
    panel->stop();
    panel->stopAndWait();
    EXPECT_FALSE(panel->streamSource->isHeld());
}
