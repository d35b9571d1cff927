#include "GuiTest.h"
#include "SyntheticInput.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "synthesis/LoadSimulationSettings.h"

#include <wx/aui/auibook.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace
{
// The engine load panel typed into with the keyboard, as a designer does.
class LoadPanelSmokeTest : public GuiTest
{
};
}

TEST_F(LoadPanelSmokeTest, TypingALoadAndTabbingOnAddsThePoint)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    TessaroFrame* frame = openMainFrame();
    LoadSimulationPanel* panel = frame->getEngineLoadPanel();
    wxAuiNotebook* notebook = frame->getSteadyRightNotebook();
    notebook->SetSelection(static_cast<size_t>(notebook->GetPageIndex(panel->GetParent())));
    // The rows into view.
    wxScrolledWindow* scroll = dynamic_cast<wxScrolledWindow*>(panel->GetParent());
    ASSERT_NE(scroll, nullptr);
    wxTextCtrl* row5 = panel->getLoadText(5);
    scroll->Scroll(row5->GetPosition().x / 50, row5->GetPosition().y / 15 - 2);
    ASSERT_TRUE(waitUntil([&] { return row5->IsShownOnScreen(); }));
    runUntilIdle();

    clickOn(row5);
    ASSERT_TRUE(waitUntil([&] { return row5->HasFocus(); })) << "the click did not give the row the keyboard";
    typeText("50");
    ASSERT_TRUE(waitUntil([&] { return row5->GetValue() == "50"; })) << row5->GetValue().utf8_string();
    wxUIActionSimulator input;
    input.Char(WXK_TAB);

    wxRadioButton* radio = panel->getLoadRadio(5);
    EXPECT_TRUE(waitUntil([&] { return radio->IsShown() && radio->GetLabel() == "50"; }))
        << "the row's radio did not show 50";
    bool found = false;
    for (const LoadPoint& point : frame->getEngineLoad()->loadPoints)
        found = found || point.load == 0.5f;
    EXPECT_TRUE(found) << "no point at 0.5";
    screenshot(frame);

    // Closed with the keyboard in row 6 and a load typed there: the row loses the keyboard
    // as the window goes, after the frame has deleted the settings.
    wxTextCtrl* row6 = panel->getLoadText(6);
    ASSERT_TRUE(waitUntil([&] { return row6->HasFocus(); })) << "Tab did not move on to row 6";
    typeText("70");
    closeMainFrame();
}
