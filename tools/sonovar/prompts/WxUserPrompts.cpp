/*
 * Answers each prompt with a modal wxWidgets dialog or popup menu, so every call blocks until the
 * user has finished. Dialogs built here live on the stack and their results are copied out before
 * they go. Dialogs and menus passed in remain the caller's.
 */
#include "sonovar/prompts/WxUserPrompts.h"

#include "sonovar/update/ApplicationUpdateNotificationDialog.h"

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>
#include <wx/window.h>

bool WxUserPrompts::chooseFiles(const FileDialogRequest& request, std::vector<wxString>& paths, int* filterIndex)
{
    // Emptied first so that a cancelled dialog leaves no old paths behind. filterIndex is not
    // written in that case.
    paths.clear();
    wxFileDialog dialog(request.parent, request.message, request.defaultDir, request.defaultFile, request.wildcard,
                        request.style, wxDefaultPosition, wxDefaultSize, request.name);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // With wxFD_MULTIPLE the selection has to be read through GetPaths, as GetPath is for
    // single-file dialogs.
    if ((request.style & wxFD_MULTIPLE) != 0)
    {
        wxArrayString chosen;
        dialog.GetPaths(chosen);
        paths.assign(chosen.begin(), chosen.end());
    }
    else
    {
        paths.push_back(dialog.GetPath());
    }
    if (filterIndex != nullptr)
        *filterIndex = dialog.GetFilterIndex();
    return true;
}

void WxUserPrompts::showMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    wxMessageBox(text, caption, style | wxOK, parent);
}

int WxUserPrompts::askQuestion(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    wxMessageDialog dialog(parent, text, caption, style);
    return dialog.ShowModal();
}

int WxUserPrompts::askSaveChanges(const wxString& text, const wxString& caption, wxWindow* parent)
{
    wxMessageDialog dialog(parent, text, caption, wxYES_NO | wxCANCEL | wxICON_QUESTION);
    // The labels change the text but not the ids: "Save" still returns wxID_YES and "Don't Save"
    // wxID_NO. The ampersand marks n as the access key.
    dialog.SetYesNoCancelLabels(wxMessageDialog::ButtonLabel(wxID_SAVE), "Do&n't Save",
                                wxMessageDialog::ButtonLabel(wxID_CANCEL));
    return dialog.ShowModal();
}

bool WxUserPrompts::askText(const wxString& message, const wxString& caption, const wxString& defaultValue,
                            wxString& value, wxWindow* parent)
{
    wxTextEntryDialog dialog(parent, message, caption, defaultValue, wxOK | wxCANCEL | wxCENTRE);
    if (dialog.ShowModal() != wxID_OK)
        return false;
    // Written only after OK, so on cancel the caller's value keeps what it held.
    value = dialog.GetValue();
    return true;
}

int WxUserPrompts::chooseFromMenu(wxWindow* window, wxMenu& menu, const wxPoint& position)
{
    // window is dereferenced, so it must not be null.
    return window->GetPopupMenuSelectionFromUser(menu, position);
}

int WxUserPrompts::showDialog(wxDialog& dialog)
{
    return dialog.ShowModal();
}

int WxUserPrompts::showUpdateNotice(ApplicationUpdateNotificationDialog& dialog)
{
    return dialog.ShowModal();
}
