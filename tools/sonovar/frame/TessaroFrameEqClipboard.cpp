#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/panels/LoadSimulationPanel.h"

#include <wx/aui/auibook.h>

// Copy EQ and Paste EQ: the selected page of the mode's notebook decides the load panel.
// An equalizer copied on one load page is pasted only on the same page.

LoadSimulationPanel* TessaroFrame::selectedLoadPanel(bool& exhaust) const
{
    const wxAuiNotebook* notebook = m_mode == 2 ? m_steadyRightNotebook : m_granularNotebook;
    if (notebook == nullptr)
        return nullptr;
    const int selection = notebook->GetSelection();
    if (selection == wxNOT_FOUND)
        return nullptr;
    const wxString name = notebook->GetPage(static_cast<size_t>(selection))->GetName();
    if (name == "scrolled_load_panel")
    {
        exhaust = false;
        return m_engineLoadPanel;
    }
    if (name == "scrolled_load_exhaust_panel")
    {
        exhaust = true;
        return m_exhaustLoadPanel;
    }
    return nullptr;
}

void TessaroFrame::onCopyLoadPoints(wxCommandEvent&)
{
    bool exhaust = false;
    LoadSimulationPanel* panel = selectedLoadPanel(exhaust);
    if (panel == nullptr)
        return;
    m_eqCopySource = exhaust;
    panel->copyEqualizer();
}

void TessaroFrame::onPasteLoadPoints(wxCommandEvent&)
{
    bool exhaust = false;
    LoadSimulationPanel* panel = selectedLoadPanel(exhaust);
    if (panel != nullptr && exhaust == m_eqCopySource)
        panel->pasteEqualizer();
}
