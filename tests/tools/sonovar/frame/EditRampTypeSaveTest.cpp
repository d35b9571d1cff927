// "Edit Ramp Type" clicked as a designer clicks it (XTEST) in the frame
// maximized under a window manager: viewing the other ramp changes nothing a
// save writes. The checks run in a child process per screen size, on a display
// of its own with a window manager; the parent reads its output.

#include "GuiTest.h"
#include "OnScreenRun.h"
#include "RampFixtures.h"
#include "SyntheticInput.h"
#include "tools/sonovar/frame/ProjectFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdlib>

namespace
{
constexpr const char* kScreenVariable = "SONOVAR_RAMP_TYPE_SCREEN";
constexpr int kAcc = SettingsPanelGranular::kAcc;
constexpr int kDec = SettingsPanelGranular::kDec;

class EditRampTypeSaveOnScreenTest : public GuiTest
{
protected:
    void SetUp() override
    {
        const char* screen = std::getenv(kScreenVariable);
        if (screen == nullptr)
            GTEST_SKIP() << "run by EditRampTypeSaveTest on a display of its own with a window manager";
        m_screen = screen;
        GuiTest::SetUp();
    }

    void TearDown() override
    {
        if (!m_screen.empty())
            GuiTest::TearDown();
    }

    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    // Clicks the ramp's "Edit Ramp Type" radio button and waits until the frame edits that ramp.
    void clickRampType(int rampType)
    {
        clickOn(frame->getGranularPanel()->getRampRadio(rampType));
        ASSERT_TRUE(waitUntil([&] { return frame->getRampType() == rampType; })) << "the click chose no ramp";
        runUntilIdle();
    }

    std::string m_screen;
    TessaroFrame* frame = nullptr;
};

// A granular project as a designer saves it: both ramps with base-frequency
// points, a fade time other than the play panel's 3000 ms.
std::string writeGranularProject(const std::string& folder)
{
    ProjectData project;
    project.fadeMaxTimeMs = 2500;
    writeRampWav(folder + "/acc.wav", harmonicChirp(2.0, 60.0, 120.0));
    writeRampWav(folder + "/dec.wav", harmonicChirp(2.0, 120.0, 60.0));
    EXPECT_TRUE(project.acceleration.loadSource(folder + "/acc.wav"));
    EXPECT_TRUE(project.deceleration.loadSource(folder + "/dec.wav"));
    project.acceleration.baseFrequencyTags = {{4410, 63.0f}, {44100, 90.0f}};
    project.deceleration.baseFrequencyTags = {{4410, 117.0f}, {44100, 90.0f}};
    const std::string path = folder + "/ramps.kvtp";
    EXPECT_TRUE(writeKVTP(path, project));
    return path;
}
}

TEST_F(EditRampTypeSaveOnScreenTest, ViewingTheOtherRampChangesNothingASaveWrites)
{
    const std::string project = writeGranularProject(folders->path());
    MainFrameOptions options;
    options.maximized = true;
    frame = openMainFrame(options);
    frame->GetMenuBar()->Check(CommandId::ModeGranular, true);
    sendCommand(CommandId::ModeGranular);
    prompts.answerFiles({wxString::FromUTF8(project)});
    sendCommand(CommandId::Open);
    ASSERT_EQ(frame->getProjectPath(), project);
    wxTextCtrl* fade = frame->getPlayPanel()->fadeText;
    ASSERT_EQ(fade->GetValue(), "2500");
    sendCommand(CommandId::Save);
    const std::string saved = readFileBytes(project);
    ASSERT_NE(saved.find("fadeMaxTimeMs=\"2500\""), std::string::npos) << saved;

    // Deceleration and back: each view, then a save.
    for (int rampType : {kDec, kAcc})
    {
        SCOPED_TRACE(rampType == kDec ? "Deceleration" : "Acceleration");
        clickRampType(rampType);
        EXPECT_EQ(fade->GetValue(), "2500") << "the play panel's Fade changed";
        screenshot(frame, m_screen + (rampType == kDec ? "-deceleration" : "-acceleration"));
        sendCommand(CommandId::Save);
        EXPECT_TRUE(readFileBytes(project) == saved) << "the save differs:\n" << readFileBytes(project);
    }
    EXPECT_EQ(prompts.records().size(), 1u) << "only the Open dialog was asked";
}

TEST(EditRampTypeSaveTest, ViewingTheOtherRampUnderAWindowManagerOnBothScreens)
{
    for (const char* screen : {"1600x1000", "1280x800"})
    {
        SCOPED_TRACE(screen);
        const ChildRun run = runOnScreen(screen, "EditRampTypeSaveOnScreenTest.*", kScreenVariable);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
    }
}
