/*
 * Exercises the scripted prompts that take the user's place in GUI tests. A test first queues
 * answers; each prompt then takes the next one, checks that it fits the kind of prompt, and leaves
 * a record of what it was asked. The first two tests use the fixture's own script for answered and
 * cancelled prompts. The others provoke failures: a prompt with no answer, an answer of the wrong
 * kind, an answer the prompt cannot give, and one left unused.
 */
#include "GuiTest.h"

#include <gtest/gtest-spi.h>

#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>

namespace
{
class ScriptedUserPromptsTest : public GuiTest
{
};
}

TEST_F(ScriptedUserPromptsTest, AnswersInOrderAndRecordsEveryPrompt)
{
    wxFrame* host = openHostFrame();
    // The second argument is the filter index the dialog reports back, read below through the
    // filter pointer. The seven answers queued here must stand in the same order as the seven
    // prompts that follow.
    prompts.answerFiles({"/work/a.wav", "/work/b.wav"}, 1);
    prompts.acknowledgeMessage();
    prompts.answerQuestion(PromptKind::YesNo, wxID_NO);
    prompts.answerQuestion(PromptKind::YesNoCancel, wxID_CANCEL);
    prompts.answerText("Preset A");
    prompts.chooseMenuItem(6090);
    prompts.answerDialog(wxID_OK);

    FileDialogRequest request;
    request.parent = host;
    request.message = "Select Audio File[s]";
    request.defaultDir = "/work";
    request.defaultFile = "car.kvtp";
    request.wildcard = "WAV files (*.wav)|*.wav";
    request.style = wxFD_OPEN | wxFD_MULTIPLE;
    std::vector<wxString> paths;
    int filter = -1;
    EXPECT_TRUE(prompts.chooseFiles(request, paths, &filter));
    EXPECT_EQ(paths, (std::vector<wxString>{"/work/a.wav", "/work/b.wav"}));
    EXPECT_EQ(filter, 1);

    prompts.showMessage("Help text", "Help", wxOK | wxICON_INFORMATION, nullptr);
    EXPECT_EQ(prompts.askQuestion("File already exists", "Overwrite", wxYES_NO, host), wxID_NO);
    // The style decides the kind of question: wxCANCEL next to wxYES_NO makes it a YesNoCancel,
    // which is what the queued answer was scripted for.
    EXPECT_EQ(prompts.askQuestion("Delete all points?", "Yes/No", wxYES_NO | wxCANCEL, host), wxID_CANCEL);
    wxString name;
    EXPECT_TRUE(prompts.askText("Enter Preset Name", "Input Text", "", name, host));
    EXPECT_EQ(name, "Preset A");
    wxMenu menu;
    menu.Append(6090, "Add Point");
    menu.AppendSeparator();
    menu.Append(6077, "&Move Harmonic To");
    EXPECT_EQ(prompts.chooseFromMenu(host, menu, wxDefaultPosition), 6090);
    // The last argument is the window name. The record keeps it as the text, while the title
    // becomes the caption.
    wxDialog dialog(host, wxID_ANY, "Update", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE, "update");
    EXPECT_EQ(prompts.showDialog(dialog), wxID_OK);

    const std::vector<ScriptedUserPrompts::Record>& records = prompts.records();
    // Fatal on a wrong count, because the checks below index the records directly.
    ASSERT_EQ(records.size(), 7u);
    EXPECT_EQ(records[0].kind, PromptKind::FileDialog);
    EXPECT_EQ(records[0].caption, "Select Audio File[s]");
    // A file dialog has no body text, so its record holds the wildcard there and the request's
    // message as the caption. The initial path is joined from the directory and the file name:
    // "/work" and "car.kvtp" give "/work/car.kvtp".
    EXPECT_EQ(records[0].text, "WAV files (*.wav)|*.wav");
    EXPECT_EQ(records[0].style, wxFD_OPEN | wxFD_MULTIPLE);
    EXPECT_EQ(records[0].initialPath, "/work/car.kvtp");
    EXPECT_EQ(records[0].parent, host);
    EXPECT_EQ(records[1].kind, PromptKind::MessageBox);
    EXPECT_EQ(records[1].caption, "Help");
    EXPECT_EQ(records[1].text, "Help text");
    EXPECT_EQ(records[1].style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(records[2].kind, PromptKind::YesNo);
    EXPECT_EQ(records[2].caption, "Overwrite");
    EXPECT_EQ(records[3].kind, PromptKind::YesNoCancel);
    EXPECT_EQ(records[4].kind, PromptKind::TextEntry);
    EXPECT_EQ(records[4].text, "Enter Preset Name");
    EXPECT_EQ(records[5].kind, PromptKind::ContextMenu);
    // Menu labels are joined with newlines, the separator is left out, and the mnemonic ampersand
    // of "&Move Harmonic To" is dropped.
    EXPECT_EQ(records[5].text, "Add Point\nMove Harmonic To");
    EXPECT_EQ(records[6].kind, PromptKind::Dialog);
    EXPECT_EQ(records[6].caption, "Update");
    EXPECT_EQ(records[6].text, "update");
}

TEST_F(ScriptedUserPromptsTest, CancelledDialogsGiveNothing)
{
    prompts.cancelFiles();
    prompts.cancelText();
    // wxID_NONE scripts a menu that is closed without a choice.
    prompts.chooseMenuItem(wxID_NONE);
    // Filled beforehand to show that cancelling empties the list. The text entry below differs: on
    // cancel it leaves the caller's string as it was.
    std::vector<wxString> paths{"stale"};
    FileDialogRequest request;
    request.style = wxFD_SAVE | wxFD_OVERWRITE_PROMPT;
    EXPECT_FALSE(prompts.chooseFiles(request, paths, nullptr));
    EXPECT_TRUE(paths.empty());
    wxString value = "kept";
    EXPECT_FALSE(prompts.askText("Enter Preset Name", "Input Text", "", value, nullptr));
    EXPECT_EQ(value, "kept");
    wxMenu menu;
    menu.Append(6090, "Add Point");
    EXPECT_EQ(prompts.chooseFromMenu(openHostFrame(), menu, wxDefaultPosition), wxID_NONE);
}

TEST_F(ScriptedUserPromptsTest, AnUnscriptedPromptFailsTheTestWithItsText)
{
    // A script of its own: the failures it is meant to give stay out of the fixture's.
    ScriptedUserPrompts script;
    EXPECT_NONFATAL_FAILURE(script.showMessage("Ramp file cannot be loaded.", "Warning", wxICON_EXCLAMATION, nullptr),
                            "unscripted message box \"Warning\": Ramp file cannot be loaded.");
    // The question gets its cancelling answer.
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = script.askQuestion("Overwrite?", "Overwrite", wxYES_NO, nullptr),
                            "unscripted Yes/No question \"Overwrite\": Overwrite?");
    // A plain Yes/No question has no Cancel button, so No is its cancelling answer; with wxCANCEL
    // in the style it would be wxID_CANCEL, as in the next test.
    EXPECT_EQ(answer, wxID_NO);
}

TEST_F(ScriptedUserPromptsTest, AnAnswerOfAnotherKindFailsTheTest)
{
    // A script of its own: the failures it is meant to give stay out of the fixture's.
    ScriptedUserPrompts script;
    script.acknowledgeMessage();
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = script.askQuestion("Delete?", "Yes/No", wxYES_NO | wxCANCEL, nullptr),
                            "expected a message box but got the Yes/No/Cancel question \"Yes/No\": Delete?");
    EXPECT_EQ(answer, wxID_CANCEL);
    // Called without an expected failure: the message answer that did not fit must be used up by
    // the question, or it would be reported here as left over.
    script.verifyAllAnswered();
}

TEST_F(ScriptedUserPromptsTest, ImpossibleAnswersAndLeftoversFailTheTest)
{
    // A script of its own: the failures it is meant to give stay out of the fixture's.
    ScriptedUserPrompts script;
    EXPECT_NONFATAL_FAILURE(script.answerQuestion(PromptKind::YesNo, wxID_CANCEL),
                            "with a button it does not have");
    // The refused answer must not have been queued, so nothing is outstanding.
    script.verifyAllAnswered();

    // Accepted for now, since the script learns which items exist only when a menu is shown. The
    // mismatch comes out there, and the prompt then acts as if nothing was chosen.
    script.chooseMenuItem(6077);
    wxMenu menu;
    menu.Append(6090, "Add Point");
    int chosen = 0;
    EXPECT_NONFATAL_FAILURE(chosen = script.chooseFromMenu(openHostFrame(), menu, wxDefaultPosition),
                            "which the menu does not hold");
    EXPECT_EQ(chosen, wxID_NONE);

    script.answerText("left over");
    EXPECT_NONFATAL_FAILURE(script.verifyAllAnswered(), "a scripted answer was never asked for: text entry");
}
