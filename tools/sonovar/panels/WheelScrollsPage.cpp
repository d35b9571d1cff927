#include "sonovar/panels/WheelScrollsPage.h"

#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/scrolwin.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/window.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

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

// The page that scrolls instead of the control, or null when the control takes
// the wheel itself.
wxScrolledWindow* pageTakingWheel(wxWindow* control)
{
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != nullptr && (focus == control || control->IsDescendant(focus)))
        return nullptr;
    return nearestScrolledPage(control);
}

void onWheelOverValueControl(wxMouseEvent& event)
{
    auto* control = dynamic_cast<wxWindow*>(event.GetEventObject());
    wxScrolledWindow* page = control != nullptr ? pageTakingWheel(control) : nullptr;
    if (page == nullptr)
    {
        event.Skip();
        return;
    }
    // Not skipped: the toolkit's own wheel handling of the control does not run.
    page->HandleOnMouseWheel(event);
}

#ifdef __WXGTK__
// Where the page is to scroll, the scale does not handle the notch and passes it
// on to the box around it, as if it were not there.
gboolean onNativeScaleWheel(GtkWidget* scale, GdkEvent*, gpointer slider)
{
    if (pageTakingWheel(static_cast<wxSlider*>(slider)) != nullptr)
        g_signal_stop_emission_by_name(scale, "scroll-event");
    return FALSE;
}

// A slider with min and max labels is a GTK box around its native scale; the
// scale handles a wheel event before the box, where the toolkit sees it.
void guardNativeScale(wxSlider* slider)
{
    GtkWidget* handle = slider->GetHandle();
    GtkWidget* scale = handle != nullptr ? nativeScaleIn(handle) : nullptr;
    if (scale == nullptr || scale == handle)
        return;
    g_signal_handlers_disconnect_by_func(scale, reinterpret_cast<gpointer>(onNativeScaleWheel), slider);
    g_signal_connect(scale, "scroll-event", G_CALLBACK(onNativeScaleWheel), slider);
}
#endif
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
#ifdef __WXGTK__
            if (auto* slider = dynamic_cast<wxSlider*>(child))
                guardNativeScale(slider);
#endif
        }
        letWheelScrollPages(child);
    }
}

#ifdef __WXGTK__
GtkWidget* nativeScaleIn(GtkWidget* widget)
{
    if (GTK_IS_SCALE(widget))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
        found = nativeScaleIn(static_cast<GtkWidget*>(child->data));
    g_list_free(children);
    return found;
}
#endif
