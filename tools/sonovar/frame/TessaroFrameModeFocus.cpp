#include "sonovar/frame/TessaroFrame.h"

#include <wx/aui/auibook.h>

// The keyboard after a mode switch.

// Not on a control of the page: each of them edits by some key (a button or a
// check box by Return, a radio button or a slider by the arrows, a picker
// opens its dialog). On the page's tab, Space reaches the frame's keys, the
// arrows only change pages and Return does nothing.
void TessaroFrame::focusShownPage()
{
    wxAuiNotebook* notebook = m_mode == 1 ? m_granularNotebook : m_steadySettingsNotebook;
    wxWindow* page = notebook != nullptr ? notebook->GetCurrentPage() : nullptr;
    wxAuiTabCtrl* tabs = nullptr;
    int index = 0;
    if (page != nullptr && notebook->FindTab(page, &tabs, &index) && tabs->IsShownOnScreen())
        tabs->SetFocus();
}
