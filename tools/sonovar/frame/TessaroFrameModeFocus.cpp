#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/frame/TypedTextWindow.h"

#include <wx/aui/auibook.h>

// The keyboard after a mode switch.

namespace
{
// The first shown, enabled control under window, in the order of its children,
// that takes the keyboard and types no text. A window with children of its own
// (a sub-panel, a picker) is searched inside: focused itself, it would hand the
// keyboard to its first child, which may be a text field.
wxWindow* firstKeyControl(wxWindow* window)
{
    for (wxWindow* child : window->GetChildren())
    {
        if (child->IsTopLevel() || !child->IsShown() || !child->IsEnabled() || takesTypedText(child))
            continue;
        if (!child->GetChildren().empty())
        {
            if (wxWindow* inner = firstKeyControl(child))
                return inner;
            continue;
        }
        if (child->AcceptsFocus())
            return child;
    }
    return nullptr;
}
}

void TessaroFrame::focusShownPage()
{
    wxAuiNotebook* notebook = m_mode == 1 ? m_granularNotebook : m_steadySettingsNotebook;
    wxWindow* page = notebook != nullptr ? notebook->GetCurrentPage() : nullptr;
    if (page == nullptr)
        return;
    wxWindow* control = firstKeyControl(page);
    (control != nullptr ? control : page)->SetFocus();
}
