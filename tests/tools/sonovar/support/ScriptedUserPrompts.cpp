/*
 * Answers the program's prompts from a queue that the test fills beforehand. The scripting methods
 * each append an answer tagged with a prompt kind; the prompt methods build a record of what was
 * asked and pass it to take, which stores the record and hands over the front answer if the kinds
 * agree. On a mismatch or an empty queue the test fails and the prompt returns its cancelling
 * result, so the program under test carries on. Order matters: answers must be queued in the order
 * the prompts will come, and verifyAllAnswered reports those left over.
 */
#include "ScriptedUserPrompts.h"

#include "sonovar/update/ApplicationUpdateNotificationDialog.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/menu.h>
#include <wx/stattext.h>

namespace
{
std::string describe(const ScriptedUserPrompts::Record& record)
{
    return std::string(promptKindName(record.kind)) + " \"" + record.caption.utf8_string() + "\": " +
           record.text.utf8_string();
}

// The buttons a question of this kind shows.
bool questionHasButton(PromptKind kind, int id)
{
    switch (kind)
    {
    case PromptKind::YesNo:
        return id == wxID_YES || id == wxID_NO;
    case PromptKind::YesNoCancel:
    case PromptKind::SaveChanges:
        return id == wxID_YES || id == wxID_NO || id == wxID_CANCEL;
    case PromptKind::OkCancel:
        return id == wxID_OK || id == wxID_CANCEL;
    // Kinds that are not questions have no buttons here, so answerQuestion rejects them.
    default:
        return false;
    }
}

wxString menuLabels(const wxMenu& menu)
{
    wxString labels;
    for (const wxMenuItem* item : menu.GetMenuItems())
    {
        if (item->IsSeparator())
            continue;
        if (!labels.empty())
            labels += "\n";
        // The label text comes without mnemonic markers and accelerator, so tests can compare
        // plain words.
        labels += item->GetItemLabelText();
    }
    return labels;
}

// The texts of a dialog's labels, one a line, in the order they were made.
wxString labelTexts(const wxWindow& window)
{
    wxString texts;
    for (const wxWindow* child : window.GetChildren())
    {
        // Only direct children are looked at; a label nested in a panel would not be listed.
        const wxStaticText* label = dynamic_cast<const wxStaticText*>(child);
        if (label == nullptr)
            continue;
        if (!texts.empty())
            texts += "\n";
        texts += label->GetLabel();
    }
    return texts;
}
}

void ScriptedUserPrompts::answerFiles(const std::vector<wxString>& paths, int filterIndex)
{
    Answer answer(PromptKind::FileDialog);
    answer.paths = paths;
    answer.filterIndex = filterIndex;
    m_answers.push_back(answer);
}

void ScriptedUserPrompts::cancelFiles()
{
    Answer answer(PromptKind::FileDialog);
    answer.accepted = false;
    m_answers.push_back(answer);
}

void ScriptedUserPrompts::acknowledgeMessage()
{
    m_answers.push_back(Answer(PromptKind::MessageBox));
}

void ScriptedUserPrompts::answerQuestion(PromptKind kind, int buttonId, std::function<void()> whileAsked)
{
    // A wrong button is reported while the script is written and nothing is queued, so the
    // question itself will later count as unscripted.
    if (!questionHasButton(kind, buttonId))
    {
        ADD_FAILURE() << "the script answers a " << promptKindName(kind) << " with a button it does not have: "
                      << buttonId;
        return;
    }
    Answer answer(kind);
    answer.id = buttonId;
    answer.whileAsked = std::move(whileAsked);
    m_answers.push_back(answer);
}

void ScriptedUserPrompts::answerSaveChanges(int buttonId)
{
    answerQuestion(PromptKind::SaveChanges, buttonId);
}

void ScriptedUserPrompts::answerText(const wxString& value)
{
    Answer answer(PromptKind::TextEntry);
    answer.text = value;
    m_answers.push_back(answer);
}

void ScriptedUserPrompts::cancelText()
{
    Answer answer(PromptKind::TextEntry);
    answer.accepted = false;
    m_answers.push_back(answer);
}

void ScriptedUserPrompts::chooseMenuItem(int id)
{
    Answer answer(PromptKind::ContextMenu);
    answer.id = id;
    m_answers.push_back(answer);
}

void ScriptedUserPrompts::answerDialog(int buttonId, std::function<void(wxDialog&)> inspect)
{
    Answer answer(PromptKind::Dialog);
    answer.id = buttonId;
    answer.inspect = std::move(inspect);
    m_answers.push_back(answer);
}

void ScriptedUserPrompts::pressDownloadNow()
{
    m_answers.push_back(Answer(PromptKind::UpdateNotice));
}

void ScriptedUserPrompts::closeUpdateNotice()
{
    Answer answer(PromptKind::UpdateNotice);
    answer.accepted = false;
    m_answers.push_back(answer);
}

void ScriptedUserPrompts::verifyAllAnswered()
{
    for (const Answer& answer : m_answers)
        ADD_FAILURE() << "a scripted answer was never asked for: " << promptKindName(answer.kind);
    // Emptying the queue keeps a second call from reporting the same answers again.
    m_answers.clear();
}

bool ScriptedUserPrompts::take(const Record& record, Answer& answer)
{
    // Recorded before any check, so prompts that fail the test also appear in records().
    m_records.push_back(record);
    if (m_answers.empty())
    {
        ADD_FAILURE() << "unscripted " << describe(record);
        return false;
    }
    if (m_answers.front().kind != record.kind)
    {
        ADD_FAILURE() << "the script expected a " << promptKindName(m_answers.front().kind) << " but got the "
                      << describe(record);
        // Used up all the same: one mistake gives one failure, not one for every later prompt.
        m_answers.pop_front();
        return false;
    }
    // The answer leaves the queue before the caller acts on it, so a prompt raised from whileAsked
    // or inspect takes the next answer.
    answer = std::move(m_answers.front());
    m_answers.pop_front();
    return true;
}

bool ScriptedUserPrompts::chooseFiles(const FileDialogRequest& request, std::vector<wxString>& paths,
                                      int* filterIndex)
{
    paths.clear();
    Record record(PromptKind::FileDialog, request.message, request.wildcard, request.style, request.parent);
    // A folder "/a" and a file "b.wav" give "/a/b.wav"; with no folder the file stands alone, and
    // with no file the slash stays at the end.
    record.initialPath =
        request.defaultDir.empty() ? request.defaultFile : request.defaultDir + "/" + request.defaultFile;
    Answer answer;
    // Both a failed take and a scripted cancel return false with paths already emptied.
    if (!take(record, answer) || !answer.accepted)
        return false;
    // An empty choice also counts as wrong for a single-file dialog. The failure is only noted;
    // the paths are still handed over.
    if (answer.paths.size() != 1 && (request.style & wxFD_MULTIPLE) == 0)
        ADD_FAILURE() << "the script chose " << answer.paths.size() << " files in a single-file dialog: "
                      << describe(record);
    paths = answer.paths;
    if (filterIndex != nullptr)
        *filterIndex = answer.filterIndex;
    return true;
}

void ScriptedUserPrompts::showMessage(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    Record record(PromptKind::MessageBox, caption, text, style, parent);
    Answer answer;
    // The result is not needed: a message box has one outcome, and take has already reported a
    // missing answer.
    take(record, answer);
}

int ScriptedUserPrompts::askQuestion(const wxString& text, const wxString& caption, long style, wxWindow* parent)
{
    Record record(questionKind(style), caption, text, style, parent);
    Answer answer;
    // The fallback is a button the question has: wxID_CANCEL if the style includes it, otherwise
    // wxID_NO.
    if (!take(record, answer))
        return (style & wxCANCEL) != 0 ? wxID_CANCEL : wxID_NO;
    // Runs before the return, so the caller is still waiting for its answer, as it would be under
    // a real modal dialog.
    if (answer.whileAsked)
        answer.whileAsked();
    return answer.id;
}

int ScriptedUserPrompts::askSaveChanges(const wxString& text, const wxString& caption, wxWindow* parent)
{
    Record record(PromptKind::SaveChanges, caption, text, wxYES_NO | wxCANCEL, parent);
    Answer answer;
    if (!take(record, answer))
        return wxID_CANCEL;
    return answer.id;
}

bool ScriptedUserPrompts::askText(const wxString& message, const wxString& caption, const wxString& defaultValue,
                                  wxString& value, wxWindow* parent)
{
    Record record(PromptKind::TextEntry, caption, message, 0, parent);
    record.initialPath = defaultValue;
    Answer answer;
    // On cancel, value keeps what the caller had in it.
    if (!take(record, answer) || !answer.accepted)
        return false;
    value = answer.text;
    return true;
}

int ScriptedUserPrompts::chooseFromMenu(wxWindow* window, wxMenu& menu, const wxPoint&)
{
    Record record(PromptKind::ContextMenu, menu.GetTitle(), menuLabels(menu), 0, window);
    Answer answer;
    if (!take(record, answer))
        return wxID_NONE;
    // Dismissing the menu is a valid choice and skips the lookup; an id the menu lacks fails the
    // test and counts as a dismissal.
    if (answer.id != wxID_NONE && menu.FindItem(answer.id) == nullptr)
    {
        ADD_FAILURE() << "the script chose item " << answer.id << ", which the menu does not hold: "
                      << describe(record);
        return wxID_NONE;
    }
    return answer.id;
}

int ScriptedUserPrompts::showDialog(wxDialog& dialog)
{
    Record record(PromptKind::Dialog, dialog.GetTitle(), dialog.GetName(), dialog.GetWindowStyle(),
                  dialog.GetParent());
    Answer answer;
    if (!take(record, answer))
        return wxID_CANCEL;
    // The dialog is never shown modally here; inspect can read or change its controls before the
    // scripted button id is returned.
    if (answer.inspect)
        answer.inspect(dialog);
    return answer.id;
}

int ScriptedUserPrompts::showUpdateNotice(ApplicationUpdateNotificationDialog& dialog)
{
    Record record(PromptKind::UpdateNotice, dialog.GetTitle(), labelTexts(dialog), dialog.GetWindowStyle(),
                  dialog.GetParent());
    Answer answer;
    if (!take(record, answer) || !answer.accepted)
    {
        // As the close box does.
        dialog.Close();
        return wxID_CANCEL;
    }
    // The button's own click, handled by the notice as a real one is; the
    // notice then closes itself, which ends it as Cancel does.
    wxButton* button = dialog.getDownloadButton();
    // The event is built by hand with the button as its source, then processed synchronously, so
    // the notice's handlers have finished when this method returns.
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
    return wxID_CANCEL;
}
