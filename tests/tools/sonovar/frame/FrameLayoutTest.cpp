/*
 * Checks how the frame arranges its docked panes and notebook pages in its two modes, 1 for
 * granular and 2 for steady loop. Pages used by both modes are single windows that move between
 * notebooks, so the tests compare window pointers and parents as well as titles. A test opens the
 * frame, sends menu commands through sendCommand, and reads the result from the frame's
 * wxAuiManager. Expected minimum sizes are computed with PaneSizes::fromClientSize from the client
 * size the frame has at that moment, and mostly serve as lower bounds.
 */
#include "GuiTest.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/PaneSizes.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/views/ToolLogger.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include <wx/aui/auibook.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/statusbr.h>

#include <map>
#include <regex>
#include <set>
#include <vector>

namespace
{
using Titles = std::vector<std::string>;

// Tab order counts, since pageTitles is compared with the whole vector. Granular mode keeps all
// its pages in one notebook, while steady-loop mode splits them over two and has no Display
// Options page.
const Titles kGranularPages = {"Sources Engine", "Sources Exhaust", "Start/Stop",      "Load Engine",
                               "Load Exhaust",   "Display Options", "Log"};
const Titles kSteadyRightPages = {"Start/Stop", "Load Engine", "Load Exhaust", "Log"};
const Titles kSteadySettingsPages = {"Sources Engine", "Sources Exhaust"};

// The arrangement's minimum sizes hold at least; the panes take more where
// the pages they show at start need it.
void expectAtLeast(const wxSize& actual, const wxSize& arrangement)
{
    EXPECT_GE(actual.x, arrangement.x);
    EXPECT_GE(actual.y, arrangement.y);
}

// Cuts the minimum sizes out of a saved perspective: "minw=200;minh=100;" disappears, while the
// dock, position and other size fields stay. The optional minus sign covers -1, which wxAUI stores
// for a size that is not set.
std::string withoutMinimumSizes(const wxString& perspective)
{
    return std::regex_replace(perspective.utf8_string(), std::regex("minw=-?[0-9]+;minh=-?[0-9]+;"), "");
}

Titles pageTitles(wxAuiNotebook* notebook)
{
    Titles titles;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        titles.push_back(notebook->GetPageText(i).utf8_string());
    return titles;
}

class FrameLayoutTest : public GuiTest
{
protected:
    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    // Gives a reference to the manager's own record, so a change through it sticks, but the
    // windows follow only after the manager's Update(). An unknown name yields a record whose
    // IsOk() is false.
    wxAuiPaneInfo& pane(const char* name) { return frame->getAuiManager().GetPane(name); }

    // The search goes through all descendants, so a page is found whichever notebook holds it and
    // even while hidden. An unknown name gives null.
    wxWindow* window(const char* name) { return frame->FindWindow(name); }

    // The pages every notebook holds, each holding its window as a child and
    // none held twice.
    void expectPagesHeldOnce()
    {
        // One set spans the three notebooks, so a page that was added to one without being removed
        // from another fails at the insert.
        std::set<wxWindow*> seen;
        for (wxAuiNotebook* notebook :
             {frame->getGranularNotebook(), frame->getSteadyRightNotebook(), frame->getSteadySettingsNotebook()})
        {
            for (size_t i = 0; i < notebook->GetPageCount(); ++i)
            {
                wxWindow* page = notebook->GetPage(i);
                EXPECT_TRUE(seen.insert(page).second) << "a page is held twice: " << page->GetName();
                EXPECT_EQ(page->GetParent(), notebook) << page->GetName();
            }
        }
    }

    // The page windows behind the titles are the ones the frame made at start.
    void expectPageWindows(wxAuiNotebook* notebook, const std::map<std::string, wxWindow*>& windows)
    {
        // An empty notebook passes this loop, so a caller has to check the titles as well.
        for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        {
            const std::string title = notebook->GetPageText(i).utf8_string();
            auto expected = windows.find(title);
            // Stops before end() is dereferenced. An ASSERT leaves only this helper, so the
            // calling test goes on.
            ASSERT_NE(expected, windows.end()) << title;
            EXPECT_EQ(notebook->GetPage(i), expected->second) << title;
        }
    }

    TessaroFrame* frame = nullptr;
};
}

TEST_F(FrameLayoutTest, FreshStartShowsTheSteadyLoopArrangement)
{
    frame = openMainFrame();
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Steady Loop Mode");
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Ready");
    EXPECT_EQ(frame->getMode(), 2);
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(CommandId::ModeSteadyLoop));
    EXPECT_FALSE(frame->GetMenuBar()->IsChecked(CommandId::ModeGranular));

    EXPECT_EQ(pageTitles(frame->getSteadyRightNotebook()), kSteadyRightPages);
    EXPECT_EQ(pageTitles(frame->getSteadySettingsNotebook()), kSteadySettingsPages);
    // The granular notebook exists from the start but stays empty, because a shared page can have
    // only one parent at a time.
    EXPECT_EQ(pageTitles(frame->getGranularNotebook()), Titles());
    EXPECT_EQ(frame->getSteadySettingsNotebook()->GetPage(0), window("settings_loop"));
    expectPagesHeldOnce();

    const struct
    {
        const char* pane;
        bool shown;
    } panes[] = {
        {"toolbar", true},
        {"Simulation", true},
        {"central_panel", true},
        {"notebook_right_steady", true},
        {"notebook_settings_steady", true},
        {"notebook_right_granular", false},
        {"bottom_panel_wave", false},
        {"bottom_panel_frequency", false},
    };
    for (const auto& p : panes)
    {
        // An ASSERT, because the record for an unknown name has no window and the checks below
        // would dereference null.
        ASSERT_TRUE(pane(p.pane).IsOk()) << p.pane;
        EXPECT_EQ(pane(p.pane).IsShown(), p.shown) << p.pane;
        // The record's shown flag and the window's own visibility are separate states, and both
        // have to agree.
        EXPECT_EQ(pane(p.pane).window->IsShown(), p.shown) << p.pane;
    }
    // The steady-loop arrangement with the minimum sizes of this client size.
    const wxSize client = frame->GetClientSize();
    // Computed from the size the frame really got, so the expectations hold on whatever screen the
    // test runs.
    const PaneSizes sizes = PaneSizes::fromClientSize(client.x, client.y);
    wxAuiPaneInfo& right = pane("notebook_right_steady");
    EXPECT_EQ(right.dock_direction, wxAUI_DOCK_RIGHT);
    // Higher layers lie further from the centre. Layer 2 therefore gives this notebook the full
    // height, and the bottom row in layer 1 ends at its left edge.
    EXPECT_EQ(right.dock_layer, 2);
    EXPECT_EQ(right.dock_pos, 0);
    expectAtLeast(right.min_size, wxSize(sizes.c, client.y));
    EXPECT_EQ(right.min_size.y, client.y);
    wxAuiPaneInfo& settings = pane("notebook_settings_steady");
    EXPECT_EQ(settings.dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(settings.dock_layer, 1);
    EXPECT_EQ(settings.dock_pos, 0);
    expectAtLeast(settings.min_size, wxSize(sizes.a, sizes.d));
    wxAuiPaneInfo& simulation = pane("Simulation");
    EXPECT_EQ(simulation.dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_EQ(simulation.dock_layer, 1);
    // Position 1 follows the settings notebook's position 0, so the play panel sits to its right
    // in the same bottom row.
    EXPECT_EQ(simulation.dock_pos, 1);
    expectAtLeast(simulation.min_size, wxSize(sizes.b, sizes.d));
    EXPECT_EQ(simulation.min_size.y, settings.min_size.y) << "one row below the views";
    EXPECT_EQ(simulation.caption, "Simulation");
    EXPECT_FALSE(simulation.HasCloseButton());
    EXPECT_EQ(simulation.window, window("play_panel"));
    wxAuiPaneInfo& central = pane("central_panel");
    EXPECT_EQ(central.dock_direction, wxAUI_DOCK_CENTER);
    EXPECT_EQ(central.dock_layer, 0);
    EXPECT_FALSE(central.HasCloseButton());
    EXPECT_TRUE(central.HasGripperTop());
    EXPECT_EQ(central.window, window("Main view panel"));
    EXPECT_EQ(pane("bottom_panel_wave").window, window("grainWavePanel"));
    EXPECT_EQ(pane("bottom_panel_wave").caption, "Grain: Time-Amplitude");
    EXPECT_EQ(pane("bottom_panel_frequency").window, window("grainFrequencyPanel"));
    EXPECT_EQ(pane("bottom_panel_frequency").caption, "Grain: Frequency-Magnitude");
    // Only the pages of this mode are on screen; the others wait hidden.
    EXPECT_FALSE(window("settings_granular")->IsShown());
    // The window exists although no notebook shows it in this mode, so a later switch to granular
    // can add it as a page.
    EXPECT_FALSE(window("display_options_panel")->IsShown());
}

TEST_F(FrameLayoutTest, EveryPanelHasItsWindowName)
{
    frame = openMainFrame();
    // Other tests look windows up by these names, so a renamed panel would hand them null; here
    // the message tells which name is gone.
    for (const char* name : {"play_panel", "settings_granular", "settings_loop", "display_options_panel",
                             "start_stop_panel", "settings_panel_exhaust", "scrolled_load_panel",
                             "scrolled_load_exhaust_panel", "load_panel", "load_panel_exhaust", "log_panel",
                             "status_line", "Main view panel", "grainWavePanel", "grainFrequencyPanel"})
        EXPECT_NE(window(name), nullptr) << name;
    EXPECT_EQ(window("log_panel"), frame->getLogView());

    // The load panels sit in the frame's own scrolled pages.
    const struct
    {
        const char* scroll;
        const char* panel;
    } loads[] = {{"scrolled_load_panel", "load_panel"}, {"scrolled_load_exhaust_panel", "load_panel_exhaust"}};
    for (const auto& load : loads)
    {
        auto* scroll = dynamic_cast<wxScrolledWindow*>(window(load.scroll));
        // The cast gives null both for an unknown name and for a window of another type, so this
        // one check covers both before the scroll calls.
        ASSERT_NE(scroll, nullptr) << load.scroll;
        EXPECT_EQ(window(load.panel)->GetParent(), scroll) << load.panel;
        int stepX = 0, stepY = 0;
        scroll->GetScrollPixelsPerUnit(&stepX, &stepY);
        EXPECT_EQ(wxSize(stepX, stepY), wxSize(50, 15)) << load.scroll;
        // The page scrolls over the panel, no further.
        EXPECT_EQ(scroll->GetVirtualSize(), window(load.panel)->GetSize()) << load.scroll;
    }
}

TEST_F(FrameLayoutTest, TheModeCommandsSwitchArrangementsMovingTheSamePageWindows)
{
    frame = openMainFrame();
    // Recorded before any mode change, so the later comparisons prove that the windows are moved
    // and not made anew.
    const std::map<std::string, wxWindow*> granularWindows = {
        {"Sources Engine", window("settings_granular")},
        {"Sources Exhaust", window("settings_panel_exhaust")},
        {"Start/Stop", window("start_stop_panel")},
        {"Load Engine", window("scrolled_load_panel")},
        {"Load Exhaust", window("scrolled_load_exhaust_panel")},
        {"Display Options", window("display_options_panel")},
        {"Log", frame->getLogView()},
    };
    // Only the engine source page has a different window in steady-loop mode. The copied Display
    // Options entry does no harm, since expectPageWindows looks up only titles that a notebook
    // holds.
    std::map<std::string, wxWindow*> steadyWindows = granularWindows;
    steadyWindows["Sources Engine"] = window("settings_loop");

    // The frame starts in mode 2, so the steps run 1, 2, 2, 1, 1: each mode is switched to once
    // from the other and also chosen while it is already shown.
    const struct
    {
        int command;
        int mode;
        const char* status;
    } steps[] = {
        {CommandId::ModeGranular, 1, "Granular Mode"},
        {CommandId::ModeSteadyLoop, 2, "Steady Loop Mode"},
        // The mode already shown, chosen again.
        {CommandId::ModeSteadyLoop, 2, "Steady Loop Mode"},
        {CommandId::ModeGranular, 1, "Granular Mode"},
        {CommandId::ModeGranular, 1, "Granular Mode"},
    };
    int stepNumber = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE("step " + std::to_string(++stepNumber) + ": command " + std::to_string(step.command));
        // Blanked so that the "Ready" expected below must come from this step's command and not
        // from an earlier one.
        frame->SetStatusText("", 1);
        sendCommand(step.command);
        const bool granular = step.mode == 1;
        EXPECT_EQ(frame->getMode(), step.mode);
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), step.status);
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Ready");
        EXPECT_EQ(frame->getMixer()->getMode(), step.mode);
        // The mixer's mode number alone would not show that the generator was exchanged, so its
        // type is checked too.
        if (granular)
            EXPECT_NE(dynamic_cast<GranularSynthesisSoundGenerator*>(frame->getMixer()->getMainGenerator()), nullptr);
        else
            EXPECT_NE(dynamic_cast<SteadyLoopSoundGenerator*>(frame->getMixer()->getMainGenerator()), nullptr);

        // The notebooks of the other mode must be emptied completely, which the empty title list
        // proves.
        EXPECT_EQ(pageTitles(frame->getGranularNotebook()), granular ? kGranularPages : Titles());
        EXPECT_EQ(pageTitles(frame->getSteadyRightNotebook()), granular ? Titles() : kSteadyRightPages);
        EXPECT_EQ(pageTitles(frame->getSteadySettingsNotebook()), granular ? Titles() : kSteadySettingsPages);
        expectPageWindows(frame->getGranularNotebook(), granularWindows);
        expectPageWindows(frame->getSteadyRightNotebook(), steadyWindows);
        expectPageWindows(frame->getSteadySettingsNotebook(), steadyWindows);
        expectPagesHeldOnce();

        EXPECT_EQ(pane("notebook_right_granular").IsShown(), granular);
        EXPECT_EQ(pane("notebook_right_steady").IsShown(), !granular);
        EXPECT_EQ(pane("notebook_settings_steady").IsShown(), !granular);
        EXPECT_EQ(pane("bottom_panel_wave").IsShown(), granular);
        EXPECT_EQ(pane("bottom_panel_frequency").IsShown(), granular);
        EXPECT_EQ(pane("Simulation").dock_direction, granular ? wxAUI_DOCK_RIGHT : wxAUI_DOCK_BOTTOM);
        EXPECT_EQ(pane("Simulation").caption, "Simulation");
        // The source page the mode does not show waits hidden.
        EXPECT_FALSE(window(granular ? "settings_loop" : "settings_granular")->IsShownOnScreen());
    }
    // Closing destroys every page window once (the sanitizer run catches a second time).
    closeMainFrame();
}

TEST_F(FrameLayoutTest, MinimumPaneSizesFollowTheClientSizeInEachMode)
{
    frame = openMainFrame();
    // Steady loop comes first because the frame starts in it; only the second pass needs a mode
    // command.
    for (int mode : {2, 1})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        if (mode == 1)
            sendCommand(CommandId::ModeGranular);
        frame->SetSize(wxSize(1000, 700));
        // A resize may take effect only after further events, and reading the client size too
        // early would give expectations for the old size.
        EXPECT_TRUE(waitUntil([&] { return frame->GetSize() == wxSize(1000, 700); }));
        runUntilIdle();
        const wxSize client = frame->GetClientSize();
        const PaneSizes sizes = PaneSizes::fromClientSize(client.x, client.y);
        if (mode == 2)
        {
            expectAtLeast(pane("notebook_settings_steady").min_size, wxSize(sizes.a, sizes.d));
            expectAtLeast(pane("notebook_right_steady").min_size, wxSize(sizes.c, client.y));
            expectAtLeast(pane("Simulation").min_size, wxSize(sizes.b, sizes.d));
        }
        else
        {
            // One column: the notebook over the play panel, as tall as the client area.
            const wxSize notebook = pane("notebook_right_granular").min_size;
            const wxSize simulation = pane("Simulation").min_size;
            EXPECT_GE(notebook.x, sizes.c);
            EXPECT_EQ(simulation.x, notebook.x);
            // The heights are exact here: with a client height of 640, a notebook minimum of 400
            // leaves exactly 240 for the play panel.
            EXPECT_EQ(notebook.y + simulation.y, client.y);
        }
        // Laid out with them: the right-hand notebook is at least c wide.
        wxWindow* right = pane(mode == 1 ? "notebook_right_granular" : "notebook_right_steady").window;
        EXPECT_GE(right->GetSize().x, sizes.c);
        // Leaves the frame at another size, so that the resize to 1000 by 700 in the next pass is
        // a real change and lays out the granular panes anew.
        frame->SetSize(wxSize(1200, 900));
        EXPECT_TRUE(waitUntil([&] { return frame->GetSize() == wxSize(1200, 900); }));
    }
}

TEST_F(FrameLayoutTest, RestoreWindowsBringsBackTheModesArrangement)
{
    frame = openMainFrame();
    // Each mode gets three disturbances on three different panes: one hidden, one floated and one
    // docked elsewhere.
    const struct
    {
        int modeCommand;
        const char* hidden;
        const char* floated;
        const char* moved;
    } cases[] = {
        {CommandId::ModeSteadyLoop, "Simulation", "notebook_right_steady", "notebook_settings_steady"},
        {CommandId::ModeGranular, "bottom_panel_wave", "notebook_right_granular", "Simulation"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("mode command ") + std::to_string(c.modeCommand));
        sendCommand(c.modeCommand);
        wxAuiManager& manager = frame->getAuiManager();
        // Taken right after the mode command, before anything is disturbed, as the state that the
        // restore has to reproduce.
        const wxString arrangement = manager.SavePerspective();

        pane(c.hidden).Hide();
        pane(c.floated).Float().FloatingPosition(wxPoint(200, 200)).FloatingSize(wxSize(300, 300));
        // Neither arrangement docks its pane on the left, so finding it there after the restore
        // would mean that it was not put back.
        pane(c.moved).Left().Layer(0).Position(3);
        // The setters above change only the pane records; Update() applies them to the windows.
        manager.Update();
        runUntilIdle();
        // These three checks make sure that the disturbance took hold; otherwise a restore that
        // does nothing would pass.
        ASSERT_FALSE(pane(c.hidden).IsShown());
        ASSERT_TRUE(pane(c.floated).IsFloating());
        ASSERT_NE(manager.SavePerspective(), arrangement);

        sendCommand(CommandId::RestoreWindows);
        EXPECT_TRUE(pane(c.hidden).IsShown());
        EXPECT_TRUE(pane(c.hidden).window->IsShown());
        EXPECT_TRUE(pane(c.floated).IsDocked());
        // The floated pane is the right-hand notebook of its mode in both cases, so one direction
        // fits both.
        EXPECT_EQ(pane(c.floated).dock_direction, wxAUI_DOCK_RIGHT);
        // While floating, the window belongs to a floating frame of its own, so docking has to
        // hand it back to the main frame.
        EXPECT_EQ(pane(c.floated).window->GetParent(), frame);
        EXPECT_NE(pane(c.moved).dock_direction, wxAUI_DOCK_LEFT);
        EXPECT_EQ(pane("Simulation").caption, "Simulation");
        // The same arrangement; the minimum sizes follow what the pages need at
        // the widths they had just before (their rows wrap), so they are left out.
        EXPECT_EQ(withoutMinimumSizes(manager.SavePerspective()), withoutMinimumSizes(arrangement));
    }
}
