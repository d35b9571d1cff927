#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/panels/PreferenceDialog.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/ToolLogger.h"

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
    // The central spectrum view repaints here once it exists.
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
