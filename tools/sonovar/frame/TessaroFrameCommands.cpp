#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/panels/PreferenceDialog.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/ToolLogger.h"
#include "sonovar/views/WavePanel.h"

#include <wx/msgdlg.h>

// The frame's commands on its layout, log, preferences and help.

namespace
{
const char* const kHelpText =
    "RMB: Harmonics menu\n"
    "MMB: Add base frequency\n"
    "LMB: Select a point / Show a grain\n"
    "del: Delete selected point\n"
    "LMB+del: Disable/Enable the selected grain for the extraction\n"
    "arrows: Move selected point\n"
    "SHIFT + LMB: Drag selected point\n"
    "SHIFT + arrows: Move selected point faster\n"
    "Alt + MMB: Pan\n"
    "Alt + RMB: Zoom\n"
    "Scroll mouse: Zoom Time on X-axis";
}

// Panes the user closed, moved or floated go back where the mode's
// arrangement puts them.
void TessaroFrame::onRestoreWindows(wxCommandEvent&)
{
    loadPerspective(m_mode == 1 ? m_granularPerspective : m_steadyLoopPerspective, m_mode);
    m_centralPanel->m_spectrumView->Refresh();
    Refresh();
}

void TessaroFrame::onClearLog(wxCommandEvent&)
{
    m_logView->Clear();
}

void TessaroFrame::onPreferences(wxCommandEvent&)
{
    m_preferences->Show();
    m_preferences->Raise();
}

void TessaroFrame::onHelp(wxCommandEvent&)
{
    m_prompts.showMessage(kHelpText, "Help", wxOK | wxICON_INFORMATION, nullptr);
}

// Zoom and pan of the views back to the start: the whole ramp, no frequency zoom.
void TessaroFrame::onResetOriginalView(wxCommandEvent&)
{
    if (m_mode != 1)
        return;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    if (spectrumView->m_drawState != FrequencyPanel::DRAW_LOOP_CHART)
        spectrumView->resetView();
    m_centralPanel->m_waveView->m_fullRedraw = true;
    m_centralPanel->m_waveView->Refresh();
    spectrumView->Refresh();
}
