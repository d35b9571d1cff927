/*
 * Fills two rows of the loop panel, commits them by leaving a text with Tab, and checks the engine
 * loop list the frame builds from them. All values but the last are set silently, so the rebuild
 * can be tied to the one text that is typed into and left. The test ends by closing the frame in
 * the middle of an edit, which exercises the order in which the list and the controls go away.
 */
#include "GuiTest.h"
#include "LoopFixtures.h"
#include "SyntheticInput.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/aui/auibook.h>
#include <wx/filepicker.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

// The engine loop panel driven by the real pointer and keyboard.
namespace
{
class SteadyLoopSmokeTest : public GuiTest
{
};
}

TEST_F(SteadyLoopSmokeTest, ARootTypedAndTabbedAwayRebuildsTheLoops)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    TessaroFrame* frame = openMainFrame();
    SettingsPanelLoop* panel = frame->getLoopPanel();
    wxAuiNotebook* notebook = frame->getSteadySettingsNotebook();
    // The page must be selected for its fields to be on screen, where a real click can reach them.
    notebook->SetSelection(notebook->GetPageIndex(panel));
    runUntilIdle();

    const LoopRowWidgets& first = panel->getRow(0);
    first.filePicker->SetPath(wxString::FromUTF8(writeSineLoop(folders->file("a.wav"), 100.0, 0.25)));
    // ChangeValue sends no text event, so filling the rows this way does not itself commit
    // anything.
    first.rpmRootText->ChangeValue("1000");
    first.rpmMinText->ChangeValue("900");
    first.rpmMaxText->ChangeValue("1500");
    const LoopRowWidgets& second = panel->getRow(1);
    second.filePicker->SetPath(wxString::FromUTF8(writeSineLoop(folders->file("b.wav"), 150.0, 0.25)));
    second.rpmMinText->ChangeValue("1400");
    second.rpmMaxText->ChangeValue("2500");

    clickOn(second.rpmRootText);
    ASSERT_TRUE(waitUntil([&] { return second.rpmRootText->HasFocus(); }))
        << "the click did not give the text the keyboard";
    typeText("2000");
    ASSERT_TRUE(waitUntil([&] { return second.rpmRootText->GetValue() == "2000"; }));
    EXPECT_TRUE(frame->getEngineLoops()->loops.empty()) << "nothing before the text is left";
    wxUIActionSimulator input;
    // Tab moves the focus on, and losing it is what commits the typed root.
    input.Char(WXK_TAB);

    // Held by reference, so the wait sees the list as it is refilled.
    const SteadyLoopSettings& loops = *frame->getEngineLoops();
    ASSERT_TRUE(waitUntil([&] { return loops.loops.size() == 2; })) << "the list was not rebuilt";
    EXPECT_EQ(loops.loops[1].rpmRoot, 2000.0f);
    EXPECT_EQ(loops.loops[1].rpmMin, 1400.0f);
    screenshot(frame);

    // Closing the frame while a text holds the keyboard: the list is deleted
    // before the text loses it, and nothing may reach the list then.
    clickOn(first.rpmRootText);
    ASSERT_TRUE(waitUntil([&] { return first.rpmRootText->HasFocus(); }));
    // Leaves an edit that has not been committed when the frame starts to close.
    typeText("0");
    // Closed here and not left to TearDown, which then finds no main frame and skips that step.
    closeMainFrame();
}
