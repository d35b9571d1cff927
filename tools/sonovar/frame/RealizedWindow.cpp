/*
 * Realises the GTK widget of a window that is not shown yet; does nothing under other toolkits.
 */
#include "sonovar/frame/RealizedWindow.h"

#include <wx/toplevel.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

void realizeBeforeShow(wxTopLevelWindow& window)
{
#ifdef __WXGTK__
    if (window.GetHandle() != nullptr && !window.IsShown())
        gtk_widget_realize(window.GetHandle());
#else
    (void)window;
#endif
}
