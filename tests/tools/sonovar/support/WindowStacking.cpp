#include "WindowStacking.h"

#include <wx/toplevel.h>
#include <wx/utils.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{
// Position of the topmost viewable child of the root titled title, from the
// bottom; -1 when there is none.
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
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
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
    const int upperPosition = stackingPosition(display, upper->GetTitle());
    const int lowerPosition = stackingPosition(display, lower->GetTitle());
    return upperPosition >= 0 && lowerPosition >= 0 && upperPosition > lowerPosition;
}
