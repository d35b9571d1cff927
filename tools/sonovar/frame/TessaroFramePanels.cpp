#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

// The views and editor panels. Each later gets its own class; until then it
// is an empty panel under its window name, so the layout, the notebooks and
// the lookups by name already hold it where it belongs.

namespace
{
// A notebook page starts hidden: a page the current mode does not show stays
// a hidden child of the frame instead of lying over the docked panes.
wxPanel* createPagePanel(wxWindow* parent, const wxString& name)
{
    wxPanel* panel = new wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, name);
    panel->Hide();
    return panel;
}
}

void TessaroFrame::createPanels()
{
    createPlayPanel();
    createLoadPanel();
    createLoadExhaustPanel();
    createExhaustSettingsPanel();
    createSettingsPanel();
    createGrainPanes();
    m_centralPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxBORDER_NONE,
                                 "Main view panel");
    m_preprocessingPanel = createPagePanel(this, "display_options_panel");
    m_startStopPanel = createPagePanel(this, "start_stop_panel");
}

void TessaroFrame::createPlayPanel()
{
    m_playPanel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "play_panel");
}

wxScrolledWindow* TessaroFrame::createLoadScroll(const wxString& scrollName, const wxString& panelName,
                                                 wxPanel*& panel)
{
    wxScrolledWindow* scroll = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                    wxHSCROLL | wxVSCROLL, "panel");
    // 50 pixels a horizontal step, 15 a vertical one, over 50 x 150 steps.
    scroll->SetScrollbars(50, 15, 50, 150, 0, 0);
    scroll->SetName(scrollName);
    scroll->Hide();
    panel = new wxPanel(scroll, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, panelName);
    return scroll;
}

void TessaroFrame::createLoadPanel()
{
    m_engineLoadScroll = createLoadScroll("scrolled_load_panel", "load_panel", m_engineLoadPanel);
}

void TessaroFrame::createLoadExhaustPanel()
{
    m_exhaustLoadScroll = createLoadScroll("scrolled_load_exhaust_panel", "load_panel_exhaust", m_exhaustLoadPanel);
}

void TessaroFrame::createExhaustSettingsPanel()
{
    m_exhaustPanel = createPagePanel(this, "settings_panel_exhaust");
}

void TessaroFrame::createSettingsPanel()
{
    if (m_playPanel == nullptr)
    {
        Logger::instance()->log(
            "Error: TessaroFrame::createSettingsPanel: Cannot set the Settings Panel, Play Panel does not exist.\n");
        return;
    }
    m_granularPanel = createPagePanel(this, "settings_granular");
    m_loopPanel = createPagePanel(this, "settings_loop");
}

// The two grain views, docked at the bottom in mode 1.
void TessaroFrame::createGrainPanes()
{
    m_grainWaveView = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "grainWavePanel");
    m_auiManager.AddPane(m_grainWaveView,
                         wxAuiPaneInfo().Name("bottom_panel_wave").Bottom().Caption("Grain: Time-Amplitude"));
    m_grainSpectrumView =
        new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "grainFrequencyPanel");
    m_auiManager.AddPane(m_grainSpectrumView,
                         wxAuiPaneInfo().Name("bottom_panel_frequency").Bottom().Caption("Grain: Frequency-Magnitude"));
}
