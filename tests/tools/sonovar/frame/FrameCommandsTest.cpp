/*
 * Sends menu command ids to an open main frame and checks what a user would notice: an emptied log
 * view, a raised preferences window, a help message, or a closed frame with its recent files on
 * disk. Each test opens the frame first, because sendCommand works through the frame member, and
 * uses waitUntil where the effect may arrive with later events.
 */
#include "GuiTest.h"
#include "WindowStacking.h"

#include "base/Logger.h"
#include "sonovar/app/AppInfo.h"
#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PreferenceDialog.h"
#include "sonovar/views/ToolLogger.h"

#include <wx/filehistory.h>

#include <filesystem>

namespace
{
class FrameCommandsTest : public GuiTest
{
protected:
    // The frame handles the event before ProcessWindowEvent returns; running until idle then
    // finishes the follow-up events, so checks see the settled state.
    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    TessaroFrame* frame = nullptr;
};
}

TEST_F(FrameCommandsTest, ClearLogEmptiesTheLogView)
{
    frame = openMainFrame();
    ToolLogger* view = frame->getLogView();
    // The start-up text has to be there before the clear, or it could land afterwards and leave
    // the view filled.
    ASSERT_TRUE(waitUntil([&] { return view->GetValue().Contains("Log folder: "); }));
    sendCommand(CommandId::ClearLog);
    EXPECT_EQ(view->GetValue(), "");
    // Later messages show as before.
    Logger::instance()->log("after clearing\n");
    EXPECT_TRUE(waitUntil([&] { return view->GetValue() == "after clearing\n"; })) << view->GetValue();
}

TEST_F(FrameCommandsTest, PreferencesShowsItsWindowAboveTheFrame)
{
    frame = openMainFrame();
    PreferenceDialog* preferences = frame->getPreferences();
    ASSERT_FALSE(preferences->IsShown());
    preferences->Move(300, 200);

    sendCommand(CommandId::Preferences);
    EXPECT_TRUE(waitUntil([&] { return preferences->IsShownOnScreen(); }));
    EXPECT_TRUE(isStackedAbove(preferences, frame));

    // Already shown but covered: the command brings it up again.
    frame->Raise();
    // Without this wait the last check could pass on the old stacking order, before the command
    // had any effect.
    ASSERT_TRUE(waitUntil([&] { return isStackedAbove(frame, preferences); }));
    sendCommand(CommandId::Preferences);
    EXPECT_TRUE(waitUntil([&] { return isStackedAbove(preferences, frame); }));
}

TEST_F(FrameCommandsTest, HelpShowsTheGesturesInAMessage)
{
    frame = openMainFrame();
    // The answer is scripted first, because the message is asked while sendCommand is still
    // running.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::Help);
    ASSERT_EQ(prompts.records().size(), 1u);
    const ScriptedUserPrompts::Record& record = prompts.records()[0];
    EXPECT_EQ(record.kind, PromptKind::MessageBox);
    EXPECT_EQ(record.caption, "Help");
    EXPECT_EQ(record.style, wxOK | wxICON_INFORMATION);
    EXPECT_EQ(record.parent, nullptr);
    EXPECT_EQ(record.text.length(), 336u);
    EXPECT_EQ(record.text,
              "RMB: Harmonics menu\nMMB: Add base frequency\nLMB: Select a point / Show a grain\n"
              "del: Delete selected point\nLMB+del: Disable/Enable the selected grain for the extraction\n"
              "arrows: Move selected point\nSHIFT + LMB: Drag selected point\n"
              "SHIFT + arrows: Move selected point faster\nAlt + MMB: Pan\nAlt + RMB: Zoom\n"
              "Scroll mouse: Zoom Time on X-axis");
}

TEST_F(FrameCommandsTest, ExitClosesTheFrameAndSavesTheRecentFiles)
{
    // A fresh account: no configuration folder yet.
    std::filesystem::remove_all(configHome());
    frame = openMainFrame();
    const std::string project = folders->file("car.kvtp");
    frame->getFileHistory()->AddFileToHistory(wxString::FromUTF8(project));

    // The weak reference turns null when the frame is destroyed; the plain frame pointer would
    // dangle and could not be tested.
    wxWeakRef<TessaroFrame> closing = frame;
    sendCommand(CommandId::Exit);
    EXPECT_TRUE(waitUntil([&] { return !closing; })) << "the frame was not deleted";
    const std::string config = readFileBytes(configHome() + "/" + makeAppTitle() + ".conf");
    EXPECT_NE(config.find("file1=" + project), std::string::npos) << config;
}
