#pragma once

#include "sonovar/prompts/IUserPrompts.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Prompts answered from a script, in order, for the window tests. Every prompt
// is recorded. A prompt without an answer of its kind fails the test with the
// prompt's text and gets the cancelling answer; answers left over at the end
// fail the test too (verifyAllAnswered, which the window fixture calls).
class ScriptedUserPrompts : public IUserPrompts
{
public:
    struct Record
    {
        Record(PromptKind kind, const wxString& caption, const wxString& text, long style, wxWindow* parent)
            : kind(kind), caption(caption), text(text), style(style), parent(parent)
        {
        }

        PromptKind kind;
        // The caption, or a file dialog's message, or a dialog's title.
        wxString caption;
        // The message; a file dialog's wildcard; a menu's item labels, one a
        // line; a dialog's window name; the update notice's lines as shown.
        wxString text;
        long style = 0;
        wxWindow* parent = nullptr;
        // A file dialog's default folder and file joined with '/'; a text
        // entry's default text.
        wxString initialPath;
    };

    // ---- The script ----
    // A file dialog: the chosen paths (several for a multiple-selection dialog).
    void answerFiles(const std::vector<wxString>& paths, int filterIndex = 0);
    void cancelFiles();
    // A message box, acknowledged with its OK button.
    void acknowledgeMessage();
    // A question of kind YesNo, YesNoCancel or OkCancel, answered with the button's id.
    // whileAsked, when given, runs while the question is open (as timers do
    // under a modal dialog).
    void answerQuestion(PromptKind kind, int buttonId, std::function<void()> whileAsked = {});
    // The Save / Don't Save / Cancel question: wxID_YES (Save), wxID_NO or wxID_CANCEL.
    void answerSaveChanges(int buttonId);
    void answerText(const wxString& value);
    void cancelText();
    // A context menu: the id of the item to choose, or wxID_NONE to dismiss it.
    void chooseMenuItem(int id);
    // A dialog of our own ends with buttonId; inspect, when given, sees it first.
    void answerDialog(int buttonId, std::function<void(wxDialog&)> inspect = {});
    // The update notice: its "Download Now" button pressed, or the notice closed.
    void pressDownloadNow();
    void closeUpdateNotice();

    // ---- What was asked ----
    const std::vector<Record>& records() const { return m_records; }
    void verifyAllAnswered();

    // ---- IUserPrompts ----
    bool chooseFiles(const FileDialogRequest& request, std::vector<wxString>& paths, int* filterIndex) override;
    void showMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent) override;
    int askQuestion(const wxString& text, const wxString& caption, long style, wxWindow* parent) override;
    int askSaveChanges(const wxString& text, const wxString& caption, wxWindow* parent) override;
    bool askText(const wxString& message, const wxString& caption, const wxString& defaultValue, wxString& value,
                 wxWindow* parent) override;
    int chooseFromMenu(wxWindow* window, wxMenu& menu, const wxPoint& position) override;
    int showDialog(wxDialog& dialog) override;
    int showUpdateNotice(ApplicationUpdateNotificationDialog& dialog) override;

private:
    struct Answer
    {
        explicit Answer(PromptKind kind = PromptKind::MessageBox) : kind(kind) {}

        PromptKind kind;
        bool accepted = true;
        std::vector<wxString> paths;
        int filterIndex = 0;
        int id = 0;
        wxString text;
        std::function<void(wxDialog&)> inspect;
        std::function<void()> whileAsked;
    };

    // Records the prompt and takes the next answer; false (and a test failure)
    // when there is none of this kind.
    bool take(const Record& record, Answer& answer);

    std::deque<Answer> m_answers;
    std::vector<Record> m_records;
};
