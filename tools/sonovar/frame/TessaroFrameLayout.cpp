#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/PaneSizes.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/PreprocessingPanel.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/panels/StartStopPanel.h"
#include "sonovar/panels/WrappedRows.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/ToolLogger.h"
#include "sonovar/views/WavePanel.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/LoadSimulationSettings.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/aui/auibook.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/settings.h>
#include <wx/slider.h>
#include <wx/utils.h>

#include <algorithm>

namespace
{
constexpr long kNotebookStyle =
    wxAUI_NB_TOP | wxAUI_NB_TAB_SPLIT | wxAUI_NB_TAB_MOVE | wxAUI_NB_SCROLL_BUTTONS | wxBORDER_NONE;
// The views keep at least this width in granular mode, where the spectrum is
// the work.
constexpr int kViewsWidth = 800;
// In steady-loop mode the spectrum view shows the loop chart: its RPM axis
// above the row of gain 1 at 100 pixels, gain 0 on the bottom row. Twice that
// gives the crossfade curves a range as tall as the axis, with their labels.
constexpr int kLoopChartMinHeight = 200;
// A pane's caption, sash and border around its window.
constexpr int kPaneFrame = 8;

// The width of a notebook's tab row with every tab whole.
int tabRowWidth(wxAuiNotebook* notebook)
{
    wxClientDC dc(notebook);
    int width = 0;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
    {
        int extent = 0;
        width += notebook->GetArtProvider()
                     ->GetTabSize(dc, notebook, notebook->GetPageText(i), notebook->GetPageBitmap(i), true,
                                  wxAUI_BUTTON_STATE_HIDDEN, &extent)
                     .x;
    }
    return width + kPaneFrame;
}

// What a page shows without scrolling: its sizer's minimum, and room for the
// scroll bars it keeps shown.
wxSize pageNeed(wxWindow* page)
{
    if (page == nullptr)
        return wxSize(0, 0);
    const wxSize content = page->GetSizer() != nullptr ? page->GetSizer()->GetMinSize() : page->GetBestSize();
    return wxSize(content.x + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page) + kPaneFrame,
                  content.y + wxSystemSettings::GetMetric(wxSYS_HSCROLL_Y, page) + kPaneFrame);
}

wxWindow* firstPage(wxAuiNotebook* notebook)
{
    return notebook->GetPageCount() > 0 ? notebook->GetPage(0) : nullptr;
}

// The sizer that lays a page's controls out: its own, or that of the one panel
// it scrolls over (the Load pages).
wxSizer* contentSizer(wxWindow* page)
{
    if (page->GetSizer() != nullptr)
        return page->GetSizer();
    const wxWindowList& children = page->GetChildren();
    return children.size() == 1 ? children.front()->GetSizer() : nullptr;
}

// The width that shows every page of the notebook without scrolling sideways,
// their rows wrapped as narrow as they go, with a vertical scroll bar: the same
// whichever page is chosen, and however the rows are wrapped now.
int pagesWidthNeed(wxAuiNotebook* notebook)
{
    int width = 0;
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
    {
        wxWindow* page = notebook->GetPage(i);
        wxSizer* sizer = contentSizer(page);
        const int content = sizer != nullptr ? narrowestWidth(sizer) : page->GetBestSize().x;
        width = std::max(width, content + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, page) + kPaneFrame);
    }
    return width;
}

// What the notebook's pages show without scrolling, the largest in each direction.
wxSize pagesNeed(wxAuiNotebook* notebook)
{
    wxSize need(0, 0);
    for (size_t i = 0; i < notebook->GetPageCount(); ++i)
        need.IncTo(pageNeed(notebook->GetPage(i)));
    return need;
}

// What the centre of the dock takes around the loop chart, in height: the
// docks' sashes, the central pane's gripper and borders, and the splitter's
// top view with its sash (about 45 and 37 pixels under GTK).
constexpr int kCentralFrame = 90;
// The border of the play panel's rows, and the slack its pane gets beyond the
// sliders when it is widened for them.
constexpr int kPlayRowBorder = 5;
constexpr int kPlaySlack = 30;

// The height the docked tool bar takes from the top of the client area.
int layoutToolBarHeight(wxAuiManager& manager)
{
    const wxAuiPaneInfo& toolBar = manager.GetPane("toolbar");
    if (!toolBar.IsOk() || !toolBar.IsShown() || toolBar.IsFloating() || toolBar.window == nullptr)
        return 0;
    return toolBar.window->GetBestSize().y;
}

// The width of the play panel's pane that shows its RPM and Load Factor
// sliders whole with their value labels: each slider on a row of its own (the
// rows wrap in a narrow pane) between the rows' borders.
int playSlidersWidth(PlayPanelLight* play)
{
    int width = 0;
    for (wxSlider* slider : {play->rpmSlider, play->loadFactorSlider})
    {
        if (slider != nullptr)
            width = std::max(width, std::max(slider->GetSize().x, slider->GetMinSize().x));
    }
    return width + 2 * kPlayRowBorder + kPaneFrame;
}
}

void TessaroFrame::addViewPanes()
{
    // Captioned from the start, so both saved arrangements carry the caption.
    m_auiManager.AddPane(m_playPanel, wxAuiPaneInfo().Name("Simulation").Caption("Simulation").CloseButton(false));
    m_auiManager.AddPane(m_centralPanel,
                         wxAuiPaneInfo().Name("central_panel").Center().Layer(0).Position(1).CloseButton(false).GripperTop());
}

void TessaroFrame::createNotebooks()
{
    wxAuiNotebook** notebooks[] = {&m_steadySettingsNotebook, &m_steadyRightNotebook, &m_granularNotebook};
    const char* names[] = {"notebook_settings_steady", "notebook_right_steady", "notebook_right_granular"};
    for (int i = 0; i < 3; ++i)
    {
        *notebooks[i] = new wxAuiNotebook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, kNotebookStyle);
        m_auiManager.AddPane(*notebooks[i], wxAuiPaneInfo().Name(names[i]).CloseButton(false));
        m_auiManager.Update();
    }
}

// Both arrangements are recorded from the pane settings alone; nothing is laid
// out in between. The one that comes on screen first is loaded by
// updateModeView at the end of construction.
void TessaroFrame::buildPerspectives()
{
    const wxSize client = GetClientSize();
    const PaneSizes sizes = PaneSizes::fromClientSize(client.x, client.y);

    m_auiManager.GetPane("notebook_right_granular").Hide();
    m_auiManager.GetPane("notebook_right_steady")
        .Show()
        .Right()
        .Layer(2)
        .Position(0)
        .CloseButton(false)
        .MinSize(sizes.c, client.y);
    m_auiManager.GetPane("notebook_settings_steady")
        .Show()
        .Bottom()
        .Layer(1)
        .Position(0)
        .CloseButton(false)
        .MinSize(sizes.a, sizes.d);
    m_auiManager.GetPane("Simulation").Bottom().Layer(1).Position(1).CloseButton(false).MinSize(sizes.b, sizes.d);
    m_auiManager.GetPane("bottom_panel_wave").Hide();
    m_auiManager.GetPane("bottom_panel_frequency").Hide();
    m_steadyLoopPerspective = m_auiManager.SavePerspective();

    m_auiManager.GetPane("notebook_right_steady").Hide();
    m_auiManager.GetPane("notebook_settings_steady").Hide();
    m_auiManager.GetPane("notebook_right_granular")
        .Show()
        .Right()
        .Layer(2)
        .Position(0)
        .CloseButton(false)
        .MinSize(sizes.c, client.y - sizes.d);
    m_auiManager.GetPane("Simulation").Right().Layer(2).Position(1).CloseButton(false).MinSize(sizes.c, sizes.d);
    m_auiManager.GetPane("bottom_panel_wave").Show();
    m_auiManager.GetPane("bottom_panel_frequency").Show();
    m_granularPerspective = m_auiManager.SavePerspective();
}

// Gives the panes of mode the minimum sizes its arrangement sets, for the
// client size now, raised to what the notebooks' pages need where the client
// area has room for it (the rest scrolls); true when one changed. Which tab is
// chosen changes nothing.
bool TessaroFrame::applyPaneSizes(int mode)
{
    const wxSize client = GetClientSize();
    PaneSizes sizes = PaneSizes::fromClientSize(client.x, client.y);
    const wxSize playNeed = pageNeed(m_playPanel);
    if (mode == 1)
    {
        // One column on the right: the notebook with every tab and its pages
        // whole, the play panel below it; the views keep half the width and at
        // least kViewsWidth (the tabs scroll on a narrower screen).
        const int column = std::max({tabRowWidth(m_granularNotebook), pagesWidthNeed(m_granularNotebook),
                                     playNeed.x});
        sizes.c = std::max(sizes.c, std::min(column, client.x - std::max(client.x / 2, kViewsWidth)));
        // The notebook's first page whole where the play panel still has what it needs.
        const int notebookNeed = pageNeed(firstPage(m_granularNotebook)).y + m_granularNotebook->GetTabCtrlHeight();
        sizes.d = std::max(std::min(sizes.d, client.y - notebookNeed), std::min(playNeed.y, client.y / 2));
    }
    else
    {
        // The notebook on the right with every tab and its pages whole; below
        // the views the play panel as wide as its sliders and the source pages
        // beside it, both as tall as they need where the loop chart above keeps
        // its height (the pages scroll on a smaller screen).
        const int right = std::max(tabRowWidth(m_steadyRightNotebook), pagesWidthNeed(m_steadyRightNotebook));
        sizes.c = std::max(sizes.c, std::min(right, client.x / 3));
        const wxSize sourceNeed = pagesNeed(m_steadySettingsNotebook);
        const int tabHeight = m_steadySettingsNotebook->GetTabCtrlHeight();
        const int chartRoom = client.y - layoutToolBarHeight(m_auiManager) - kCentralFrame - kLoopChartMinHeight;
        sizes.d = std::max(sizes.d, std::min(std::max(sourceNeed.y + tabHeight, playNeed.y), chartRoom));
        // A pane widened for the sliders also keeps room for a vertical scroll
        // bar (its rows wrap taller as it narrows) and some slack: at a width
        // where the rows only just fit, GTK keeps redrawing the idle panel.
        const int sliders = playSlidersWidth(m_playPanel);
        if (sizes.b < sliders)
            sizes.b = std::min(sliders + kPlaySlack + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, m_playPanel),
                               std::max(sizes.b, client.x / 3));
        const int rowWidth = client.x - sizes.c - sizes.b - 2 * kPaneFrame;
        sizes.a = std::max(sizes.a, std::min(sourceNeed.x, rowWidth));
    }
    bool changed = false;
    auto setMinSize = [&](const char* pane, int width, int height) {
        wxAuiPaneInfo& info = m_auiManager.GetPane(pane);
        if (info.min_size != wxSize(width, height))
        {
            info.MinSize(width, height);
            changed = true;
        }
    };
    if (mode == 1)
    {
        setMinSize("notebook_right_granular", sizes.c, client.y - sizes.d);
        setMinSize("Simulation", sizes.c, sizes.d);
    }
    else
    {
        setMinSize("notebook_settings_steady", sizes.a, sizes.d);
        setMinSize("notebook_right_steady", sizes.c, client.y);
        setMinSize("Simulation", sizes.b, sizes.d);
    }
    return changed;
}

// Loads a saved arrangement with the minimum sizes of the client size now: the
// arrangements were recorded at construction, when the window had not yet
// taken its size on screen.
void TessaroFrame::loadPerspective(const wxString& perspective, int mode)
{
    m_auiManager.LoadPerspective(perspective, false);
    applyPaneSizes(mode);
    m_auiManager.Update();
}

void TessaroFrame::onSize(wxSizeEvent& event)
{
    event.Skip();
    // The docking manager has laid the panes out for the new size already;
    // new minimum sizes take effect with one more layout.
    if (applyPaneSizes(m_mode))
        m_auiManager.Update();

    // The views redraw for the new size; the ramp's spectrum is recomputed.
    if (m_centralPanel == nullptr || m_bottomPanel == nullptr)
        return;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    if (m_centralPanel->m_spectrumComputed)
    {
        if (m_mode == 1)
            spectrumView->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
        spectrumView->Refresh();
        m_centralPanel->m_waveView->Refresh();
        m_bottomPanel->m_grainWaveView->Refresh();
        m_bottomPanel->m_grainSpectrumView->m_drawState = FrequencyPanel::DRAW_GRAIN_PLOT;
        m_bottomPanel->m_grainSpectrumView->Refresh();
    }
    if (m_mode == 2)
        spectrumView->Refresh();
}

void TessaroFrame::onMode(wxCommandEvent& event)
{
    m_mode = event.GetId() == CommandId::ModeGranular ? 1 : 2;
    // The play panel's reset below must not change what a save writes.
    const wxString fadeText = m_playPanel->fadeText->GetValue();
    const uint32_t fadeMaxTimeMs = *m_fadeMaxTimeMs;
    // What plays fades out, rendered by the generators of the mode left, before
    // configure replaces them. A mode switch frees nothing the output thread
    // reads, so the panel does not end the voice at once.
    m_playPanel->fadeOutAndReset();
    // The model stays as it is: switching modes loses nothing loaded or edited.
    m_mixer->configure(m_mode, m_accSettings.get(), m_decSettings.get(), m_engineLoops.get(), m_startSound.get(),
                       m_startAlternativeSound.get(), m_stopSound.get(), m_engineLoad.get(), m_exhaustLoad.get(),
                       m_exhaustLoops.get(), m_fadeMaxTimeMs.get());
    m_mixer->setMode(m_mode);
    showModeInViews();
    m_playPanel->takeFrameMode(m_mode);
    m_playPanel->fadeText->ChangeValue(fadeText);
    *m_fadeMaxTimeMs = fadeMaxTimeMs;
    updateModeView(m_mode);
    // A project loaded in the other mode: its page is filled now that it shows.
    if (m_staleModePage == m_mode)
    {
        m_staleModePage = 0;
        showLoadedModePage(m_mode);
    }
    focusShownPage();
}

void TessaroFrame::updateModeView(int mode)
{
    wxBusyCursor busy;
    SetStatusText(mode == 1 ? "Granular Mode" : mode == 2 ? "Steady Loop Mode" : "", 0);
    SetStatusText("Ready", 1);

    const wxString* perspective = nullptr;
    if (mode == 1)
    {
        removeAllPages(m_steadySettingsNotebook);
        m_auiManager.GetPane(m_steadySettingsNotebook).Hide();
        removeAllPages(m_steadyRightNotebook);
        m_auiManager.GetPane(m_steadyRightNotebook).Hide();
        fillGranularNotebook();
        m_auiManager.GetPane(m_granularNotebook).Show();
        perspective = &m_granularPerspective;
    }
    else
    {
        removeAllPages(m_granularNotebook);
        m_auiManager.GetPane(m_granularNotebook).Hide();
        fillSteadyNotebooks();
        m_auiManager.GetPane(m_steadyRightNotebook).Show();
        m_auiManager.GetPane(m_steadySettingsNotebook).Show();
        perspective = &m_steadyLoopPerspective;
    }
    loadPerspective(*perspective, mode);
    m_auiManager.GetPane("Simulation").Caption("Simulation");
}

void TessaroFrame::refreshModeView()
{
    showModeInViews();
    resetPlayPanelKeepingFade();
}

void TessaroFrame::showModeInViews()
{
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    WavePanel* waveView = m_centralPanel->m_waveView;
    if (m_mode == 2)
    {
        spectrumView->m_drawState = FrequencyPanel::DRAW_LOOP_CHART;
        waveView->m_drawWave = false;
        m_bottomPanel->clearGrainViews();
        m_bottomPanel->m_grainWaveView->Refresh();
        m_bottomPanel->m_grainSpectrumView->m_drawState = FrequencyPanel::DRAW_GRAIN_PLOT;
        m_bottomPanel->m_grainSpectrumView->Refresh();
    }
    else if (m_mode == 1)
    {
        waveView->m_drawWave = true;
        spectrumView->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
    }
    spectrumView->resetCursor();
    waveView->resetCursor();
}

// The play panel's reset shows its start fade time, but the fade time a save
// writes is the one the panel shows: a change of mode or of the ramp shown
// changes the view, not the project.
void TessaroFrame::resetPlayPanelKeepingFade()
{
    const wxString fadeText = m_playPanel->fadeText->GetValue();
    const uint32_t fadeMaxTimeMs = *m_fadeMaxTimeMs;
    m_playPanel->reset();
    m_playPanel->fadeText->ChangeValue(fadeText);
    *m_fadeMaxTimeMs = fadeMaxTimeMs;
}

void TessaroFrame::fillGranularNotebook()
{
    insertPage(m_granularNotebook, m_granularPanel, "Sources Engine");
    insertPage(m_granularNotebook, m_exhaustPanel, "Sources Exhaust");
    insertPage(m_granularNotebook, m_startStopPanel, "Start/Stop");
    insertPage(m_granularNotebook, m_engineLoadScroll, "Load Engine");
    insertPage(m_granularNotebook, m_exhaustLoadScroll, "Load Exhaust");
    insertPage(m_granularNotebook, m_preprocessingPanel, "Display Options");
    insertPage(m_granularNotebook, m_logView, "Log");
}

void TessaroFrame::fillSteadyNotebooks()
{
    insertPage(m_steadyRightNotebook, m_startStopPanel, "Start/Stop");
    insertPage(m_steadyRightNotebook, m_engineLoadScroll, "Load Engine");
    insertPage(m_steadyRightNotebook, m_exhaustLoadScroll, "Load Exhaust");
    insertPage(m_steadyRightNotebook, m_logView, "Log");
    insertPage(m_steadySettingsNotebook, m_loopPanel, "Sources Engine");
    insertPage(m_steadySettingsNotebook, m_exhaustPanel, "Sources Exhaust");
}

// A page window lives in one notebook at a time: it leaves whichever notebook
// holds it (the same one when the mode shown is chosen again) before it goes
// in at the end, unselected. A notebook holding a window twice would destroy
// it twice.
void TessaroFrame::insertPage(wxAuiNotebook* notebook, wxWindow* page, const wxString& title)
{
    if (page == nullptr)
        return;
    for (wxAuiNotebook* holder : {m_granularNotebook, m_steadySettingsNotebook, m_steadyRightNotebook})
    {
        const int index = holder->GetPageIndex(page);
        if (index != wxNOT_FOUND)
            holder->RemovePage(index);
    }
    notebook->InsertPage(notebook->GetPageCount(), page, title, false);
}

// Takes every page out without destroying it.
void TessaroFrame::removeAllPages(wxAuiNotebook* notebook)
{
    while (notebook->GetPageCount() > 0)
        notebook->RemovePage(notebook->GetPageCount() - 1);
}
