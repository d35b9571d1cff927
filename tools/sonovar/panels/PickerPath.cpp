#include "sonovar/panels/PickerPath.h"

#include <wx/filepicker.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace
{
#ifdef __WXGTK__
GtkFileChooser* nativeChooserOf(wxFilePickerCtrl* picker)
{
    wxControl* button = picker->GetPickerCtrl();
    GtkWidget* widget = button != nullptr ? button->GetHandle() : nullptr;
    return widget != nullptr && GTK_IS_FILE_CHOOSER_BUTTON(widget) ? GTK_FILE_CHOOSER(widget) : nullptr;
}

// Between answers the button keeps the file it shows itself; setting it there
// (not on its dialog) shows it at once.
void showPickerPathOnButton(wxFilePickerCtrl* picker)
{
    GtkFileChooser* chooser = nativeChooserOf(picker);
    if (chooser == nullptr)
        return;
    const wxString path = picker->GetPath();
    if (path.empty())
        gtk_file_chooser_unselect_all(chooser);
    else
        gtk_file_chooser_set_filename(chooser, path.utf8_str());
}

// "file-set" ends the button's handling of an accepted dialog, after the
// picker's own handlers.
void onPickerFileSet(GtkFileChooserButton*, gpointer picker)
{
    showPickerPathOnButton(static_cast<wxFilePickerCtrl*>(picker));
}
#endif
}

void followPickerPath(wxFilePickerCtrl* picker)
{
#ifdef __WXGTK__
    GtkFileChooser* chooser = nativeChooserOf(picker);
    if (chooser != nullptr)
        g_signal_connect(chooser, "file-set", G_CALLBACK(onPickerFileSet), picker);
#else
    (void)picker;
#endif
}

void setPickerPath(wxFilePickerCtrl* picker, const wxString& path)
{
    picker->SetPath(path);
#ifdef __WXGTK__
    showPickerPathOnButton(picker);
#endif
}
