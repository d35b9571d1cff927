/*
 * Drives the process's windows with mouse and keyboard input sent through the X server, running
 * the event loop between steps so that each one is handled before the next. The one-time probe
 * opens a frame of its own and clicks it with clickOn, the same helper the tests use, so a pass
 * covers that path. Clicks, text and keys go through wxUIActionSimulator, wheel turns through raw
 * XTEST button events.
 */
#include "SyntheticInput.h"

#include "EventLoopWaits.h"

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <cstdlib>
#include <X11/extensions/XTest.h>

namespace
{
std::string probe()
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(wxGetX11Display(), &eventBase, &errorBase, &major, &minor))
        return "the X server has no XTEST extension: synthetic input cannot reach the windows";

    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "input probe", wxPoint(40, 40), wxSize(200, 120));
    wxButton* button = new wxButton(frame, wxID_ANY, "probe");
    int clicks = 0;
    button->Bind(wxEVT_BUTTON, [&clicks](wxCommandEvent&) { ++clicks; });
    frame->Show();
    std::string problem;
    if (!waitUntil([&] { return button->IsShownOnScreen() && button->GetScreenRect().width > 0; }))
        problem = "the input probe's window never appeared";
    if (problem.empty())
    {
        runUntilIdle();
        clickOn(button);
        if (!waitUntil([&] { return clicks > 0; }))
            problem = "a synthetic click did not reach the probe window (XTEST present, input lost)";
    }
    // Destroy on a frame only queues the deletion. The event loop then carries it out while
    // clicks, which the button's handler refers to, still exists.
    frame->Destroy();
    runUntilIdle();
    return problem;
}
}

std::string syntheticInputProblem()
{
    // The text is computed at the first call and kept, so a failed probe is reported to later
    // callers without another try.
    static const std::string problem = probe();
    return problem;
}

void clickOn(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    wxUIActionSimulator input;
    input.MouseMove(rect.x + rect.width / 2, rect.y + rect.height / 2);
    runUntilIdle();
    input.MouseClick();
    runUntilIdle();
}

void typeText(const wxString& text)
{
    wxUIActionSimulator input;
    input.Text(text.utf8_string().c_str());
    runUntilIdle();
}

void pressEnter()
{
    wxUIActionSimulator input;
    input.Char(WXK_RETURN);
    runUntilIdle();
}

void turnWheel(wxWindow* window, int x, int y, int notches)
{
    const wxPoint screen = window->ClientToScreen(wxPoint(x, y));
    wxUIActionSimulator input;
    input.MouseMove(screen.x, screen.y);
    runUntilIdle();
    Display* display = wxGetX11Display();
    // With notches at 3, button 4 is pressed three times; with -2, button 5 twice. Zero selects
    // button 5, but the loop below then sends nothing.
    const unsigned int button = notches > 0 ? 4 : 5;
    for (int i = 0; i < std::abs(notches); ++i)
    {
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XFlush(display);
        runUntilIdle();
    }
}
