/*
 * Drives the preferences window of a real main frame with events sent straight to its controls,
 * then reads the window's values, the frame's auto-save timer and the file on disk. Each test
 * calls openPreferences first, because it makes the frame in which the other helpers look up their
 * controls. An edit changes the values at once and may restart the timer, while the file is
 * written when the window closes.
 */
#include "GuiTest.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PreferenceDialog.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>

namespace
{
class PreferenceDialogTest : public GuiTest
{
protected:
    // The interval goes in through the frame's options and comes back as the window's value, the
    // timer's interval and the timeMs attribute of the file. The window belongs to the frame, so
    // the returned pointer ends with it.
    PreferenceDialog* openPreferences(int autoSaveMs = 60000)
    {
        MainFrameOptions options;
        options.autoSaveMs = autoSaveMs;
        frame = openMainFrame(options);
        return frame->getPreferences();
    }

    wxTextCtrl* secondsField() const
    {
        // The cast gives null for a missing window as well as for one of another class.
        return dynamic_cast<wxTextCtrl*>(frame->getPreferences()->FindWindow(PreferenceDialog::kSecondsFieldId));
    }

    wxCheckBox* checkBox(const wxString& label) const
    {
        // The boxes share the name "check", so the lookup by name finds just the first. The others
        // are reached as its later siblings and told apart by their label.
        for (wxWindow* window = frame->getPreferences()->FindWindow("check"); window != nullptr;
             window = window->GetNextSibling())
        {
            auto* box = dynamic_cast<wxCheckBox*>(window);
            if (box != nullptr && box->GetLabel() == label)
                return box;
        }
        return nullptr;
    }

    // Enter pressed in the seconds field after typing text.
    void enterSeconds(const wxString& text)
    {
        wxTextCtrl* field = secondsField();
        // ChangeValue sends no text event, so the handler hears of the new text through the Enter
        // event alone.
        field->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, field->GetId());
        enter.SetEventObject(field);
        enter.SetString(text);
        field->ProcessWindowEvent(enter);
    }

    void toggle(wxCheckBox* box, bool value)
    {
        // SetValue sends no event, so the click is sent by hand with the new state as its integer.
        box->SetValue(value);
        wxCommandEvent click(wxEVT_CHECKBOX, box->GetId());
        click.SetEventObject(box);
        click.SetInt(value ? 1 : 0);
        box->ProcessWindowEvent(click);
    }

    TessaroFrame* frame = nullptr;
};
}

TEST_F(PreferenceDialogTest, IsBuiltHiddenFromTheUserFoldersFile)
{
    PreferenceDialog* preferences = openPreferences(45000);
    ASSERT_NE(preferences, nullptr);
    EXPECT_FALSE(preferences->IsShown());
    EXPECT_EQ(preferences->GetTitle(), "Preferences");
    EXPECT_EQ(preferences->GetName(), "frame");
    EXPECT_EQ(preferences->GetSize(), wxSize(450, 600));
    EXPECT_EQ(preferences->GetParent(), frame);
    EXPECT_EQ(preferences->getFilePath(), preferencesPath());

    EXPECT_EQ(preferences->autoSaveMs, 45000);
    EXPECT_FALSE(preferences->updateNotificationEnabled);
    ASSERT_NE(secondsField(), nullptr);
    // The interval is shown in seconds with six decimals: 45000 ms gives 45.000000.
    EXPECT_EQ(secondsField()->GetValue(), "45.000000");
    EXPECT_EQ(secondsField()->GetName(), "text");
    ASSERT_NE(checkBox("Enable Auto-Save (s)"), nullptr);
    EXPECT_TRUE(checkBox("Enable Auto-Save (s)")->GetValue());
    ASSERT_NE(checkBox("Enable Update Notification"), nullptr);
    EXPECT_FALSE(checkBox("Enable Update Notification")->GetValue());
}

TEST_F(PreferenceDialogTest, EnterInTheSecondsFieldSetsTheIntervalAndRestartsTheTimer)
{
    // The first two rows start at 90000 so that the fallback to 60000 is a real change; from 60000
    // it would change nothing and leave the timer stopped.
    const struct
    {
        int startMs;
        const char* typed;
        int expectedMs;
        bool restarted;
    } cases[] = {
        {90000, "0", 60000, true},
        {90000, "-5", 60000, true},
        {60000, "90", 90000, true},
        {60000, "+30", 30000, true},
        // The field's own first text is not an integer; nor is any other text.
        {60000, "60.000000", 60000, false},
        {60000, "abc", 60000, false},
        {60000, "", 60000, false},
        // The same interval again changes nothing.
        {60000, "60", 60000, false},
        // Beyond an int's milliseconds: the longest interval, no overflow.
        {60000, "99999999999999999999", Preferences::kMaxAutoSaveMs, true},
        {60000, "2147484", Preferences::kMaxAutoSaveMs, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("typed \"") + c.typed + "\"");
        PreferenceDialog* preferences = openPreferences(c.startMs);
        Timer* timer = frame->getAutoSaveTimer();
        ASSERT_TRUE(timer->IsRunning());
        ASSERT_EQ(timer->GetInterval(), c.startMs);
        // A stopped timer shows whether the field started it again.
        timer->Stop();

        enterSeconds(c.typed);
        EXPECT_EQ(preferences->autoSaveMs, c.expectedMs);
        EXPECT_EQ(timer->IsRunning(), c.restarted);
        if (c.restarted)
        {
            // The timer keeps its interval as a float and starts at its whole milliseconds.
            EXPECT_EQ(timer->getIntervalMs(), static_cast<float>(c.expectedMs));
            // A float holds every whole number exactly only up to 16777216, so a longer interval
            // may be rounded. The expected value takes the same way through float and back.
            EXPECT_EQ(timer->GetInterval(), static_cast<int>(static_cast<float>(c.expectedMs)));
        }
        // Nothing is written before the window closes.
        EXPECT_NE(readFileBytes(preferencesPath()).find("timeMs=\"" + std::to_string(c.startMs) + "\""),
                  std::string::npos);
        // The next row opens its own frame with its own starting interval; the window and timer
        // pointers of this row end here.
        closeMainFrame();
    }
}

TEST_F(PreferenceDialogTest, CheckBoxesSetTheSwitches)
{
    PreferenceDialog* preferences = openPreferences();
    toggle(checkBox("Enable Auto-Save (s)"), false);
    EXPECT_FALSE(preferences->autoSaveEnabled);
    toggle(checkBox("Enable Update Notification"), true);
    EXPECT_TRUE(preferences->updateNotificationEnabled);
    toggle(checkBox("Enable Auto-Save (s)"), true);
    EXPECT_TRUE(preferences->autoSaveEnabled);
    EXPECT_TRUE(frame->getAutoSaveTimer()->IsRunning()) << "the switch is tested at each tick; the timer runs on";
}

TEST_F(PreferenceDialogTest, ClosingWritesTheFileAndOnlyHidesTheWindow)
{
    PreferenceDialog* preferences = openPreferences();
    // The window is built hidden, so it must be shown first for the check after closing to mean
    // something.
    showAndWait(preferences);
    toggle(checkBox("Enable Auto-Save (s)"), false);
    enterSeconds("90");

    preferences->Close();
    runUntilIdle();
    EXPECT_FALSE(preferences->IsShown());
    // The frame still hands out the same window, which therefore keeps its values and can be shown
    // again.
    EXPECT_EQ(frame->getPreferences(), preferences);
    // The whole text is compared, so the byte order mark, the indent and the order of elements
    // count too. Both edits arrive in one write, with 90 seconds stored as 90000 ms.
    EXPECT_EQ(readFileBytes(preferencesPath()), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                "<sonovarTool>\n"
                                                "    <autoSave enable=\"false\" timeMs=\"90000\"/>\n"
                                                "    <notificationUpdate enable=\"false\"/>\n"
                                                "</sonovarTool>\n");

    // Shown and closed again: still the same window.
    showAndWait(preferences);
    preferences->Close();
    runUntilIdle();
    EXPECT_FALSE(preferences->IsShown());
}
