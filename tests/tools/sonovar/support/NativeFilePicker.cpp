/*
 * Reads and drives the GTK widgets behind a wxWidgets file picker. Reading walks the button's
 * widget tree and joins its visible labels. Choosing finds the dialog, its chooser and its accept
 * button first, then goes through the dialog step by step, waiting after each step until GTK shows
 * the effect, because the chooser works asynchronously. A missing widget or a wait that fails ends
 * the attempt with false.
 */
#include "NativeFilePicker.h"

#include "EventLoopWaits.h"

#include <wx/filepicker.h>

#include <gtk/gtk.h>

namespace
{
// The dialog of the native button: the picker makes it with the button.
struct PickerDialogAccess : wxFileButton
{
    // The member pointer is formed through the derived class, which may name the protected
    // m_dialog, yet its type belongs to the base, so it applies to a plain wxFileButton.
    static wxDialog* dialogOf(wxFileButton* button) { return button->*(&PickerDialogAccess::m_dialog); }
};

void collectShownLabels(GtkWidget* widget, gpointer texts)
{
    // A hidden widget cuts off its whole subtree, so labels inside it are left out.
    if (!gtk_widget_get_visible(widget))
        return;
    if (GTK_IS_LABEL(widget))
    {
        std::string& text = *static_cast<std::string*>(texts);
        if (!text.empty())
            text += " ";
        text += gtk_label_get_text(GTK_LABEL(widget));
    }
    else if (GTK_IS_CONTAINER(widget))
    {
        // Unlike gtk_container_get_children, forall also visits internal children, which composite
        // widgets do not list.
        gtk_container_forall(GTK_CONTAINER(widget), collectShownLabels, texts);
    }
}

// The first widget of type under widget, widget itself included.
GtkWidget* findWidgetOfType(GtkWidget* widget, GType type)
{
    if (G_TYPE_CHECK_INSTANCE_TYPE(widget, type))
        return widget;
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    // The search is depth-first; the list is a fresh copy whose nodes are freed here, while the
    // widgets stay owned by their container.
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    GtkWidget* found = nullptr;
    for (GList* child = children; child != nullptr && found == nullptr; child = child->next)
        found = findWidgetOfType(static_cast<GtkWidget*>(child->data), type);
    g_list_free(children);
    return found;
}

std::string heldFile(GtkFileChooser* chooser)
{
    gchar* name = gtk_file_chooser_get_filename(chooser);
    // GTK returns null when nothing is chosen; a std::string cannot be built from that, so it
    // becomes empty.
    const std::string held = name != nullptr ? name : "";
    g_free(name);
    return held;
}

std::string heldFolder(GtkFileChooser* chooser)
{
    gchar* name = gtk_file_chooser_get_current_folder(chooser);
    const std::string held = name != nullptr ? name : "";
    g_free(name);
    return held;
}
}

std::string shownPickerText(wxFilePickerCtrl* picker)
{
    std::string text;
    collectShownLabels(picker->GetPickerCtrl()->GetHandle(), &text);
    return text;
}

bool chooseInPickerDialog(wxFilePickerCtrl* picker, const std::string& path)
{
    wxFileButton* button = dynamic_cast<wxFileButton*>(picker->GetPickerCtrl());
    if (button == nullptr)
        return false;
    wxDialog* dialog = PickerDialogAccess::dialogOf(button);
    GtkWidget* opener = findWidgetOfType(button->GetHandle(), GTK_TYPE_BUTTON);
    if (dialog == nullptr || opener == nullptr)
        return false;
    GtkWidget* dialogWidget = dialog->GetHandle();
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialogWidget);
    GtkWidget* chooserWidget = findWidgetOfType(dialogWidget, GTK_TYPE_FILE_CHOOSER_WIDGET);
    GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(dialogWidget), GTK_RESPONSE_ACCEPT);
    if (chooserWidget == nullptr || accept == nullptr)
        return false;

    // Recent files would be written under a data folder that the tests remove.
    g_object_set(gtk_settings_get_default(), "gtk-recent-files-enabled", FALSE, nullptr);
    gtk_button_clicked(GTK_BUTTON(opener));
    if (!waitUntil([&] { return gtk_widget_get_mapped(dialogWidget) != 0; }))
        return false;
    // The dialog browses another folder; the path is typed into its location
    // bar and "Open" is pressed. The file's folder is not loaded when the
    // answer arrives.
    gtk_file_chooser_set_current_folder(chooser, "/");
    if (!waitUntil([&] { return heldFolder(chooser) == "/"; }))
        return false;
    // This signal opens the location bar with the given text already in it.
    g_signal_emit_by_name(chooserWidget, "location-popup", path.c_str());
    if (!waitUntil([&] { return heldFile(chooser) == path; }))
        return false;
    gtk_button_clicked(GTK_BUTTON(accept));
    const bool answered = waitUntil([&] { return !gtk_widget_get_visible(dialogWidget); });
    // Lets events still queued by the answer run before the caller looks at the picker.
    runUntilIdle();
    return answered;
}
