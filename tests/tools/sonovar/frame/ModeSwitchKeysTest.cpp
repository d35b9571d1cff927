// Space right after a mode switch, typed on the keyboard (XTEST) under a window
// manager, where keyboard focus is the window manager's and the toolkit's. The
// checks run in a child process on a display of its own with a window manager;
// the parent reads its output.

#include "LoopFixtures.h"
#include "tools/sonovar/frame/ProjectFixtures.h"
#include "tools/sonovar/panels/PlaybackRig.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/textentry.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace
{
constexpr const char* kModeKeysVariable = "SONOVAR_MODE_KEYS_CHILD";

class ModeSwitchKeysOnScreenTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        if (std::getenv(kModeKeysVariable) == nullptr)
            GTEST_SKIP() << "run by ModeSwitchKeysTest on a display of its own with a window manager";
        m_child = true;
        PlaybackTest::SetUp();
    }

    void TearDown() override
    {
        if (m_child)
            PlaybackTest::TearDown();
    }

    // The Mode menu's radio item as a click leaves it, then its command.
    void chooseMode(int id)
    {
        frame->GetMenuBar()->Check(id, true);
        sendCommand(id);
        runUntilIdle();
    }

    // The keyboard after a mode switch: on a control of the page the mode shows,
    // one where Space is not typed as text.
    void expectKeyboardOnShownPage(wxAuiNotebook* notebook)
    {
        wxWindow* focus = wxWindow::FindFocus();
        ASSERT_NE(focus, nullptr) << "the keyboard is nowhere";
        EXPECT_TRUE(focus->IsShownOnScreen()) << "the keyboard is on a hidden control";
        wxWindow* page = notebook->GetCurrentPage();
        ASSERT_NE(page, nullptr);
        bool onPage = false;
        for (wxWindow* w = focus; w != nullptr && !onPage; w = w->GetParent())
            onPage = w == page;
        EXPECT_TRUE(onPage) << "the keyboard is not on the shown page";
        EXPECT_EQ(dynamic_cast<wxTextEntry*>(focus), nullptr) << "Space would be typed as text";
    }

    bool m_child = false;
};

// A project with an engine loop and two ramp recordings of a second each, as a
// designer saves it: the grains are not in it.
std::string writeRampProject(const std::string& folder)
{
    ProjectData project;
    EXPECT_TRUE(project.acceleration.loadSource(writeSineLoop(folder + "/car_acc.wav", 80.0)));
    EXPECT_TRUE(project.deceleration.loadSource(writeSineLoop(folder + "/car_dec.wav", 90.0)));
    EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(folder + "/car_engine.wav", 100.0), 800.0f,
                                                3000.0f, 1200.0f, 1.0f, 0.0f));
    const std::string path = folder + "/car.kvtp";
    EXPECT_TRUE(writeKVTP(path, project));
    return path;
}
}

TEST_F(ModeSwitchKeysOnScreenTest, SpaceAfterAModeSwitchPlaysOrSaysHowToExtractTheGrains)
{
    // A project with loops and ramps, reopened: the ramps have no grains yet.
    const std::string project = writeRampProject(folders->path());
    MainFrameOptions options;
    options.projectPath = project.c_str();
    openFrame(TestOutput::Kind::Stepped, options);
    ASSERT_EQ(frame->getProjectPath(), project);

    // The designer works on the loop page, then switches to the granular mode.
    SettingsPanelLoop* loops = frame->getLoopPanel();
    wxWindow* onLoopPage = nullptr;
    for (wxWindow* child : loops->GetChildren())
    {
        if (onLoopPage == nullptr && child->IsShownOnScreen() && child->AcceptsFocus() &&
            dynamic_cast<wxTextEntry*>(child) == nullptr)
            onLoopPage = child;
    }
    ASSERT_NE(onLoopPage, nullptr);
    ASSERT_TRUE(waitUntil([&] { return frame->IsActive(); })) << "the window manager did not activate the frame";
    onLoopPage->SetFocus();
    ASSERT_TRUE(waitUntil([&] { return wxWindow::FindFocus() == onLoopPage; })) << "the loop page took no keyboard";

    chooseMode(CommandId::ModeGranular);
    expectKeyboardOnShownPage(frame->getGranularNotebook());
    prompts.acknowledgeMessage();
    wxUIActionSimulator input;
    input.Char(WXK_SPACE);
    ASSERT_TRUE(waitUntil([&] { return prompts.records().size() == 1; })) << "Space said nothing";
    EXPECT_EQ(prompts.records()[0].caption.utf8_string(), "Warning");
    EXPECT_EQ(prompts.records()[0].text.utf8_string(),
              "PlayPanel: Nothing to play, no grains data.\n"
              "Extract the grains first: Edit > Start Granular Synthesis (Ctrl+Shift+E), or the tool bar's "
              "\"Start Granular Synthesis...\" button.");
    EXPECT_FALSE(panel->playToggle->GetValue());

    // With grains (as an extraction leaves them) Space plays the ramp.
    static_cast<GranularSynthesisRuntimeSettings&>(*frame->getAccSettings()) = constantRamp(kEngineValue, 0);
    input.Char(WXK_SPACE);
    ASSERT_TRUE(waitUntil([&] { return panel->playToggle->GetValue(); })) << "Space did not play the ramp";
    EXPECT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_EQ(prompts.records().size(), 1u);

    // Back in the steady-loop mode (playback stops with the switch) Space plays the loops.
    chooseMode(CommandId::ModeSteadyLoop);
    expectKeyboardOnShownPage(frame->getSteadySettingsNotebook());
    input.Char(WXK_SPACE);
    ASSERT_TRUE(waitUntil([&] { return panel->playToggle->GetValue(); })) << "Space did not play";
    EXPECT_EQ(panel->playToggle->GetLabel(), "Stop");
    ASSERT_NE(panel->engineVoice, nullptr);
    EXPECT_TRUE(panel->engineVoice->isPlaying());
    stepSeconds(0.1);
    EXPECT_GT(peakOf(output->lastLeft(0.05)), 0.1) << "the loops are heard";
}

TEST(ModeSwitchKeysTest, SpaceAfterAModeSwitchUnderAWindowManager)
{
    const std::string display = std::string(SONOVAR_TEST_DATA_DIR) + "/../support/own-display";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + display + "' --window-manager '" + self +
                                "' --gtest_filter=ModeSwitchKeysOnScreenTest.* 2>&1";
    setenv(kModeKeysVariable, "1", 1);
    FILE* pipe = popen(command.c_str(), "r");
    unsetenv(kModeKeysVariable);
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}
