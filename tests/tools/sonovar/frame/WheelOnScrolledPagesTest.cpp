// The mouse wheel over the scrolled pages (Load Engine, the granular Sources
// Engine page), turned through the X server as a designer's wheel: it scrolls
// the page over sliders, choices and spin controls alike and edits a control
// only once the designer has given it the keyboard.

#include "GuiTest.h"
#include "ProjectFixtures.h"
#include "SyntheticInput.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "synthesis/LoadSimulationSettings.h"

#include <wx/aui/auibook.h>
#include <wx/choice.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

namespace
{
// A loop project whose engine load points equalize four bands, the lowest at 79 Hz.
std::string writeEqualizedLoopProject(const std::string& folder)
{
    ProjectData project;
    project.fadeMaxTimeMs = 100;
    EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(folder + "/car_engine.wav", 100.0), 800.0f, 3000.0f,
                                                1200.0f, 1.0f, 0.0f));
    const std::vector<EqBand> bands = {{79.0f, 3.0f, 1.0f}, {250.0f, 0.0f, 1.0f}, {1000.0f, -2.0f, 1.0f},
                                       {4000.0f, 0.0f, 1.0f}};
    for (float load : {0.0f, 1.0f})
    {
        LoadPoint point;
        point.load = load;
        point.bands = bands;
        project.load.setLoadPoint(point);
    }
    const std::string path = folder + "/car.kvtp";
    EXPECT_TRUE(writeKVTP(path, project));
    return path;
}

class WheelOnScrolledPagesTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        ASSERT_EQ(syntheticInputProblem(), "");
        project = writeEqualizedLoopProject(folders->path());
        MainFrameOptions options;
        options.autoSaveEnabled = true;
        frame = openMainFrame(options);
        ASSERT_TRUE(frame->loadProject(project));
        panel = frame->getEngineLoadPanel();
        scroll = dynamic_cast<wxScrolledWindow*>(panel->GetParent());
        ASSERT_NE(scroll, nullptr);
        wxAuiNotebook* notebook = frame->getSteadyRightNotebook();
        notebook->SetSelection(static_cast<size_t>(notebook->GetPageIndex(scroll)));
        ASSERT_TRUE(waitUntil([&] { return panel->IsShownOnScreen(); }));
        // What auto-save stores of the project as it was opened.
        frame->getAutoSaveTimer()->Notify();
        runUntilIdle();
        saved = readFileBytes(project);
    }

    // Scrolls the page so that control shows a little below and right of the
    // page's top left corner.
    void scrollTo(wxWindow* control)
    {
        const wxPoint at =
            scroll->CalcUnscrolledPosition(scroll->ScreenToClient(control->GetScreenPosition()));
        int stepX = 0, stepY = 0;
        scroll->GetScrollPixelsPerUnit(&stepX, &stepY);
        scroll->Scroll(std::max(0, at.x / stepX - 1), std::max(0, at.y / stepY - 3));
        runUntilIdle();
        ASSERT_TRUE(scroll->GetClientRect().Contains(
            wxRect(scroll->ScreenToClient(control->GetScreenPosition()), control->GetSize())))
            << "the control is not in view";
    }

    int pageTop() { return scroll->GetViewStart().y; }

    // One notch over the middle of control, towards the user when down; true
    // once the page has scrolled that way. Waiting notch by notch keeps a notch
    // that the toolkit delivers late from landing in the next step.
    bool notchScrollsPage(wxWindow* control, bool down)
    {
        const int top = pageTop();
        turnWheel(control, control->GetSize().x / 2, control->GetSize().y / 2, down ? -1 : 1);
        return waitUntil([&] { return down ? pageTop() > top : pageTop() < top; });
    }

    void expectNothingSaved()
    {
        EXPECT_FALSE(frame->hasUnsavedChanges());
        frame->getAutoSaveTimer()->Notify();
        runUntilIdle();
        EXPECT_TRUE(readFileBytes(project) == saved) << "auto-save stored a change the wheel made";
    }

    std::string project;
    std::string saved;
    TessaroFrame* frame = nullptr;
    LoadSimulationPanel* panel = nullptr;
    wxScrolledWindow* scroll = nullptr;
};
}

TEST_F(WheelOnScrolledPagesTest, NotchesOverSlidersAndChoicesScrollThePageAndChangeNothing)
{
    wxSlider* band = panel->getBandGainSlider(0);
    ASSERT_EQ(panel->getBandFrequencyLabel(0)->GetLabel(), "79");
    wxChoice* type = panel->getBandTypeChoice(LoadSimulationEditor::DistortionBand::Low);
    const int bandValue = band->GetValue();
    const std::vector<EqBand> bands = frame->getEngineLoad()->loadPoints.front().bands;

    // Two notches down and one up over each: a control that took them would
    // end one step off.
    for (wxWindow* control : {static_cast<wxWindow*>(band), static_cast<wxWindow*>(type)})
    {
        for (bool down : {true, true, false})
        {
            scrollTo(control);
            EXPECT_TRUE(notchScrollsPage(control, down)) << "the page did not scroll over " << control->GetName();
        }
    }
    runUntilIdle();

    EXPECT_EQ(band->GetValue(), bandValue) << "the equalizer slider took the wheel";
    EXPECT_EQ(type->GetStringSelection(), "SINUS") << "the distortion type took the wheel";
    const std::vector<EqBand>& after = frame->getEngineLoad()->loadPoints.front().bands;
    ASSERT_EQ(after.size(), bands.size());
    for (size_t i = 0; i < bands.size(); ++i)
        EXPECT_EQ(after[i].gain, bands[i].gain) << "band " << i;
    expectNothingSaved();
}

TEST_F(WheelOnScrolledPagesTest, AFocusedControlStillTakesTheWheel)
{
    wxSlider* band = panel->getBandGainSlider(0);
    wxChoice* type = panel->getBandTypeChoice(LoadSimulationEditor::DistortionBand::Mid);
    for (wxWindow* control : {static_cast<wxWindow*>(band), static_cast<wxWindow*>(type)})
    {
        scrollTo(control);
        control->SetFocus();
        ASSERT_TRUE(waitUntil([&] { return control->HasFocus(); }));
        const int top = pageTop();
        const int bandValue = band->GetValue();
        turnWheel(control, control->GetSize().x / 2, control->GetSize().y / 2, -1);
        if (control == band)
            EXPECT_TRUE(waitUntil([&] { return band->GetValue() != bandValue; })) << "the focused slider ignored the wheel";
        else
            EXPECT_TRUE(waitUntil([&] { return type->GetStringSelection() != "SINUS"; }))
                << "the focused choice ignored the wheel";
        EXPECT_EQ(pageTop(), top) << "the page scrolled under a focused control";
    }
    EXPECT_TRUE(frame->hasUnsavedChanges());
}

TEST_F(WheelOnScrolledPagesTest, NotchesOverASpinControlScrollTheGranularPage)
{
    wxCommandEvent granular(wxEVT_MENU, CommandId::ModeGranular);
    frame->ProcessWindowEvent(granular);
    runUntilIdle();
    SettingsPanelGranular* page = frame->getGranularPanel();
    wxAuiNotebook* notebook = frame->getGranularNotebook();
    notebook->SetSelection(static_cast<size_t>(notebook->GetPageIndex(page)));
    ASSERT_TRUE(waitUntil([&] { return page->IsShownOnScreen(); }));
    runUntilIdle();
    ASSERT_GT(page->GetVirtualSize().y, page->GetClientSize().y) << "the page does not scroll";
    scroll = page;
    wxSpinCtrl* grains = page->getWindowGrainsControl(SettingsPanelGranular::kAcc);
    const int grainsValue = grains->GetValue();
    page->Scroll(0, 0);
    runUntilIdle();
    ASSERT_TRUE(page->GetClientRect().Contains(
        wxRect(page->ScreenToClient(grains->GetScreenPosition()), grains->GetSize())));
    for (bool down : {true, true, false})
        EXPECT_TRUE(notchScrollsPage(grains, down)) << "the page did not scroll over Window Grains";
    runUntilIdle();
    EXPECT_EQ(grains->GetValue(), grainsValue) << "Window Grains took the wheel";
}
