/*
 * Declares the implementation of IUserPrompts that puts real dialogs on the screen. It adds no
 * state of its own, so calls do not depend on one another, and each returns once its dialog or
 * menu has closed.
 */
#pragma once

#include "sonovar/prompts/IUserPrompts.h"

// The prompts as the user sees them: the toolkit's own modal dialogs and popup menus.
class WxUserPrompts : public IUserPrompts
{
public:
    bool chooseFiles(const FileDialogRequest& request, std::vector<wxString>& paths, int* filterIndex) override;
    void showMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent) override;
    int askQuestion(const wxString& text, const wxString& caption, long style, wxWindow* parent) override;
    int askSaveChanges(const wxString& text, const wxString& caption, wxWindow* parent) override;
    bool askText(const wxString& message, const wxString& caption, const wxString& defaultValue, wxString& value,
                 wxWindow* parent) override;
    int chooseFromMenu(wxWindow* window, wxMenu& menu, const wxPoint& position) override;
    // Runs the caller's dialog without destroying it, so its fields can still be read afterwards.
    int showDialog(wxDialog& dialog) override;
    int showUpdateNotice(ApplicationUpdateNotificationDialog& dialog) override;
};
