#include "sonovar/views/BottomPanel.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/GrainStatus.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/aui/framemanager.h>

namespace
{
// The panes' size when the layout first places them.
const wxSize kPaneBestSize(400, 200);
const wxSize kPaneMinSize(100, 80);

// Sets a pane's caption; true when it changed.
bool setCaption(wxAuiManager& manager, wxWindow* window, const wxString& caption)
{
    wxAuiPaneInfo& pane = manager.GetPane(window);
    if (!pane.IsOk() || pane.caption == caption)
        return false;
    pane.Caption(caption);
    return true;
}
}

BottomPanel::BottomPanel(GranularSynthesisSettings* accSettings, GranularSynthesisSettings* decSettings,
                         wxAuiManager* auiManager)
    : m_accSettings(accSettings), m_decSettings(decSettings), m_auiManager(auiManager)
{
    if (m_auiManager != nullptr)
        m_frame = dynamic_cast<TessaroFrame*>(m_auiManager->GetManagedWindow());
}

void BottomPanel::createPanes()
{
    wxWindow* parent = m_auiManager != nullptr ? m_auiManager->GetManagedWindow() : nullptr;
    if (parent == nullptr)
        return;
    if (m_grainWaveView == nullptr)
    {
        m_grainWaveView = new WavePanel(parent, m_accSettings, m_decSettings);
        m_grainWaveView->SetName("grainWavePanel");
        m_grainWaveView->m_showCursor = false;
        m_grainWaveView->m_isGrainView = true;
        m_auiManager->AddPane(m_grainWaveView, wxAuiPaneInfo()
                                                   .Name("bottom_panel_wave")
                                                   .Bottom()
                                                   .Caption("Grain: Time-Amplitude")
                                                   .BestSize(kPaneBestSize)
                                                   .MinSize(kPaneMinSize));
    }
    if (m_grainSpectrumView == nullptr)
    {
        m_grainSpectrumView = new FrequencyPanel(parent, m_accSettings, m_decSettings);
        m_grainSpectrumView->SetName("grainFrequencyPanel");
        m_grainSpectrumView->m_drawState = FrequencyPanel::DRAW_GRAIN_PLOT;
        m_auiManager->AddPane(m_grainSpectrumView, wxAuiPaneInfo()
                                                       .Name("bottom_panel_frequency")
                                                       .Bottom()
                                                       .Caption("Grain: Frequency-Magnitude")
                                                       .BestSize(kPaneBestSize)
                                                       .MinSize(kPaneMinSize));
    }
}

void BottomPanel::clearGrainViews()
{
    if (m_grainWaveView != nullptr)
        m_grainWaveView->clearSamples();
    if (m_grainSpectrumView != nullptr)
    {
        FrequencyPanel& plot = *m_grainSpectrumView;
        plot.m_grainMagnitudes.clear();
        plot.m_drawState = FrequencyPanel::DRAW_NONE;
        ViewTransform::shared().reset();
        plot.m_zoomLastDx = 0;
        plot.m_zoomLastDy = 0;
        plot.m_panBaseX = 0;
        plot.m_panBaseY = 0;
        plot.m_positionMarker = 0;
        plot.m_points->changed = false;
    }
}

void BottomPanel::showGrain(int rampType, int index)
{
    const GranularSynthesisSettings* ramp = rampType == 0 ? m_accSettings : rampType == 1 ? m_decSettings : nullptr;
    if (ramp == nullptr)
        return;
    if (index < 0 || index >= static_cast<int>(ramp->grains.size()))
        return;
    if (m_frame != nullptr)
        m_frame->SetStatusText(wxString::FromUTF8(grainStatusText(index, ramp->grains[index])), 0);

    // The layout is redone only when a caption changed: this runs at every
    // redraw of the spectrum view's layers.
    bool captionsChanged = false;
    if (m_grainWaveView != nullptr && m_auiManager != nullptr)
    {
        captionsChanged |=
            setCaption(*m_auiManager, m_grainWaveView, wxString::Format("Grain %d: Time - Amplitude", index));
        m_grainWaveView->updateGrainWaveFromLoader(index);
    }
    if (m_grainSpectrumView != nullptr && m_auiManager != nullptr)
    {
        captionsChanged |= setCaption(*m_auiManager, m_grainSpectrumView,
                                      wxString::Format("Grain %d: Frequency-Magnitude", index));
        m_grainSpectrumView->updateGrainFrequencyFromLoader(index);
    }
    if (captionsChanged)
        updateLayoutLater();
}

// This runs while the spectrum view paints, and a paint can come in the middle of
// the layout manager's own update: a pane resized there is repainted at once
// (the tool bar's size handler forces it). An update started inside that one would
// replace the sizers it is still placing. The captions are applied once the event
// being handled is done; by a manager that still manages the window (not shut down
// meanwhile).
void BottomPanel::updateLayoutLater()
{
    wxWindow* window = m_auiManager->GetManagedWindow();
    if (window == nullptr)
        return;
    wxAuiManager* manager = m_auiManager;
    window->CallAfter([window, manager] {
        if (wxAuiManager::GetManager(window) == manager)
            manager->Update();
    });
}
