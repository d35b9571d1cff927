/*
 * Turns a modal dialog the toolkit is about to show into a test failure that quotes the dialog's
 * own words.
 */
#include "ModalDialogGuard.h"

#include <gtest/gtest.h>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

wxString describeDialog(wxDialog* dialog)
{
    wxString text = wxString(dialog->GetClassInfo()->GetClassName()) + " \"" + dialog->GetTitle() + "\"";
    if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog))
        text += ": " + message->GetMessage();
    else if (auto* file = dynamic_cast<wxFileDialogBase*>(dialog))
        text += ": " + file->GetMessage();
    return text;
}

int ModalDialogGuard::Enter(wxDialog* dialog)
{
    ADD_FAILURE() << "a modal dialog bypassed IUserPrompts: " << describeDialog(dialog).utf8_string();
    // Any result other than wxID_NONE makes the toolkit skip the dialog and return this id.
    return wxID_CANCEL;
}
