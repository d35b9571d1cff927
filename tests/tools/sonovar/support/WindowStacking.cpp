#include "WindowStacking.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

namespace
{
// Windows of other test processes in the same display come and go while the
// tree is read: a request about one that is gone fails instead of ending the
// process.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

long windowPid(Display* display, Window window)
{
    const Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display, window, netWmPid, 0, 1, False, XA_CARDINAL, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr)
    {
        if (count == 1 && format == 32)
            pid = *reinterpret_cast<long*>(data);
        XFree(data);
    }
    return pid;
}

// Position, from the bottom, of the topmost viewable child of the root that
// this process shows under title; -1 when there is none.
int stackingPosition(Display* display, const wxString& title)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return -1;
    int position = -1;
    for (unsigned i = 0; i < count; ++i)
    {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable ||
            windowPid(display, children[i]) != static_cast<long>(getpid()))
            continue;
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) && name != nullptr)
        {
            if (wxString::FromUTF8(name) == title)
                position = static_cast<int>(i);
            XFree(name);
        }
    }
    if (children != nullptr)
        XFree(children);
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
