/*
 * Opens the main frame as it starts and again in granular mode, and saves a picture of each. The
 * first test also clicks and types into the log view.
 */
#include "GuiTest.h"
#include "SyntheticInput.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/views/ToolLogger.h"

#include <wx/aui/auibook.h>

namespace
{
class MainWindowSmokeTest : public GuiTest
{
protected:
    void sendCommand(TessaroFrame* frame, int id)
    {
        // The event is processed before the call returns; running to idle lets the layout and
        // painting it causes finish before a picture is taken.
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }
};
}

TEST_F(MainWindowSmokeTest, FreshStartInSteadyLoopMode)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    TessaroFrame* frame = openMainFrame();
    // The picture should include this line, which may reach the log after the frame has opened.
    ASSERT_TRUE(waitUntil([&] { return frame->getLogView()->GetValue().Contains("Log folder: "); }));
    wxAuiNotebook* notebook = frame->getSteadyRightNotebook();
    notebook->SetSelection(notebook->GetPageIndex(frame->getLogView()));
    runUntilIdle();
    // The log view takes clicks and keeps its text: it is read-only.
    clickOn(frame->getLogView());
    typeText("x");
    EXPECT_FALSE(frame->getLogView()->GetValue().Contains("x\n"));
    screenshot(frame, "steady-loop");
}

TEST_F(MainWindowSmokeTest, GranularMode)
{
    TessaroFrame* frame = openMainFrame();
    sendCommand(frame, CommandId::ModeGranular);
    screenshot(frame, "granular");
}
