/*
 * Opens the main frame and its preference dialog, works the dialog with a synthetic pointer and
 * keyboard, and reads the effect from the dialog's values and the frame's auto-save timer. Both
 * windows are prepared before each test, and the base fixture closes the main frame afterwards.
 * Results are polled while the event loop runs, because simulated input only takes effect once its
 * events are handled.
 */
#include "GuiTest.h"
#include "SyntheticInput.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PreferenceDialog.h"

#include <wx/checkbox.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace
{
class PreferencesSmokeTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function only, so the failure has
        // to be checked before a frame is opened.
        if (HasFatalFailure())
            return;
        ASSERT_EQ(syntheticInputProblem(), "");
        frame = openMainFrame();
        preferences = frame->getPreferences();
        // Beside the main frame's log, inside the display.
        preferences->Move(760, 120);
        showAndWait(preferences);
    }

    wxCheckBox* autoSaveCheck() const
    {
        for (wxWindow* window : preferences->FindWindow("panel")->GetChildren())
        {
            auto* box = dynamic_cast<wxCheckBox*>(window);
            // The exact label picks the box, so rewording it in the dialog makes this return null
            // and the test stop at its assertion.
            if (box != nullptr && box->GetLabel() == "Enable Auto-Save (s)")
                return box;
        }
        return nullptr;
    }

    TessaroFrame* frame = nullptr;
    PreferenceDialog* preferences = nullptr;
};
}

TEST_F(PreferencesSmokeTest, TypingSecondsAndEnterRestartsTheAutoSaveTimer)
{
    auto* field = dynamic_cast<wxTextCtrl*>(preferences->FindWindow(PreferenceDialog::kSecondsFieldId));
    ASSERT_NE(field, nullptr);
    Timer* timer = frame->getAutoSaveTimer();
    // Stopped, the timer shows whether Enter started it again.
    timer->Stop();

    clickOn(field);
    ASSERT_TRUE(waitUntil([&] { return field->HasFocus(); })) << "the click did not give the field the keyboard";
    wxUIActionSimulator input;
    // Selects the old text so that the typed digits replace it instead of joining it.
    input.Char('a', wxMOD_CONTROL);
    typeText("90");
    ASSERT_TRUE(waitUntil([&] { return field->GetValue() == "90"; })) << field->GetValue().utf8_string();
    pressEnter();

    EXPECT_TRUE(waitUntil([&] { return timer->IsRunning(); })) << "Enter did not restart the timer";
    // The field holds seconds and the timer milliseconds: 90 * 1000 = 90000. The frame starts with
    // 60000, so a restart with the old interval fails here.
    EXPECT_EQ(timer->GetInterval(), 90000);
    EXPECT_EQ(preferences->autoSaveMs, 90000);
}

TEST_F(PreferencesSmokeTest, AClickUnticksAutoSave)
{
    wxCheckBox* check = autoSaveCheck();
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(check->GetValue());
    clickOn(check);
    EXPECT_TRUE(waitUntil([&] { return !preferences->autoSaveEnabled; })) << "the click did not untick auto-save";
    EXPECT_FALSE(check->GetValue());
}

TEST_F(PreferencesSmokeTest, Window)
{
    screenshot(preferences, "preferences");
}
