#pragma once

#include <wx/modalhook.h>

// Fails the current test for every modal dialog that is about to show: the
// program's prompts go through IUserPrompts, which the tests script, so a
// dialog reaching the toolkit bypassed it. The dialog is not shown; it ends
// at once with wxID_CANCEL, so no test waits for a user.
class ModalDialogGuard : public wxModalDialogHook
{
public:
    ModalDialogGuard() { Register(); }

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog*) override {}
};

// What a dialog says: its class, title and message, for failure texts.
wxString describeDialog(wxDialog* dialog);
