// The panels' edits while the output thread renders all the time (the virtual
// endpoint at real-time pace) and the panel's timer reads the meters: run under
// ThreadSanitizer by scripts/test. The edits run back to back for many rounds,
// so that renders fall between them, and the tests look at the output only at
// the end: every look takes the endpoint's lock, which the output thread takes
// too, and a lock taken between an edit and the next render would hide an edit
// that takes none. For the same reason the timer runs only where a test calls it.

#include "PlaybackRig.h"
#include "RampFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/StartStopPanel.h"
#include "support/TestSupport.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

namespace
{
class PlayPanelThreadsTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        if (HasFatalFailure())
            return;
        openFrame(TestOutput::Kind::RealTime);
        page = frame->getStartStopPanel();
        setStartSound(constantSound(2000, kStartValue, 10, 1000));
        setStopSound(constantSound(3000, kStopValue, 20));
        static_cast<StaticSoundRuntimeSettings&>(*frame->getStartAlternativeSound()) =
            constantSound(1500, kAlternativeValue, 10, 1200);
        frame->getExhaustLoops()->loops.push_back(oggLoop(800.0f, 4000.0f, 1500.0f));
        *frame->getFadeMaxTimeMs() = 200;
    }

    // The window's own events between rounds; nothing here waits for the output.
    void betweenRounds(int round)
    {
        runUntilIdle();
        if (round % 3 == 0)
            panel->getTimer()->Notify();
    }

    // The output thread rendered while the rounds ran.
    void expectRendered()
    {
        EXPECT_TRUE(waitUntil([&] { return peakOf(output->left()) > 0.05; })) << "the output thread does not render";
    }

    std::string writeSound(const std::string& name, uint32_t samples, int16_t value)
    {
        const std::string path = folders->file(name);
        writeFileBytes(path, pcm16Wav(std::vector<int16_t>(samples, value), 1, 44100));
        return path;
    }

    void toggle(wxCheckBox* box)
    {
        box->SetValue(!box->GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(box->GetValue() ? 1 : 0);
        box->GetEventHandler()->ProcessEvent(event);
    }

    // Volume, fade shape and the alternative start while the engine plays.
    void editStaticSounds(int i)
    {
        for (int index : {StartStopPanel::kStart, StartStopPanel::kStartAlternative, StartStopPanel::kStop})
        {
            moveSlider(page->getSection(index).volumeSlider, (i * 7 + index * 5) % 31 - 15);
            toggle(page->getSection(index).equalPowerCheckbox);
        }
        toggle(panel->alternativeStartCheckbox);
    }

    StartStopPanel* page = nullptr;
};
}

TEST_F(PlayPanelThreadsTest, SteadyLoopsPlayedAndEditedWhileTheOutputRenders)
{
    std::vector<LoopData>& loops = frame->getEngineLoops()->loops;
    loops.push_back(pcmSineLoop(100.0, 800.0f, 2000.0f, 1200.0f));
    loops.push_back(pcmSineLoop(150.0, 1600.0f, 3000.0f, 2400.0f));
    loops.push_back(pcmSineLoop(200.0, 2800.0f, 4000.0f, 3600.0f));
    ASSERT_EQ(loopRowWidgets().size(), 6u) << "the steady-loop panel's rows show the sounding loops";

    pressToggle(panel->playToggle, true);
    pressToggle(panel->loudnessToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    for (int i = 0; i < 100; ++i)
    {
        moveSlider(panel->rpmSlider, 800 + (i * 397) % 3200);
        moveSlider(panel->loadFactorSlider, (i * 37) % 201 - 100);
        editStaticSounds(i);
        if (i % 40 == 10)
            sendCommand(CommandId::PlayStop);  // the stop sound, then a new start
        if (i % 40 == 20)
            sendCommand(CommandId::PlayStop);
        betweenRounds(i);
    }
    expectRendered();

    // Where the rounds left playback depends on the machine's pace: a stop sound
    // still playing ends first, then playback runs until the level shows.
    EXPECT_TRUE(waitUntil([&] {
        panel->getTimer()->Notify();
        return panel->playToggle->GetValue() || !panel->engineVoice->isPlaying();
    }));
    if (!panel->playToggle->GetValue())
        pressToggle(panel->playToggle, true);
    EXPECT_TRUE(waitUntil([&] {
        panel->getTimer()->Notify();
        return !panel->levelText->GetValue().empty();
    })) << "the level readout shows while the engine plays";

    // A new stop sound while it may be playing, then playback again.
    sendCommand(CommandId::PlayStop);
    for (int i = 0; i < 20; ++i)
        betweenRounds(i);
    pickFile(page->getSection(StartStopPanel::kStop).filePicker, writeSound("stop.wav", 2000, kStopValue));
    EXPECT_FALSE(panel->streamSource->isHeld());
    pressToggle(panel->playToggle, true);
    for (int i = 0; i < 50; ++i)
    {
        moveSlider(panel->rpmSlider, 1000 + i * 50);
        betweenRounds(i);
    }

    closeMainFrame();
}

TEST_F(PlayPanelThreadsTest, GranularRampsPlayedSwitchedAndReplacedWhileTheOutputRenders)
{
    sendCommand(CommandId::ModeGranular);
    static_cast<GranularSynthesisRuntimeSettings&>(*frame->getAccSettings()) = constantRamp(kEngineValue, 0);
    static_cast<GranularSynthesisRuntimeSettings&>(*frame->getDecSettings()) = constantRamp(kDecelerationValue, 1);

    pressToggle(panel->playToggle, true);
    pressToggle(panel->loudnessToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    for (int i = 0; i < 100; ++i)
    {
        // Across zero: the sign switches the ramp, which configures the mixer mid-play.
        moveSlider(panel->loadFactorSlider, (i % 4 < 2 ? 1 : -1) * (10 + i * 3));
        moveSlider(panel->rpmSlider, 1000 + (i * 211) % 1900);
        if (i % 29 == 3)
            chooseRadio(i % 2 == 0 ? panel->accRadio : panel->decRadio);
        editStaticSounds(i);
        betweenRounds(i);
    }
    expectRendered();

    // A new acceleration recording while the engine plays.
    const std::string path = folders->file("ramp.wav");
    writeRampWav(path, harmonicChirp(0.5, 100.0, 150.0));
    pickFile(frame->getGranularPanel()->getRampPicker(0), path);
    static_cast<GranularSynthesisRuntimeSettings&>(*frame->getAccSettings()) = constantRamp(kEngineValue, 0);
    chooseRadio(panel->accRadio);
    pressToggle(panel->playToggle, true);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    sendCommand(CommandId::PlayStopSource);  // the ramp's preview beside the engine
    for (int i = 0; i < 50; ++i)
    {
        moveSlider(panel->rpmSlider, 1200 + i * 30);
        betweenRounds(i);
    }

    closeMainFrame();
}
