// The steady-loop panels edited while the output thread renders all the time
// (the virtual endpoint at real-time pace): run under ThreadSanitizer by
// scripts/test. Rebuilds, presets and imports stop playback and wait before
// they touch the lists; Solo, Bypass Solo and the exhaust volume change the
// gains of playing lists while the render loop is held off. The edits run
// back to back for some rounds, so that renders fall between them, and the
// output is looked at only at the end (a look takes the endpoint's lock, which
// would order an edit before the next render).

#include "LoopFixtures.h"
#include "PlaybackRig.h"

#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace
{
class LoopPanelsThreadsTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        if (HasFatalFailure())
            return;
        openFrame(TestOutput::Kind::RealTime);
        loopPanel = frame->getLoopPanel();
        exhaustPanel = frame->getExhaustPanel();
        *frame->getFadeMaxTimeMs() = 50;
        for (int r = 0; r < 3; ++r)
        {
            files.push_back(writeSineLoop(folders->file("car_" + std::to_string(1200 * (r + 1)) + "rpm.wav"),
                                          100.0 + 50.0 * r, 0.2));
        }
        for (int r = 0; r < 3; ++r)
        {
            loopPanel->getRow(r).filePicker->SetPath(wxString::FromUTF8(files[r]));
            loopPanel->getRow(r).rpmRootText->ChangeValue(std::to_string(1200 * (r + 1)));
            exhaustPanel->getRow(r).filePicker->SetPath(wxString::FromUTF8(files[2 - r]));
            exhaustPanel->getRow(r).rpmRootText->ChangeValue(std::to_string(1000 * (r + 1)));
        }
        pressButton(loopPanel->getPresetButton());
        pressButton(exhaustPanel->getPresetButton());
        ASSERT_EQ(frame->getEngineLoops()->loops.size(), 3u);
        ASSERT_EQ(frame->getExhaustLoops()->loops.size(), 3u);
    }

    void play()
    {
        pressToggle(panel->playToggle, true);
        ASSERT_TRUE(panel->engineVoice != nullptr && panel->engineVoice->isPlaying());
    }

    void betweenRounds(int round)
    {
        runUntilIdle();
        if (round % 3 == 0)
            panel->getTimer()->Notify();
    }

    SettingsPanelLoop* loopPanel = nullptr;
    SettingsExhaustPanel* exhaustPanel = nullptr;
    std::vector<std::string> files;
};
}

TEST_F(LoopPanelsThreadsTest, SoloBypassAndExhaustVolumeWhileTheLoopsPlay)
{
    play();
    for (int i = 0; i < 60; ++i)
    {
        moveSlider(panel->rpmSlider, 1200 + (i * 397) % 2400);
        if (i % 4 == 3)
            chooseRadio(loopPanel->getBypassSoloRadio());
        else
            chooseRadio(loopPanel->getRow(i % 3).soloRadio);
        moveSlider(exhaustPanel->getRow(i % 3).volumeSlider, (i * 7) % 31 - 15);
        betweenRounds(i);
    }
    EXPECT_TRUE(panel->engineVoice->isPlaying()) << "none of these stops playback";
    EXPECT_TRUE(waitUntil([&] { return peakOf(output->left()) > 0.01; })) << "the output thread does not render";
    closeMainFrame();
}

TEST_F(LoopPanelsThreadsTest, RebuildsPresetsAndImportsWhileTheLoopsPlay)
{
    for (int i = 0; i < 8; ++i)
    {
        play();
        moveSlider(panel->rpmSlider, 1300 + 200 * i);
        betweenRounds(i);
        switch (i % 4)
        {
        case 0:
            leave(loopPanel->getRow(1).rpmMinText);
            break;
        case 1:
            pressButton(loopPanel->getPresetButton());
            break;
        case 2:
            prompts.answerFiles({wxString::FromUTF8(files[0]), wxString::FromUTF8(files[1]),
                                 wxString::FromUTF8(files[2])});
            pressButton(loopPanel->getAddFilesButton());
            break;
        case 3:
            moveSlider(loopPanel->getRow(1).crossPointSlider, 20);
            EXPECT_FALSE(panel->engineVoice != nullptr && panel->engineVoice->isPlaying()) << "cross point";
            play();
            moveSlider(loopPanel->getRow(0).volumeSlider, -3);
            break;
        }
        EXPECT_FALSE(panel->engineVoice != nullptr && panel->engineVoice->isPlaying()) << "round " << i;
        ASSERT_EQ(frame->getEngineLoops()->loops.size(), 3u) << "round " << i;

        play();
        betweenRounds(i);
        if (i % 2 == 0)
            leave(exhaustPanel->getRow(2).rpmRootText);
        else
            pressButton(exhaustPanel->getPresetButton());
        EXPECT_FALSE(panel->engineVoice != nullptr && panel->engineVoice->isPlaying()) << "exhaust, round " << i;
        ASSERT_EQ(frame->getExhaustLoops()->loops.size(), 3u) << "round " << i;
    }
    play();
    EXPECT_TRUE(waitUntil([&] { return peakOf(output->left()) > 0.01; })) << "the output thread does not render";
    closeMainFrame();
}
