// The default layout as a designer sees it: the frame maximized by a window
// manager on screens of 1600 x 1000 and 1280 x 800. Each screen size runs in a
// child process on an X display of that size with a window manager, which
// takes screenshots of both modes under <build>/screenshots/ and checks what
// is on screen; the parent reads the child's whole output for the toolkit's
// complaints about sizes (start, first show, mode switches).

#include "GuiTest.h"
#include "OnScreenRun.h"
#include "ProjectFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"

#include <wx/anybutton.h>
#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/dcclient.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace
{
constexpr const char* kScreenVariable = "SONOVAR_LAYOUT_SCREEN";

// A control whose text or value shows in it: cut when it gets less than it needs.
bool showsText(wxWindow* window)
{
    return dynamic_cast<wxStaticText*>(window) != nullptr || dynamic_cast<wxAnyButton*>(window) != nullptr ||
           dynamic_cast<wxCheckBox*>(window) != nullptr || dynamic_cast<wxRadioButton*>(window) != nullptr ||
           dynamic_cast<wxSlider*>(window) != nullptr || dynamic_cast<wxSpinCtrl*>(window) != nullptr;
}

std::string describe(wxWindow* window)
{
    std::string text = wxString(window->GetClassInfo()->GetClassName()).utf8_string();
    const wxString label = window->GetLabel();
    if (!label.empty())
        text += " \"" + label.utf8_string() + "\"";
    for (wxWindow* parent = window->GetParent(); parent != nullptr; parent = parent->GetParent())
    {
        const wxString name = parent->GetName();
        if (name != "panel" && name != "frame" && !name.empty() && name != "wxAuiNotebook")
        {
            text += " in " + name.utf8_string();
            break;
        }
    }
    return text;
}

std::string rectText(const wxRect& r)
{
    std::ostringstream out;
    out << r.width << "x" << r.height << "+" << r.x << "+" << r.y;
    return out.str();
}

// What the designer cannot see of the controls on screen under root: a control
// smaller than it needs, or lying outside what its windows show. With
// scrolling allowed, a control inside a scrolled window's area counts as
// reachable.
class CutFinder
{
public:
    CutFinder(bool scrollingAllowed) : m_scrollingAllowed(scrollingAllowed) {}

    void check(wxWindow* window)
    {
        for (wxWindow* child : window->GetChildren())
        {
            if (!child->IsShownOnScreen() || child->IsTopLevel())
                continue;
            // Tabs out of the row are reachable through its scroll buttons.
            if (auto* tabs = dynamic_cast<wxAuiTabCtrl*>(child); tabs != nullptr && !m_scrollingAllowed)
                checkTabs(tabs);
            else if (dynamic_cast<wxControl*>(child) != nullptr)
                checkControl(child);
            check(child);
        }
    }

    std::vector<std::string> problems;

private:
    void checkControl(wxWindow* control)
    {
        const wxSize size = control->GetSize();
        const wxSize best = control->GetBestSize();
        // A slider's length is its own; its value label needs its height.
        const bool slider = dynamic_cast<wxSlider*>(control) != nullptr;
        if (showsText(control) && ((size.x < best.x && !slider) || size.y < best.y))
        {
            std::ostringstream out;
            out << describe(control) << ": " << size.x << "x" << size.y << " of " << best.x << "x" << best.y;
            problems.push_back(out.str());
        }
        wxRect shown = control->GetScreenRect();
        for (wxWindow* parent = control->GetParent(); parent != nullptr && !parent->IsTopLevel();
             parent = parent->GetParent())
        {
            auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent);
            if (scrolled != nullptr && m_scrollingAllowed)
            {
                // Reachable when it lies in the scrolled area.
                const wxPoint origin = scrolled->GetScreenPosition() - scrolled->CalcScrolledPosition(wxPoint(0, 0));
                const wxRect area(origin, scrolled->GetVirtualSize());
                if (!area.Contains(control->GetScreenRect()))
                    problems.push_back(describe(control) + ": " + rectText(control->GetScreenRect()) +
                                       " outside the scrolled area " + rectText(area));
                return;
            }
            const wxRect client(parent->ClientToScreen(wxPoint(0, 0)), parent->GetClientSize());
            if (!client.Contains(shown))
            {
                problems.push_back(describe(control) + ": " + rectText(shown) + " cut by " + describe(parent) +
                                   " showing " + rectText(client));
                return;
            }
        }
    }

    void checkTabs(wxAuiTabCtrl* tabs)
    {
        wxClientDC dc(tabs);
        for (size_t i = 0; i < tabs->GetPageCount(); ++i)
        {
            if (!tabs->IsTabVisible(static_cast<int>(i), static_cast<int>(tabs->GetTabOffset()), &dc, tabs))
                problems.push_back("tab \"" + tabs->GetPage(i).caption.utf8_string() + "\" out of its notebook's " +
                                   std::to_string(tabs->GetClientSize().x) + " pixels");
        }
        // Every tab at its full width: the tab row is as wide as their sum.
        int needed = 0;
        for (size_t i = 0; i < tabs->GetPageCount(); ++i)
        {
            int extent = 0;
            const wxAuiNotebookPage& page = tabs->GetPage(i);
            needed += tabs->GetArtProvider()
                          ->GetTabSize(dc, tabs, page.caption, page.bitmap, page.active, wxAUI_BUTTON_STATE_HIDDEN,
                                       &extent)
                          .x;
        }
        if (needed > tabs->GetClientSize().x)
            problems.push_back("tabs need " + std::to_string(needed) + " pixels, their row has " +
                               std::to_string(tabs->GetClientSize().x));
    }

    bool m_scrollingAllowed;
};

// Where part of window lies outside what its parent shows: empty when it shows
// whole.
std::string cutByParent(wxWindow* window)
{
    wxWindow* parent = window->GetParent();
    const wxRect shown(parent->ClientToScreen(wxPoint(0, 0)), parent->GetClientSize());
    if (shown.Contains(window->GetScreenRect()))
        return std::string();
    return describe(window) + ": " + rectText(window->GetScreenRect()) + " cut by " + describe(parent) + " showing " +
           rectText(shown);
}

// A steady-loop project with two overlapping loops, so the chart draws a crossfade.
std::string writeTwoLoopProject(const std::string& folder)
{
    ProjectData project;
    project.fadeMaxTimeMs = 100;
    EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(folder + "/low.wav", 100.0), 800.0f, 2500.0f,
                                                1200.0f, 1.0f, 0.0f));
    EXPECT_TRUE(project.engineLoops.addLoopData(writeSineLoopWav(folder + "/high.wav", 200.0), 2000.0f, 5000.0f,
                                                3000.0f, 1.0f, 0.0f));
    const std::string path = folder + "/twoLoops.kvtp";
    EXPECT_TRUE(writeKVTP(path, project));
    return path;
}

class DefaultLayoutOnScreenTest : public GuiTest
{
protected:
    void SetUp() override
    {
        const char* screen = std::getenv(kScreenVariable);
        if (screen == nullptr)
            GTEST_SKIP() << "run by DefaultLayoutTest on a display of its own size";
        m_screen = screen;
        GuiTest::SetUp();
    }

    void TearDown() override
    {
        if (!m_screen.empty())
            GuiTest::TearDown();
    }

    // The pages a mode shows at start, the play panel and the tool bar.
    std::vector<std::string> cutsOnScreen(TessaroFrame* frame, bool scrollingAllowed)
    {
        CutFinder finder(scrollingAllowed);
        finder.check(frame);
        return finder.problems;
    }

    // The play panel's RPM and Load Factor sliders show whole without
    // scrolling, their value labels with them.
    void expectPlaySlidersWhole(TessaroFrame* frame, const std::string& mode)
    {
        PlayPanelLight* play = frame->getPlayPanel();
        for (wxSlider* slider : {play->rpmSlider, play->loadFactorSlider})
        {
            const std::string cut = cutByParent(slider);
            EXPECT_EQ(cut, "") << mode << " at " << m_screen;
        }
    }

    void expectNothingCut(TessaroFrame* frame, const std::string& mode)
    {
        // At 1600 x 1000 the default pages show whole; smaller, they scroll.
        const bool scrollingAllowed = m_screen != "1600x1000";
        screenshot(frame, mode + "-" + m_screen);
        for (const std::string& problem : cutsOnScreen(frame, scrollingAllowed))
            ADD_FAILURE() << mode << " at " << m_screen << ": " << problem;
    }

    std::string m_screen;
};
}

TEST_F(DefaultLayoutOnScreenTest, TheDefaultPagesOfBothModesShowWhole)
{
    MainFrameOptions options;
    options.maximized = true;
    TessaroFrame* frame = openMainFrame(options);
    const wxSize screen = wxGetDisplaySize();
    EXPECT_GE(frame->GetSize().x, screen.x - 20) << "the frame is not maximized";
    fprintf(stderr, "[ layout ] screen %dx%d, frame %dx%d, client %dx%d\n", screen.x, screen.y, frame->GetSize().x,
            frame->GetSize().y, frame->GetClientSize().x, frame->GetClientSize().y);

    fprintf(stderr, "[ layout ] shown\n");
    expectNothingCut(frame, "steady-loop");
    expectPlaySlidersWhole(frame, "steady-loop");

    // The loop chart: the RPM axis above the row of gain 1 (100 pixels down),
    // the crossfade curves from there down to gain 0 on the bottom row; shown
    // whole in the central pane with a range of gain at least as tall as the axis.
    ASSERT_TRUE(frame->loadProject(writeTwoLoopProject(folders->path())));
    frame->getPlayPanel()->loadFactorSlider->SetValue(100);
    runUntilIdle();
    FrequencyPanel* chart = frame->getCentralPanel()->m_spectrumView;
    ASSERT_EQ(chart->m_drawState, FrequencyPanel::DRAW_LOOP_CHART);
    EXPECT_GE(chart->GetClientSize().y, 200) << "the loop chart's curves are squeezed at " << m_screen;
    const wxRect central = frame->getCentralPanel()->GetScreenRect();
    EXPECT_TRUE(central.Contains(chart->GetScreenRect()))
        << "the loop chart " << rectText(chart->GetScreenRect()) << " lies outside the central pane "
        << rectText(central) << " at " << m_screen;
    expectPlaySlidersWhole(frame, "steady-loop with loops");
    screenshot(frame, "loop-chart-" + m_screen);
    wxCommandEvent granular(wxEVT_MENU, CommandId::ModeGranular);
    frame->ProcessWindowEvent(granular);
    runUntilIdle();
    fprintf(stderr, "[ layout ] granular\n");
    expectNothingCut(frame, "granular");
    expectPlaySlidersWhole(frame, "granular");
    wxCommandEvent steady(wxEVT_MENU, CommandId::ModeSteadyLoop);
    frame->ProcessWindowEvent(steady);
    runUntilIdle();
    fprintf(stderr, "[ layout ] steady loop again\n");
    expectNothingCut(frame, "steady-loop-again");
}

TEST(DefaultLayoutTest, NothingIsCutOnEitherScreenAndTheToolkitNeverComplains)
{
    for (const char* screen : {"1600x1000", "1280x800"})
    {
        SCOPED_TRACE(screen);
        const ChildRun run = runOnScreen(screen, "DefaultLayoutOnScreenTest.*", kScreenVariable);
        EXPECT_EQ(run.status, 0) << run.output;
        EXPECT_NE(run.output.find("[  PASSED  ] 1 test"), std::string::npos) << run.output;
        ASSERT_NE(run.output.find("[ layout ] shown"), std::string::npos) << run.output;
        // From the start: the frame's construction and first show included.
        EXPECT_EQ(toolkitComplaints(run.output), "");
    }
}
