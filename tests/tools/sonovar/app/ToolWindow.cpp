#include "ToolWindow.h"

#include "Subprocess.h"
#include "tools/sonovar/support/X11WindowPid.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <poll.h>

namespace
{
std::string windowName(Display* display, Window window)
{
    Atom netWmName = XInternAtom(display, "_NET_WM_NAME", False);
    Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, remaining = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(display, window, netWmName, 0, 1024, False, utf8, &type, &format, &count, &remaining,
                           &data) == Success &&
        data != nullptr)
    {
        name.assign(reinterpret_cast<char*>(data), count);
        XFree(data);
    }
    return name;
}
}

// The top-level window with this title that belongs to the process: other
// tests' windows in the same display may carry the same title.
Window findWindowNamed(Display* display, Window root, const std::string& title, long pid)
{
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        if (windowName(display, children[i]) == title && windowPid(display, children[i]) == pid)
            found = children[i];
        else
            found = findWindowNamed(display, children[i], title, pid);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Windows of other tests in the same display come and go while the tree is
// searched: a request about one that is gone fails instead of ending the test.
int ignoreXError(Display*, XErrorEvent*)
{
    return 0;
}

// Blocks until the X server reports something or the time is up.
void waitForXEvents(Display* display, std::chrono::milliseconds timeout)
{
    pollfd connection = {ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, static_cast<int>(timeout.count()));
    while (XPending(display) > 0)
    {
        XEvent event;
        XNextEvent(display, &event);
    }
}

// Asks the window to close the way a window manager does.
void sendDeleteWindow(Display* display, Window window)
{
    XEvent event = {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

Window waitForWindowNamed(Display* display, const std::string& title, long pid, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    Window window = 0;
    while (window == 0 && std::chrono::steady_clock::now() < deadline)
    {
        window = findWindowNamed(display, DefaultRootWindow(display), title, pid);
        if (window == 0)
            waitForXEvents(display, std::chrono::milliseconds(100));
    }
    return window;
}

bool closeToolWindow(Display* display, Window window, int pid, int& exitCode, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool ended = false;
    while (window != 0 && !ended && std::chrono::steady_clock::now() < deadline)
    {
        sendDeleteWindow(display, window);
        waitForXEvents(display, std::chrono::milliseconds(500));
        ended = tryWaitTool(pid, exitCode);
    }
    if (!ended)
    {
        kill(pid, SIGKILL);
        waitTool(pid);
    }
    return ended;
}
