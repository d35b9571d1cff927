/*
 * Runs the real prompts against the toolkit's dialogs without putting one on the screen. A modal
 * hook notes each dialog's description and returns the test's answer, which the toolkit hands back
 * as the result of ShowModal. The tests then compare what the prompts made of that answer with
 * what the hook saw. The hook must be alive before a prompt is opened, so each test creates it
 * first.
 */
#include "GuiTest.h"
#include "ModalDialogGuard.h"

#include "RecordingBrowserLauncher.h"
#include "sonovar/prompts/WxUserPrompts.h"
#include "sonovar/update/ApplicationUpdateNotificationDialog.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/filedlg.h>
#include <wx/frame.h>
#include <wx/modalhook.h>
#include <wx/textdlg.h>

#include <functional>
#include <vector>

namespace
{
// Stands in for the user in front of the toolkit's dialogs: sees each one
// and ends it with the test's answer. Registered after the guard, so it is
// asked first.
class UserAtTheDialogs : public wxModalDialogHook
{
public:
    // Registration lasts as long as the object: the base class unregisters the hook on
    // destruction, so one test's answers do not reach the next.
    explicit UserAtTheDialogs(std::function<int(wxDialog*)> answer) : m_answer(std::move(answer)) { Register(); }

    std::vector<wxString> seen;

protected:
    // A result other than wxID_NONE ends the dialog before it is shown, and Exit is then not
    // called. The description is taken before the answer runs, because the answer may change the
    // dialog, as the text entry test does.
    int Enter(wxDialog* dialog) override
    {
        seen.push_back(describeDialog(dialog));
        return m_answer(dialog);
    }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog*)> m_answer;
};

class WxUserPromptsTest : public GuiTest
{
protected:
    WxUserPrompts userPrompts;
};
}

TEST_F(WxUserPromptsTest, MessagesAndQuestionsAreTheToolkitsMessageDialogs)
{
    wxFrame* host = openHostFrame();
    UserAtTheDialogs user([](wxDialog*) { return wxID_YES; });
    EXPECT_EQ(userPrompts.askQuestion("File already exists", "Overwrite", wxYES_NO, host), wxID_YES);
    userPrompts.showMessage("Project imported", "Info", wxICON_EXCLAMATION, nullptr);
    EXPECT_EQ(user.seen, (std::vector<wxString>{"wxMessageDialog \"Overwrite\": File already exists",
                                                 "wxMessageDialog \"Info\": Project imported"}));
}

TEST_F(WxUserPromptsTest, TextEntryGivesTheTypedTextOnlyOnOk)
{
    int answer = wxID_OK;
    // The answer is captured by reference, so the assignment further down turns the same user from
    // OK to Cancel. The cast holds because a text entry is the only dialog opened while this hook
    // is registered.
    UserAtTheDialogs user([&answer](wxDialog* dialog) {
        static_cast<wxTextEntryDialog*>(dialog)->SetValue("Preset A");
        return answer;
    });
    wxString value;
    EXPECT_TRUE(userPrompts.askText("Enter Preset Name", "Input Text", "", value, nullptr));
    EXPECT_EQ(value, "Preset A");
    answer = wxID_CANCEL;
    value = "kept";
    EXPECT_FALSE(userPrompts.askText("Enter Preset Name", "Input Text", "", value, nullptr));
    // The hook typed "Preset A" this time too, so an unchanged value shows that the text is copied
    // out on OK alone.
    EXPECT_EQ(value, "kept");
    EXPECT_EQ(user.seen.front(), "wxTextEntryDialog \"Input Text\"");
}

TEST_F(WxUserPromptsTest, ACancelledFileDialogGivesNoPath)
{
    UserAtTheDialogs user([](wxDialog*) { return wxID_CANCEL; });
    FileDialogRequest request;
    request.message = "Open Project File";
    request.wildcard = "KORVEL Sonovar Project (*.kvtp)|*.kvtp";
    request.style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    std::vector<wxString> paths{"stale"};
    EXPECT_FALSE(userPrompts.chooseFiles(request, paths, nullptr));
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(user.seen, (std::vector<wxString>{"wxFileDialog \"\": Open Project File"}));
}

TEST_F(WxUserPromptsTest, ADialogOfOurOwnEndsWithItsButtonsId)
{
    // wxID_APPLY is neither OK nor Cancel, so a prompt that reduced the result to yes or no would
    // be noticed.
    UserAtTheDialogs user([](wxDialog*) { return wxID_APPLY; });
    wxDialog dialog(openHostFrame(), wxID_ANY, "Update");
    EXPECT_EQ(userPrompts.showDialog(dialog), wxID_APPLY);
}

TEST_F(WxUserPromptsTest, TheUpdateNoticeIsShownModally)
{
    wxFrame* host = openHostFrame();
    RecordingBrowserLauncher browser;
    ApplicationUpdateNotificationDialog notice(host, "KORVEL Sonovar Tool", 0x000A0001, 0x000A0002, browser);
    // Runs inside ShowModal, before the notice would appear. The button event is processed on the
    // spot, so the browser launcher has its address before the dialog ends with Cancel.
    UserAtTheDialogs user([](wxDialog* dialog) {
        wxButton* download = static_cast<ApplicationUpdateNotificationDialog*>(dialog)->getDownloadButton();
        wxCommandEvent click(wxEVT_BUTTON, download->GetId());
        click.SetEventObject(download);
        download->ProcessWindowEvent(click);
        return wxID_CANCEL;
    });
    EXPECT_EQ(userPrompts.showUpdateNotice(notice), wxID_CANCEL);
    EXPECT_EQ(user.seen, std::vector<wxString>{"wxDialog \"Update Available\""});
    // One press opens one page, and the launcher only records it instead of starting a browser.
    EXPECT_EQ(browser.urls.size(), 1u);
}
