#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"
#include "sonovar/panels/PreprocessingPanel.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

// The views and editor panels. Those without their own class yet are empty
// panels under their window names, so the layout, the notebooks and the
// lookups by name already hold them where they belong.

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
    m_bottomPanel.reset(new BottomPanel(m_accSettings.get(), m_decSettings.get(), &m_auiManager));
    m_bottomPanel->createPanes();
    m_centralPanel = new CentralPanel(this, m_accSettings.get(), m_decSettings.get(), m_prompts);
    createPreprocessingPanel();
    m_startStopPanel = createPagePanel(this, "start_stop_panel");

    // Links between the panels.
    if (m_loopPanel != nullptr)
        m_loopPanel->setCentralPanel(m_centralPanel);
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    spectrumView->m_grainViews = m_bottomPanel.get();
    m_preprocessingPanel->setCentralPanel(m_centralPanel);
    spectrumView->m_maxFrequencyText = m_preprocessingPanel->m_maxFrequencyText;
    if (m_granularPanel != nullptr)
    {
        m_granularPanel->setCentralPanel(m_centralPanel);
        // The grain tail and the play window follow the row of the ramp shown.
        for (int rampType : {SettingsPanelGranular::kAcc, SettingsPanelGranular::kDec})
        {
            m_bottomPanel->m_grainWaveView->m_fadeSamplesControls[rampType] =
                m_granularPanel->getFadeSamplesControl(rampType);
            spectrumView->m_windowGrainsControls[rampType] = m_granularPanel->getWindowGrainsControl(rampType);
        }
    }
}

void TessaroFrame::createPreprocessingPanel()
{
    m_preprocessingPanel = new PreprocessingPanel(this, m_accSettings.get(), m_decSettings.get(), m_prompts);
    m_preprocessingPanel->SetName("display_options_panel");
    m_preprocessingPanel->Hide();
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
    m_exhaustPanel = new SettingsExhaustPanel(this, m_exhaustLoops.get(), m_prompts);
    m_exhaustPanel->SetName("settings_panel_exhaust");
    m_exhaustPanel->Hide();
}

void TessaroFrame::createSettingsPanel()
{
    if (m_playPanel == nullptr)
    {
        Logger::instance()->log(
            "Error: TessaroFrame::createSettingsPanel: Cannot set the Settings Panel, Play Panel does not exist.\n");
        return;
    }
    m_granularPanel = new SettingsPanelGranular(this, m_accSettings.get(), m_decSettings.get(), m_prompts);
    m_granularPanel->createControls();
    m_granularPanel->SetName("settings_granular");
    m_granularPanel->Hide();
    // The play panel goes in here once it has its own class.
    m_loopPanel = new SettingsPanelLoop(this, nullptr, m_engineLoops.get(), m_prompts);
    m_loopPanel->SetName("settings_loop");
    m_loopPanel->Hide();
}
