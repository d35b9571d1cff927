#include "Subprocess.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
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

long windowPid(Display* display, Window window)
{
    Atom netWmPid = XInternAtom(display, "_NET_WM_PID", False);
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
}

TEST(WindowModeTest, OpensTheTitledMainWindowAndClosesCleanly)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the test command runs the suite under xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XErrorHandler previousErrorHandler = XSetErrorHandler(ignoreXError);

    const std::string title = "KORVEL Sonovar Tool 10.0.1";
    TempDir home;
    const std::string userFolder = home.file("data/" + title + "/");
    std::filesystem::create_directories(userFolder);
    writeFileBytes(userFolder + "sonovarTool.xml", "<sonovarTool><notificationUpdate enable=\"false\"/></sonovarTool>");
    ProcessOptions options;
    options.withDisplay = true;
    options.environment = {"HOME=" + home.path(), "XDG_DATA_HOME=" + home.file("data"),
                           "XDG_CONFIG_HOME=" + home.file("config")};
    int pid = startTool({}, options);

    // The window appears once the toolkit has started: look again whenever the X server reports a change.
    Window window = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (window == 0 && std::chrono::steady_clock::now() < deadline)
    {
        window = findWindowNamed(display, DefaultRootWindow(display), title, pid);
        if (window == 0)
            waitForXEvents(display, std::chrono::milliseconds(200));
    }
    if (window == 0)
    {
        kill(pid, SIGKILL);
        waitTool(pid);
        XCloseDisplay(display);
        XSetErrorHandler(previousErrorHandler);
        FAIL() << "no window titled \"" << title << "\" appeared";
    }

    // A close sent before the toolkit handles it is lost: ask again until the process ends.
    int exitCode = -1;
    bool ended = false;
    const auto closeDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ended && std::chrono::steady_clock::now() < closeDeadline)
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
    XCloseDisplay(display);
    XSetErrorHandler(previousErrorHandler);
    ASSERT_TRUE(ended) << "the window did not close";
    EXPECT_EQ(exitCode, 0);
    // What the audio device logged at start-up, before the log file existed, comes first.
    EXPECT_EQ(readFileBytes(userFolder + "sonovarTool_log.txt"),
              "Warning: Failed to initialize sound system. Defaulting to NULL device.\r\nSound System\r\n"
              "  Driver: NULL\r\n[" +
                  title + "]\r\nLog folder: " + userFolder + "\r\n");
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
