// The keys right after a mode switch, typed on the keyboard (XTEST) under a
// window manager, where keyboard focus is the window manager's and the
// toolkit's: Space plays, Return changes nothing. The modes are chosen in the
// Mode menu from the keyboard. The checks run in a child process per screen
// size, on a display of its own with a window manager; the parent reads its output.

#include "LoopFixtures.h"
#include "OnScreenRun.h"
#include "tools/sonovar/frame/ProjectFixtures.h"
#include "tools/sonovar/panels/PlaybackRig.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/menu.h>
#include <wx/textctrl.h>
#include <wx/textentry.h>
#include <wx/tglbtn.h>
#include <wx/uiaction.h>

#include <cstdlib>

namespace
{
constexpr const char* kScreenVariable = "SONOVAR_MODE_KEYS_SCREEN";

class ModeSwitchKeysOnScreenTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        const char* screen = std::getenv(kScreenVariable);
        if (screen == nullptr)
            GTEST_SKIP() << "run by ModeSwitchKeysTest on a display of its own with a window manager";
        m_screen = screen;
        PlaybackTest::SetUp();
    }

    void TearDown() override
    {
        if (!m_screen.empty())
            PlaybackTest::TearDown();
    }

    // The frame maximized by the window manager with project open, and active.
    void openProject(const std::string& project)
    {
        MainFrameOptions options;
        options.projectPath = project.c_str();
        options.maximized = true;
        openFrame(TestOutput::Kind::Stepped, options);
        ASSERT_EQ(frame->getProjectPath(), project);
        ASSERT_TRUE(waitUntil([&] { return frame->IsActive(); })) << "the window manager did not activate the frame";
        frame->Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent& event) {
            ++m_menusOpened;
            event.Skip();
        });
    }

    // The Mode menu opened with Alt+M, the mode's item ("Steady Loop" first,
    // "Granular" below it) and Return.
    void chooseModeFromMenu(int mode)
    {
        wxUIActionSimulator input;
        const int opened = m_menusOpened;
        input.Char('m', wxMOD_ALT);
        ASSERT_TRUE(waitUntil([&] { return m_menusOpened > opened; })) << "Alt+M opened no menu";
        runUntilIdle();
        if (mode == 1)
            input.Char(WXK_DOWN);
        input.Char(WXK_RETURN);
        ASSERT_TRUE(waitUntil([&] { return frame->getMode() == mode; })) << "the Mode menu switched nothing";
        runUntilIdle();
    }

    // The keyboard after a mode switch: on the tab of the page the mode shows,
    // where Space is not typed as text and Return presses nothing.
    void expectKeyboardOnShownTab(wxAuiNotebook* notebook)
    {
        wxWindow* focus = wxWindow::FindFocus();
        ASSERT_NE(focus, nullptr) << "the keyboard is nowhere";
        auto* tabs = dynamic_cast<wxAuiTabCtrl*>(focus);
        ASSERT_NE(tabs, nullptr) << "the keyboard is on a " << wxString(focus->GetClassInfo()->GetClassName())
                                 << " \"" << focus->GetLabel() << "\"";
        EXPECT_TRUE(tabs->IsShownOnScreen()) << "the keyboard is on a hidden tab";
        EXPECT_EQ(tabs->GetParent(), notebook) << "the keyboard is on another notebook's tab";
        ASSERT_GE(tabs->GetActivePage(), 0);
        EXPECT_EQ(tabs->GetWindowFromIdx(tabs->GetActivePage()), notebook->GetCurrentPage());
    }

    std::string m_screen;
    int m_menusOpened = 0;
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

// Three loops whose ranges the designer set: "Preset RPMs" would derive
// 1000-1990, 1010-2990 and 2010-3000 from their roots.
std::string writeThreeLoopProject(const std::string& folder)
{
    ProjectData project;
    project.fadeMaxTimeMs = 100;
    const struct
    {
        float min, max, root;
        double hz;
    } loops[] = {{800, 1600, 1000, 100.0}, {1500, 2500, 2000, 150.0}, {2400, 3500, 3000, 200.0}};
    for (const auto& loop : loops)
    {
        const std::string file = folder + "/loop" + std::to_string(static_cast<int>(loop.root)) + ".wav";
        EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(file, loop.hz), loop.min, loop.max, loop.root,
                                                    1.0f, 0.0f));
    }
    const std::string path = folder + "/loops.kvtp";
    EXPECT_TRUE(writeKVTP(path, project));
    return path;
}
}

TEST_F(ModeSwitchKeysOnScreenTest, SpaceAfterAModeSwitchPlaysOrSaysHowToExtractTheGrains)
{
    // A project with loops and ramps, reopened: the ramps have no grains yet.
    openProject(writeRampProject(folders->path()));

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
    onLoopPage->SetFocus();
    ASSERT_TRUE(waitUntil([&] { return wxWindow::FindFocus() == onLoopPage; })) << "the loop page took no keyboard";

    chooseModeFromMenu(1);
    expectKeyboardOnShownTab(frame->getGranularNotebook());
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
    chooseModeFromMenu(2);
    expectKeyboardOnShownTab(frame->getSteadySettingsNotebook());
    input.Char(WXK_SPACE);
    ASSERT_TRUE(waitUntil([&] { return panel->playToggle->GetValue(); })) << "Space did not play";
    EXPECT_EQ(panel->playToggle->GetLabel(), "Stop");
    ASSERT_NE(panel->engineVoice, nullptr);
    EXPECT_TRUE(panel->engineVoice->isPlaying());
    stepSeconds(0.1);
    EXPECT_GT(peakOf(output->lastLeft(0.05)), 0.1) << "the loops are heard";
}

TEST_F(ModeSwitchKeysOnScreenTest, ReturnAfterAModeSwitchChangesNothing)
{
    const std::string project = writeThreeLoopProject(folders->path());
    openProject(project);
    sendCommand(CommandId::Save);
    const std::string saved = readFileBytes(project);
    wxCheckBox* autoFilter = frame->getGranularPanel()->getAutoFilterGrains();
    const bool filtering = autoFilter->GetValue();

    wxUIActionSimulator input;
    chooseModeFromMenu(1);
    input.Char(WXK_RETURN);
    runUntilIdle();
    EXPECT_EQ(autoFilter->GetValue(), filtering) << "Return changed \"Auto-Filter Grains\"";

    chooseModeFromMenu(2);
    expectKeyboardOnShownTab(frame->getSteadySettingsNotebook());
    screenshot(frame, m_screen);
    input.Char(WXK_RETURN);
    runUntilIdle();
    std::string ranges;
    for (int row = 0; row < 3; ++row)
    {
        const LoopRowWidgets& widgets = frame->getLoopPanel()->getRow(row);
        ranges += widgets.rpmMinText->GetValue().utf8_string() + "-" + widgets.rpmMaxText->GetValue().utf8_string() +
                  " ";
    }
    EXPECT_EQ(ranges, "800-1600 1500-2500 2400-3500 ") << "Return rewrote the loops' RPM ranges";
    sendCommand(CommandId::Save);
    EXPECT_TRUE(readFileBytes(project) == saved) << "the save after Return differs:\n" << readFileBytes(project);
    EXPECT_TRUE(prompts.records().empty());
}

TEST(ModeSwitchKeysTest, SpaceAndReturnAfterAModeSwitchUnderAWindowManagerOnBothScreens)
{
    for (const char* screen : {"1600x1000", "1280x800"})
    {
        SCOPED_TRACE(screen);
        const ChildRun run = runOnScreen(screen, "ModeSwitchKeysOnScreenTest.*", kScreenVariable);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 2 tests"), std::string::npos) << run.output;
    }
}
