/*
 * Types the frame's shortcut keys with simulated input and checks who receives them. Off a text
 * field they must become frame commands; in a text field, the preferences window or the log they
 * must do their local job and send no command. The fixture binds counters to three command ids,
 * and the tests read these after waiting for the visible effect of the key. Input arrives
 * asynchronously, so the tests first wait for the focus or settle the event loop, then type.
 */
#include "GuiTest.h"
#include "SyntheticInput.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PreferenceDialog.h"
#include "sonovar/views/ToolLogger.h"

#include <wx/aui/auibook.h>
#include <wx/checkbox.h>
#include <wx/clipbrd.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <map>

namespace
{
// The frame's keys typed on the keyboard, with handlers of the test's own
// counting the commands they send.
class FrameKeysSmokeTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal failure in the base SetUp only leaves that function, so it has to be checked
        // before the frame is opened.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(syntheticInputProblem(), "");
        frame = openMainFrame();
        // Handlers bound last run first, and these do not call Skip, so the commands are counted
        // but not carried out by handlers bound earlier on the frame.
        for (int id : {CommandId::PlayStop, CommandId::CopyLoadPoints, CommandId::PasteLoadPoints})
            frame->Bind(wxEVT_MENU, [this, id](wxCommandEvent&) { ++sent[id]; }, id);
    }

    // Asking for an id that was not sent adds a zero entry to the map, which does not change the
    // totals.
    int sentCount(int id) { return sent[id]; }

    TessaroFrame* frame = nullptr;
    std::map<int, int> sent;
};

// Gives an empty string when the clipboard cannot be opened or holds no text, so it can be polled
// until the expected text turns up.
wxString clipboardText()
{
    wxString text;
    if (wxTheClipboard->Open())
    {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}

void setClipboardText(const wxString& text)
{
    if (wxTheClipboard->Open())
    {
        // The clipboard takes ownership of the data object, so it is not deleted here.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
}
}

TEST_F(FrameKeysSmokeTest, KeysOffTextSendTheirCommands)
{
    wxWindow* view = frame->FindWindow("Main view panel");
    clickOn(view);
    view->SetFocus();
    runUntilIdle();
    // The keys would be typed as text if a text field had the focus, and the test would prove
    // nothing. No focus at all passes this check too.
    ASSERT_EQ(dynamic_cast<wxTextEntry*>(wxWindow::FindFocus()), nullptr) << "the keyboard is in a text field";

    const struct
    {
        int modifiers;
        int key;
        int command;
    } keys[] = {
        {wxMOD_NONE, WXK_SPACE, CommandId::PlayStop},
        {wxMOD_CONTROL, 'c', CommandId::CopyLoadPoints},
        {wxMOD_CONTROL, 'v', CommandId::PasteLoadPoints},
    };
    int expectedTotal = 0;
    for (const auto& key : keys)
    {
        SCOPED_TRACE("command " + std::to_string(key.command));
        wxUIActionSimulator input;
        input.Char(key.key, key.modifiers);
        ++expectedTotal;
        EXPECT_TRUE(waitUntil([&] { return sentCount(key.command) == 1; })) << "the key sent no command";
        runUntilIdle();
        // Sums over all counted commands to catch a key that sends a second one. After Ctrl+C, the
        // second key, the total must be 2; a 3 would mean that some key fired twice or set off
        // another command.
        int total = 0;
        for (const auto& count : sent)
            total += count.second;
        EXPECT_EQ(total, expectedTotal) << "one key, one command";
    }
}

TEST_F(FrameKeysSmokeTest, SpaceInATextFieldTypesASpace)
{
    // A text field where the play panel will have its own.
    wxTextCtrl* field = new wxTextCtrl(frame->FindWindow("play_panel"), wxID_ANY, "", wxPoint(10, 10), wxSize(200, -1));
    runUntilIdle();
    clickOn(field);
    ASSERT_TRUE(waitUntil([&] { return field->HasFocus(); })) << "the click did not give the field the keyboard";
    typeText("a b");
    EXPECT_TRUE(waitUntil([&] { return field->GetValue() == "a b"; })) << field->GetValue().utf8_string();
    EXPECT_EQ(sentCount(CommandId::PlayStop), 0);
}

TEST_F(FrameKeysSmokeTest, SpaceInThePreferencesWindowStaysThere)
{
    PreferenceDialog* preferences = frame->getPreferences();
    preferences->Move(760, 120);
    showAndWait(preferences);
    wxCheckBox* check = nullptr;
    for (wxWindow* window : preferences->FindWindow("panel")->GetChildren())
    {
        // Keeps the first check box among the panel's direct children and passes over the rest.
        if (check == nullptr)
            check = dynamic_cast<wxCheckBox*>(window);
    }
    ASSERT_NE(check, nullptr);
    clickOn(check);
    ASSERT_TRUE(waitUntil([&] { return check->HasFocus(); })) << "the click did not give the check box the keyboard";
    // Read after the click, because a click toggles a check box as well.
    const bool before = check->GetValue();

    wxUIActionSimulator input;
    input.Char(WXK_SPACE);
    EXPECT_TRUE(waitUntil([&] { return check->GetValue() != before; })) << "Space did not reach the check box";
    EXPECT_EQ(sentCount(CommandId::PlayStop), 0);
}

TEST_F(FrameKeysSmokeTest, ControlCInTheLogViewCopiesItsSelection)
{
    ToolLogger* log = frame->getLogView();
    wxAuiNotebook* notebook = frame->getSteadyRightNotebook();
    notebook->SetSelection(notebook->GetPageIndex(log));
    // The selection below relies on the log starting with "[KORVEL", so the test waits for that
    // text as well as for the page.
    ASSERT_TRUE(waitUntil([&] { return log->IsShownOnScreen() && log->GetValue().StartsWith("[KORVEL"); }));
    clickOn(log);
    ASSERT_TRUE(waitUntil([&] { return log->HasFocus(); })) << "the click did not give the log the keyboard";
    // A known text, so that "KORVEL" left on the clipboard by something else cannot pass for a
    // copy.
    setClipboardText("before");
    // The end is exclusive: positions 1 to 6 hold the six letters after the bracket at 0.
    log->SetSelection(1, 7);
    runUntilIdle();

    wxUIActionSimulator input;
    input.Char('c', wxMOD_CONTROL);
    EXPECT_TRUE(waitUntil([&] { return clipboardText() == "KORVEL"; })) << clipboardText().utf8_string();
    EXPECT_EQ(sentCount(CommandId::CopyLoadPoints), 0);
}

TEST_F(FrameKeysSmokeTest, ControlRRestoresTheLayout)
{
    // A reference into the manager's own panes, so the wait at the end reads the current state and
    // not a copy.
    wxAuiPaneInfo& simulation = frame->getAuiManager().GetPane("Simulation");
    simulation.Hide();
    // Hide only marks the pane; Update applies the change to the window.
    frame->getAuiManager().Update();
    runUntilIdle();
    ASSERT_FALSE(frame->FindWindow("play_panel")->IsShown());

    clickOn(frame->FindWindow("Main view panel"));
    wxUIActionSimulator input;
    input.Char('r', wxMOD_CONTROL);
    EXPECT_TRUE(waitUntil([&] { return simulation.IsShown() && frame->FindWindow("play_panel")->IsShownOnScreen(); }))
        << "Ctrl+R did not restore the hidden pane";
}
