#include "Subprocess.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <string>
#include <thread>
#include <sys/wait.h>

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

Window findWindowNamed(Display* display, Window root, const std::string& title)
{
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, root, &rootReturn, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && found == 0; ++i)
    {
        if (windowName(display, children[i]) == title)
            found = children[i];
        else
            found = findWindowNamed(display, children[i], title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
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
}

TEST(WindowModeTest, OpensTheTitledMainWindowAndClosesCleanly)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the test command runs the suite under xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);

    ProcessOptions options;
    options.withDisplay = true;
    int pid = startTool({}, options);

    // The window appears once the toolkit has started; poll for it.
    Window window = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window == 0 && std::chrono::steady_clock::now() < deadline)
    {
        window = findWindowNamed(display, DefaultRootWindow(display), "KORVEL Sonovar Tool 10.0.1");
        if (window == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (window == 0)
    {
        kill(pid, SIGKILL);
        waitTool(pid);
        XCloseDisplay(display);
        FAIL() << "no window titled \"KORVEL Sonovar Tool 10.0.1\" appeared";
    }

    sendDeleteWindow(display, window);
    EXPECT_EQ(waitTool(pid), 0);
    XCloseDisplay(display);
}

TEST(WindowModeTest, WithoutADisplayTheWindowModeFailsButBatchModeDoesNot)
{
    // Batch mode never touches the toolkit: no display is needed.
    ProcessResult batch = runTool({"-file", "car.kvtp"});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(batch.err, "");

    ProcessResult window = runTool({});
    EXPECT_NE(window.exitCode, 0);
}
