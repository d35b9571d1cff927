// Mode switches as a designer makes them once the grain panes have shown a
// grain, idle and while playing, with the frame maximized by a window manager
// on screens of 1600 x 1000 and 1280 x 800. Each screen runs in a child process
// on an X display of that size; the parent reads its output, so that a crash
// fails the test instead of ending the run.

#include "OnScreenRun.h"
#include "ProjectFixtures.h"
#include "RampFixtures.h"
#include "tools/sonovar/panels/PlaybackRig.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/aui/framemanager.h>
#include <wx/menu.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
constexpr const char* kScreenVariable = "SONOVAR_MODE_GRAIN_SCREEN";

// Tags on the chirp's base frequency, five spread over its tone.
void tagChirp(GranularSynthesisSettings& ramp, double seconds, double startHz, double endHz)
{
    const int last = static_cast<int>(seconds * 44100) - 1;
    for (int i = 0; i < 5; ++i)
    {
        const int sample = last * i / 4;
        ramp.baseFrequencyTags[sample] = static_cast<float>(chirpFrequencyAt(sample, seconds, startHz, endHz));
    }
}

// Both ramps with tags on each, and four engine loops.
std::string writeRampAndLoopProject(const std::string& folder)
{
    ProjectData project;
    project.fadeMaxTimeMs = 100;
    writeRampWav(folder + "/car_acc.wav", harmonicChirp(4.0, 60.0, 120.0));
    writeRampWav(folder + "/car_dec.wav", harmonicChirp(3.0, 120.0, 60.0));
    EXPECT_TRUE(project.acceleration.loadSource(folder + "/car_acc.wav"));
    EXPECT_TRUE(project.deceleration.loadSource(folder + "/car_dec.wav"));
    tagChirp(project.acceleration, 4.0, 60.0, 120.0);
    tagChirp(project.deceleration, 3.0, 120.0, 60.0);
    const float ranges[4][3] = {{800, 1600, 1200}, {1500, 2500, 2000}, {2400, 3500, 3000}, {3400, 5000, 4000}};
    for (int i = 0; i < 4; ++i)
    {
        const std::string loop = folder + "/car_engine" + std::to_string(i) + ".wav";
        EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(loop, ranges[i][2] / 30.0), ranges[i][0],
                                                    ranges[i][1], ranges[i][2], 1.0f, 0.0f));
    }
    const std::string path = folder + "/car.kvtp";
    EXPECT_TRUE(writeKVTP(path, project));
    return path;
}

class ModeSwitchGrainOnScreenTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        const char* screen = std::getenv(kScreenVariable);
        if (screen == nullptr)
            GTEST_SKIP() << "run by ModeSwitchGrainTest on a display of its own with a window manager";
        m_screen = screen;
        PlaybackTest::SetUp();
        if (HasFatalFailure())
            return;
        const std::string project = writeRampAndLoopProject(folders->path());
        MainFrameOptions options;
        options.maximized = true;
        options.projectPath = project.c_str();
        openFrame(TestOutput::Kind::Stepped, options);
        ASSERT_EQ(frame->getProjectPath(), project);
        ASSERT_EQ(frame->getEngineLoops()->loops.size(), 4u);
        spectrum = frame->getCentralPanel()->m_spectrumView;
    }

    void TearDown() override
    {
        if (!m_screen.empty())
            PlaybackTest::TearDown();
    }

    // The Mode menu's radio item as a click leaves it, then its command; the
    // granular spectrum painted before the designer goes on.
    void chooseMode(int id)
    {
        frame->GetMenuBar()->Check(id, true);
        sendCommand(id);
        runUntilIdle();
        if (id == CommandId::ModeGranular && frame->getCentralPanel()->m_spectrumComputed)
        {
            spectrum->Update();
            EXPECT_TRUE(waitUntil([&] { return spectrum->m_drawState == FrequencyPanel::DRAW_LAYERS; }))
                << "the spectrum was not painted";
        }
        runUntilIdle();
        const bool granular = id == CommandId::ModeGranular;
        EXPECT_EQ(frame->getMode(), granular ? 1 : 2);
        EXPECT_EQ(frame->getAuiManager().GetPane("bottom_panel_wave").IsShown(), granular);
    }

    // A left-button drag along the middle of the spectrum view from column x1 to
    // x2: the grain panes show the grain under the pointer.
    void dragOverSpectrum(int x1, int x2)
    {
        const int y = spectrum->GetClientSize().y / 2;
        wxUIActionSimulator input;
        input.MouseMove(spectrum->ClientToScreen(wxPoint(x1, y)));
        runUntilIdle();
        input.MouseDown(wxMOUSE_BTN_LEFT);
        runUntilIdle();
        constexpr int kSteps = 8;
        for (int i = 1; i <= kSteps; ++i)
        {
            input.MouseMove(spectrum->ClientToScreen(wxPoint(x1 + (x2 - x1) * i / kSteps, y)));
            runUntilIdle();
        }
        input.MouseUp(wxMOUSE_BTN_LEFT);
        runUntilIdle();
    }

    // The caption of the grain wave pane names a grain.
    bool grainShown()
    {
        return frame->getAuiManager().GetPane("bottom_panel_wave").caption.StartsWith("Grain ") &&
               !frame->getAuiManager().GetPane("bottom_panel_wave").caption.StartsWith("Grain:");
    }

    void showAGrain(int x1, int x2)
    {
        dragOverSpectrum(x1, x2);
        EXPECT_TRUE(waitUntil([&] { return grainShown(); }))
            << "no grain shown; caption " << frame->getAuiManager().GetPane("bottom_panel_wave").caption;
    }

    std::string m_screen;
    FrequencyPanel* spectrum = nullptr;
};
}

TEST_F(ModeSwitchGrainOnScreenTest, SwitchesAfterAGrainWasShownIdleAndPlaying)
{
    chooseMode(CommandId::ModeGranular);
    sendCommand(CommandId::ExtractAndRefineGrains);
    runUntilIdle();
    ASSERT_GT(frame->getAccSettings()->grains.size(), 100u);
    ASSERT_GT(frame->getDecSettings()->grains.size(), 100u);
    const int width = spectrum->GetClientSize().x;
    showAGrain(width / 4, width / 2);
    screenshot(frame, "grain-" + m_screen);

    // Back and forth, and the mode shown chosen again, the grain shown anew
    // after each return.
    for (int id : {CommandId::ModeSteadyLoop, CommandId::ModeGranular, CommandId::ModeGranular,
                   CommandId::ModeSteadyLoop, CommandId::ModeSteadyLoop, CommandId::ModeGranular})
    {
        SCOPED_TRACE(id);
        chooseMode(id);
        if (id == CommandId::ModeGranular)
            showAGrain(width / 2, width / 3);
    }
    screenshot(frame, "granular-again-" + m_screen);

    // While playing: Space (its command) plays the ramp; the grain is shown
    // while it sounds, then the modes are switched.
    sendCommand(CommandId::PlayStop);
    ASSERT_TRUE(panel->playToggle->GetValue()) << "Space did not play the ramp";
    step(10);
    showAGrain(width / 3, width / 2);
    chooseMode(CommandId::ModeSteadyLoop);
    sendCommand(CommandId::PlayStop);
    ASSERT_TRUE(panel->playToggle->GetValue()) << "Space did not play the loops";
    step(10);
    chooseMode(CommandId::ModeGranular);
    showAGrain(width / 2, width / 4);
    sendCommand(CommandId::PlayStop);
    step(10);
    chooseMode(CommandId::ModeSteadyLoop);
    chooseMode(CommandId::ModeGranular);
    screenshot(frame, "after-playing-" + m_screen);
}

TEST(ModeSwitchGrainTest, NoModeSwitchCrashesOrAssertsOnEitherScreen)
{
    for (const char* screen : {"1600x1000", "1280x800"})
    {
        SCOPED_TRACE(screen);
        const ChildRun run = runOnScreen(screen, "ModeSwitchGrainOnScreenTest.*", kScreenVariable);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    }
}
