#include "sonovar/panels/WheelScrollsPage.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/window.h>

namespace
{
bool takesWheelAsEdit(wxWindow* window)
{
    return dynamic_cast<wxSlider*>(window) != nullptr || dynamic_cast<wxSpinCtrl*>(window) != nullptr ||
           dynamic_cast<wxSpinCtrlDouble*>(window) != nullptr || dynamic_cast<wxChoice*>(window) != nullptr ||
           dynamic_cast<wxComboBox*>(window) != nullptr;
}

wxScrolledWindow* nearestScrolledPage(wxWindow* window)
{
    for (wxWindow* parent = window->GetParent(); parent != nullptr && !parent->IsTopLevel();
         parent = parent->GetParent())
    {
        if (auto* scrolled = dynamic_cast<wxScrolledWindow*>(parent))
            return scrolled;
    }
    return nullptr;
}

void onWheelOverValueControl(wxMouseEvent& event)
{
    auto* control = dynamic_cast<wxWindow*>(event.GetEventObject());
    wxWindow* focus = wxWindow::FindFocus();
    const bool focused = control != nullptr && focus != nullptr && (focus == control || control->IsDescendant(focus));
    wxScrolledWindow* page = control != nullptr ? nearestScrolledPage(control) : nullptr;
    if (focused || page == nullptr)
    {
        event.Skip();
        return;
    }
    // Not skipped: the toolkit's own wheel handling of the control does not run.
    page->HandleOnMouseWheel(event);
}
}

void letWheelScrollPages(wxWindow* root)
{
    for (wxWindow* child : root->GetChildren())
    {
        if (child->IsTopLevel())
            continue;
        if (takesWheelAsEdit(child))
        {
            child->Unbind(wxEVT_MOUSEWHEEL, &onWheelOverValueControl);
            child->Bind(wxEVT_MOUSEWHEEL, &onWheelOverValueControl);
        }
        letWheelScrollPages(child);
    }
}
