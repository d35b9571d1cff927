#include "WindowStacking.h"
#include "X11WindowPid.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <vector>

namespace
{
// Windows of other test processes in the same display come and go while the
// tree is read: a request about one that is gone fails instead of ending the
// process.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// The top-level windows from the bottom up: as the window manager stacks its
// clients when one runs (it keeps them inside frames of its own), else the
// children of the root.
std::vector<Window> stackedWindows(Display* display)
{
    std::vector<Window> windows;
    const Atom stacking = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), stacking, 0, 4096, False, XA_WINDOW, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr)
    {
        if (format == 32)
        {
            const Window* clients = reinterpret_cast<Window*>(data);
            windows.assign(clients, clients + count);
        }
        XFree(data);
    }
    if (!windows.empty())
        return windows;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned childCount = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &childCount) && children != nullptr)
    {
        windows.assign(children, children + childCount);
        XFree(children);
    }
    return windows;
}

// Position, from the bottom, of the topmost viewable top-level window that
// this process shows under title; -1 when there is none.
int stackingPosition(Display* display, const wxString& title)
{
    const std::vector<Window> windows = stackedWindows(display);
    int position = -1;
    for (size_t i = 0; i < windows.size(); ++i)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, windows[i], &attributes) || attributes.map_state != IsViewable ||
            windowPid(display, windows[i]) != static_cast<long>(getpid()))
            continue;
        char* name = nullptr;
        if (XFetchName(display, windows[i], &name) && name != nullptr)
        {
            if (wxString::FromUTF8(name) == title)
                position = static_cast<int>(i);
            XFree(name);
        }
    }
    return position;
}
}

bool isStackedAbove(wxTopLevelWindow* upper, wxTopLevelWindow* lower)
{
    Display* display = wxGetX11Display();
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(ignoreXError);
    const int upperPosition = stackingPosition(display, upper->GetTitle());
    const int lowerPosition = stackingPosition(display, lower->GetTitle());
    XSync(display, False);
    XSetErrorHandler(previous);
    return upperPosition >= 0 && lowerPosition >= 0 && upperPosition > lowerPosition;
}
