#pragma once

#include "sonovar/prompts/PromptKind.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <vector>

class ApplicationUpdateNotificationDialog;
class wxDialog;
class wxMenu;
class wxWindow;

// A file dialog as wxFileDialog takes it; style holds wxFD_OPEN or wxFD_SAVE,
// wxFD_MULTIPLE for several files and the other wxFD_ flags.
struct FileDialogRequest
{
    wxWindow* parent = nullptr;
    wxString message;
    wxString defaultDir;
    wxString defaultFile;
    wxString wildcard;
    long style = 0;
    wxString name = "fileDialog";
};

// Every question the program puts to the user goes through one IUserPrompts:
// the window shows real dialogs, the tests answer from a script. Nothing else
// in the program opens a modal dialog or a context menu itself.
class IUserPrompts
{
public:
    virtual ~IUserPrompts() = default;

    // The chosen paths (one unless the style asks for several) and the filter
    // index; false, with paths empty, when the user cancels.
    virtual bool chooseFiles(const FileDialogRequest& request, std::vector<wxString>& paths, int* filterIndex) = 0;
    // A message with an OK button.
    virtual void showMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent) = 0;
    // A message with the buttons of style (wxYES_NO, with wxCANCEL, or wxOK |
    // wxCANCEL); the button's id: wxID_YES, wxID_NO, wxID_OK or wxID_CANCEL.
    virtual int askQuestion(const wxString& text, const wxString& caption, long style, wxWindow* parent) = 0;
    // Whether to save changes before they would be lost: the buttons "Save",
    // "Don't Save" and "Cancel"; wxID_YES, wxID_NO or wxID_CANCEL.
    virtual int askSaveChanges(const wxString& text, const wxString& caption, wxWindow* parent) = 0;
    // False when the user cancels; value holds the typed text otherwise.
    virtual bool askText(const wxString& message, const wxString& caption, const wxString& defaultValue,
                         wxString& value, wxWindow* parent) = 0;
    // The id of the chosen menu item, or wxID_NONE when the menu was dismissed.
    // The caller acts on the id.
    virtual int chooseFromMenu(wxWindow* window, wxMenu& menu, const wxPoint& position) = 0;
    // Shows a dialog of our own modally and returns the id it ended with. Its
    // buttons only end it; the caller acts on the id.
    virtual int showDialog(wxDialog& dialog) = 0;
    // The notice of a newer version, shown modally; the id it ended with. Its
    // "Download Now" button opens the download page itself and closes it.
    virtual int showUpdateNotice(ApplicationUpdateNotificationDialog& dialog) = 0;
};
