/*
 * Switches one main frame to granular and then to steady-loop mode by sending it the menu event,
 * and measures the play panel's shown children after each switch. Each of them must end inside the
 * panel's virtual size and overlap no other. The frame stays open, so the second layout is reached
 * from the first. In a failure, describe identifies a control by class, label and rectangle.
 */
#include "GuiTest.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PlayPanelLight.h"

#include <wx/window.h>

namespace
{
class PlayPanelLayoutTest : public GuiTest
{
};

std::string describe(wxWindow* window)
{
    const wxRect r = window->GetRect();
    return (window->GetClassInfo()->GetClassName() + wxString(" '") + window->GetLabel() + "' at " +
            wxString::Format("%d,%d %dx%d", r.x, r.y, r.width, r.height))
        .utf8_string();
}
}

// The docked pane is narrow in granular mode: the rows wrap and scroll, and no
// control lies over another or outside what the panel scrolls over.
TEST_F(PlayPanelLayoutTest, NoControlCoversAnotherInEitherMode)
{
    TessaroFrame* frame = openMainFrame();
    for (int mode : {CommandId::ModeGranular, CommandId::ModeSteadyLoop})
    {
        wxCommandEvent command(wxEVT_MENU, mode);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
        PlayPanelLight* panel = frame->getPlayPanel();
        const wxSize area = panel->GetVirtualSize();
        std::vector<wxWindow*> children;
        for (wxWindow* child : panel->GetChildren())
        {
            if (child->IsShown())
                children.push_back(child);
        }
        // Guards against a pass on an empty or nearly empty list, for which the loops below would
        // check nothing.
        ASSERT_GT(children.size(), 20u);
        for (size_t i = 0; i < children.size(); ++i)
        {
            const wxRect a = children[i]->GetRect();
            // GetRect is relative to the scrolled view, so the position is turned into unscrolled
            // coordinates before it is compared with the virtual size.
            const wxPoint origin = panel->CalcUnscrolledPosition(a.GetTopLeft());
            EXPECT_LE(origin.x + a.width, area.x) << mode << ": " << describe(children[i]);
            EXPECT_LE(origin.y + a.height, area.y) << mode << ": " << describe(children[i]);
            for (size_t j = i + 1; j < children.size(); ++j)
                EXPECT_FALSE(a.Intersects(children[j]->GetRect()))
                    << mode << ": " << describe(children[i]) << " and " << describe(children[j]);
        }
    }
}
