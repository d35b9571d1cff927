// Every page of both modes as a designer works it on a screen of 1600 x 1000
// and of 1280 x 800, the frame maximized by a window manager, with a project
// of ramps, loops and an equalized load simulation: each page fits the width
// of its pane, which stays as wide whichever tab is chosen; every control lies
// where its page scrolls and every label shows whole; the play panel's RPM
// value shows whole at the top of its range; and the mouse wheel over the
// scrolled Simulation pane scrolls it instead of moving the Load Factor while
// the engine plays. Each screen size runs in a child process on a display of
// its own (OnScreenRun.h); screenshots of every page go to <build>/screenshots/.

#include "OnScreenRun.h"
#include "ProjectFixtures.h"
#include "RampFixtures.h"
#include "SliderValueLabel.h"
#include "SyntheticInput.h"
#include "tools/sonovar/panels/PlaybackRig.h"

#include "sonovar/frame/CommandIds.h"
#include "synthesis/RuntimeSettingsTables.h"

#include <wx/anybutton.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace
{
constexpr const char* kScreenVariable = "SONOVAR_PAGE_REACH_SCREEN";
// Below the lowest control a page scrolls no further than its border.
constexpr int kScrollSlack = 40;

std::string rectText(const wxRect& r)
{
    std::ostringstream out;
    out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
    return out.str();
}

std::string describe(wxWindow* window)
{
    std::string text = wxString(window->GetClassInfo()->GetClassName()).utf8_string();
    const wxString label = window->GetLabel();
    if (!label.empty())
        text += " \"" + label.utf8_string() + "\"";
    return text;
}

// A control whose text or value shows in it: cut when it gets less than it needs.
bool showsText(wxWindow* window)
{
    return dynamic_cast<wxStaticText*>(window) != nullptr || dynamic_cast<wxAnyButton*>(window) != nullptr ||
           dynamic_cast<wxCheckBox*>(window) != nullptr || dynamic_cast<wxRadioButton*>(window) != nullptr ||
           dynamic_cast<wxSlider*>(window) != nullptr || dynamic_cast<wxSpinCtrl*>(window) != nullptr;
}

// What a designer cannot read or reach on a page (or the play panel): a label
// smaller than it needs; a control outside the area the page scrolls over;
// unless the page may scroll sideways, a control beyond the page's width; and
// an area that reaches far beyond the controls.
class PageCheck
{
public:
    PageCheck(wxWindow* page, bool sideways) : m_page(page), m_sideways(sideways)
    {
        m_scrolled = dynamic_cast<wxScrolledWindow*>(page);
        if (m_scrolled != nullptr)
            m_scrolled->Scroll(0, 0);
        m_area = wxRect(wxPoint(0, 0), m_scrolled != nullptr ? m_scrolled->GetVirtualSize() : page->GetClientSize());
        m_area.width = std::max(m_area.width, page->GetClientSize().x);
        m_area.height = std::max(m_area.height, page->GetClientSize().y);
        visit(page);
        if (m_scrolled != nullptr && m_area.GetBottom() > m_lowest + kScrollSlack &&
            m_area.height > page->GetClientSize().y)
            problems.push_back("the page scrolls " + std::to_string(m_area.GetBottom() - m_lowest) +
                               " pixels below its lowest control");
    }

    std::vector<std::string> problems;

private:
    void visit(wxWindow* window)
    {
        for (wxWindow* child : window->GetChildren())
        {
            if (!child->IsShownOnScreen() || child->IsTopLevel())
                continue;
            if (dynamic_cast<wxControl*>(child) != nullptr)
                check(child);
            visit(child);
        }
    }

    // The control's place in the page's scrolled area.
    wxRect placeOf(wxWindow* control)
    {
        wxPoint at = m_page->ScreenToClient(control->GetScreenPosition());
        if (m_scrolled != nullptr)
            at = m_scrolled->CalcUnscrolledPosition(at);
        return wxRect(at, control->GetSize());
    }

    void check(wxWindow* control)
    {
        const wxSize size = control->GetSize();
        const wxSize best = control->GetBestSize();
        // A slider's length is its own; its value shows above a horizontal one,
        // beside a vertical one.
        auto* slider = dynamic_cast<wxSlider*>(control);
        const bool vertical = slider != nullptr && slider->HasFlag(wxSL_VERTICAL);
        if (showsText(control) && ((size.x < best.x && (slider == nullptr || vertical)) ||
                                   (size.y < best.y && !vertical)))
        {
            std::ostringstream out;
            out << describe(control) << ": " << size.x << "x" << size.y << " of " << best.x << "x" << best.y;
            problems.push_back(out.str());
        }
        const wxRect place = placeOf(control);
        m_lowest = std::max(m_lowest, place.GetBottom());
        if (!m_area.Contains(place))
            problems.push_back(describe(control) + " at " + rectText(place) + " outside the scrolled area " +
                               rectText(m_area));
        else if (!m_sideways && place.GetRight() >= m_page->GetClientSize().x)
            problems.push_back(describe(control) + " at " + rectText(place) + " beyond the page's width " +
                               std::to_string(m_page->GetClientSize().x));
    }

    wxWindow* m_page;
    bool m_sideways;
    wxScrolledWindow* m_scrolled = nullptr;
    wxRect m_area;
    int m_lowest = 0;
};

// A project a designer works on: both ramps, two engine loops up to 5500 RPM,
// an exhaust loop, and an engine load simulation whose points equalize the
// 29 bands of the flat preset.
std::string writeWorkedProject(const std::string& folder)
{
    ProjectData project;
    project.fadeMaxTimeMs = 100;
    writeRampWav(folder + "/car_acceleration_ramp.wav", harmonicChirp(1.0, 40.0, 180.0));
    writeRampWav(folder + "/car_deceleration_ramp.wav", harmonicChirp(1.0, 180.0, 40.0));
    EXPECT_TRUE(project.acceleration.loadSource(folder + "/car_acceleration_ramp.wav"));
    EXPECT_TRUE(project.deceleration.loadSource(folder + "/car_deceleration_ramp.wav"));
    EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(folder + "/low.wav", 100.0), 800.0f, 2500.0f,
                                                1200.0f, 1.0f, 0.0f));
    EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(folder + "/high.wav", 200.0), 2000.0f, 5500.0f,
                                                3000.0f, 1.0f, 0.0f));
    EXPECT_TRUE(project.exhaustLoops.addLoopData(writeSineLoopWav(folder + "/exhaust.wav", 50.0), 800.0f, 5500.0f,
                                                 1200.0f, 1.0f, 0.0f));
    std::vector<EqBand> bands;
    for (float frequency : EqBandFrequencies)
        bands.push_back({frequency, 2.0f, 4.318f});
    for (float load : {-1.0f, 0.0f, 0.5f, 1.0f})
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

class PageReachOnScreenTest : public PlaybackTest
{
protected:
    void SetUp() override
    {
        const char* screen = std::getenv(kScreenVariable);
        if (screen == nullptr)
            GTEST_SKIP() << "run by PageReachTest on a display of its own size";
        m_screen = screen;
        PlaybackTest::SetUp();
        MainFrameOptions options;
        options.maximized = true;
        openFrame(TestOutput::Kind::Null, options);
    }

    void loadWorkedProject()
    {
        ASSERT_TRUE(frame->loadProject(writeWorkedProject(folders->path())));
        runUntilIdle();
    }

    void TearDown() override
    {
        if (!m_screen.empty())
            PlaybackTest::TearDown();
    }

    void switchMode(int id)
    {
        sendCommand(id);
        runUntilIdle();
    }

    // Every page of the notebook, chosen by its tab: the notebook keeps its
    // width, and each page passes PageCheck.
    void expectEveryPageReachable(wxAuiNotebook* notebook, const std::string& mode)
    {
        const int width = notebook->GetSize().x;
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        {
            const wxString title = notebook->GetPageText(i);
            notebook->SetSelection(i);
            runUntilIdle();
            ASSERT_TRUE(waitUntil([&] { return notebook->GetPage(i)->IsShownOnScreen(); }));
            runUntilIdle();
            screenshot(frame, mode + "-" + title.utf8_string() + "-" + m_screen);
            SCOPED_TRACE(mode + " page \"" + title.utf8_string() + "\" at " + m_screen);
            EXPECT_EQ(notebook->GetSize().x, width) << "the pane changed its width with the tab";
            // The loop pages' rows are wider than the pane on these screens: they
            // scroll sideways.
            const bool sideways = title == "Sources Exhaust" || (title == "Sources Engine" && mode == "steady-loop");
            for (const std::string& problem : PageCheck(notebook->GetPage(i), sideways).problems)
                ADD_FAILURE() << problem;
        }
    }

    void expectPlayPanelReachable(const std::string& mode)
    {
        SCOPED_TRACE(mode + " Simulation pane at " + m_screen);
        for (const std::string& problem : PageCheck(panel, false).problems)
            ADD_FAILURE() << problem;
    }

    std::string m_screen;
};
}

TEST_F(PageReachOnScreenTest, EveryPageOfBothModesFitsItsPane)
{
    ASSERT_NO_FATAL_FAILURE(loadWorkedProject());
    expectPlayPanelReachable("steady-loop");
    expectEveryPageReachable(frame->getSteadyRightNotebook(), "steady-loop");
    expectEveryPageReachable(frame->getSteadySettingsNotebook(), "steady-loop");

    switchMode(CommandId::ModeGranular);
    expectPlayPanelReachable("granular");
    expectEveryPageReachable(frame->getGranularNotebook(), "granular");
}

TEST_F(PageReachOnScreenTest, TheRpmValueShowsWholeAtTheTopOfItsRange)
{
    // The slider's value as first drawn, over the range of no project.
    EXPECT_EQ(cutValueAtMaximum(panel->rpmSlider), "") << "at start";
    ASSERT_NO_FATAL_FAILURE(loadWorkedProject());
    // As loaded, and as Play sets the range again after a mode switch, which
    // empties it.
    for (const std::string when : {"loaded", "played after a mode switch"})
    {
        if (when != "loaded")
        {
            switchMode(CommandId::ModeGranular);
            switchMode(CommandId::ModeSteadyLoop);
            runUntilIdle();
            pressToggle(panel->playToggle, true);
        }
        ASSERT_EQ(panel->maxText->GetValue(), "5500") << when;
        EXPECT_EQ(cutValueAtMaximum(panel->rpmSlider), "") << when << " at " << m_screen;
        screenshot(frame, when + "-" + m_screen);
    }
}

TEST_F(PageReachOnScreenTest, TheWheelScrollsTheSimulationPaneAndLeavesTheLoadFactor)
{
    ASSERT_NO_FATAL_FAILURE(loadWorkedProject());
    moveSlider(panel->loadFactorSlider, 100);
    pressToggle(panel->playToggle, true);
    ASSERT_TRUE(panel->engineVoice != nullptr && panel->engineVoice->isPlaying());
    ASSERT_FLOAT_EQ(frame->getMixer()->getTargetLoad(), 1.0f);
    ASSERT_GT(panel->GetVirtualSize().y, panel->GetClientSize().y) << "the Simulation pane does not scroll";
    panel->Scroll(0, 0);
    runUntilIdle();

    // Three notches towards the designer, each over the slider where it is now.
    // The pane scrolls only when the wheel reaches it.
    wxSlider* slider = panel->loadFactorSlider;
    for (int notch = 0; notch < 3; ++notch)
    {
        const int top = panel->GetViewStart().y;
        turnWheel(slider, slider->GetSize().x / 2, slider->GetSize().y / 2, -1);
        EXPECT_TRUE(waitUntil([&] { return panel->GetViewStart().y > top; })) << "notch " << notch;
    }
    runUntilIdle();
    // The scrolled pane repainted before its picture is taken.
    frame->Update();
    runUntilIdle();
    screenshot(frame, m_screen);
    EXPECT_EQ(slider->GetValue(), 100) << "the Load Factor took the wheel";
    EXPECT_FLOAT_EQ(frame->getMixer()->getTargetLoad(), 1.0f);

    // Given the keyboard, the slider takes the wheel.
    slider->SetFocus();
    ASSERT_TRUE(waitUntil([&] { return slider->HasFocus(); }));
    turnWheel(slider, slider->GetSize().x / 2, slider->GetSize().y / 2, -1);
    EXPECT_TRUE(waitUntil([&] { return slider->GetValue() < 100; })) << "the focused slider ignored the wheel";
}

TEST(PageReachTest, EveryPageFitsItsPaneOnBothScreens)
{
    // Each test in a process of its own: GTK keeps the first test's user folder.
    // At 1600 x 1000 the Simulation pane shows whole and does not scroll.
    for (const char* screen : {"1600x1000", "1280x800"})
    {
        for (const char* test : {"EveryPageOfBothModesFitsItsPane", "TheRpmValueShowsWholeAtTheTopOfItsRange",
                                 "TheWheelScrollsTheSimulationPaneAndLeavesTheLoadFactor"})
        {
            if (std::string(screen) == "1600x1000" && std::string(test).find("Wheel") != std::string::npos)
                continue;
            SCOPED_TRACE(std::string(test) + " at " + screen);
            const ChildRun run = runOnScreen(screen, std::string("PageReachOnScreenTest.") + test, kScreenVariable);
            EXPECT_EQ(run.status, 0) << run.output;
            EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
            EXPECT_EQ(toolkitComplaints(run.output), "");
        }
    }
}
