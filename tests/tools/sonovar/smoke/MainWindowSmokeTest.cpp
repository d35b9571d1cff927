#include "GuiTest.h"
#include "SyntheticInput.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/views/ToolLogger.h"

namespace
{
class MainWindowSmokeTest : public GuiTest
{
};
}

TEST_F(MainWindowSmokeTest, AfterStart)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    TessaroFrame* frame = openMainFrame();
    ASSERT_TRUE(waitUntil([&] { return frame->getLogView()->GetValue().Contains("Log folder: "); }));
    // The log view takes clicks and keeps its text: it is read-only.
    clickOn(frame->getLogView());
    typeText("x");
    EXPECT_FALSE(frame->getLogView()->GetValue().Contains("x\n"));
    screenshot(frame, "main-window");
}
