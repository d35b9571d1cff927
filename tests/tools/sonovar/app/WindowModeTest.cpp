/*
 * Starts the tool in window mode against a real X display, finds its main window by title and
 * process id, closes it as a window manager would and checks the exit code and the log file. A
 * second test covers the start without a display. The order matters: root events are selected and
 * the error handler is set before the search begins.
 */
#include "Subprocess.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

// Last: X11 defines None.
#include "ToolWindow.h"

TEST(WindowModeTest, OpensTheTitledMainWindowAndClosesCleanly)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display (the test command runs the suite under xvfb-run)";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    // Lets window changes under the root wake the waiting search early instead of after its full
    // polling interval.
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    // Xlib's default handler ends the program on an error, and the handler applies to the whole
    // process, so the old one is put back on both paths.
    XErrorHandler previousErrorHandler = XSetErrorHandler(ignoreXError);

    const std::string title = "KORVEL Sonovar Tool 10.0.1";
    TempDir home;
    const std::string userFolder = home.file("data/" + title + "/");
    std::filesystem::create_directories(userFolder);
    writeFileBytes(userFolder + "sonovarTool.xml", "<sonovarTool><notificationUpdate enable=\"false\"/></sonovarTool>");
    ProcessOptions options;
    options.withDisplay = true;
    // Points the tool's data and settings at the temporary folder, where the log is read later.
    options.environment = {"HOME=" + home.path(), "XDG_DATA_HOME=" + home.file("data"),
                           "XDG_CONFIG_HOME=" + home.file("config")};
    int pid = startTool({}, options);

    const Window window = waitForWindowNamed(display, title, pid, std::chrono::seconds(60));
    if (window == 0)
    {
        kill(pid, SIGKILL);
        waitTool(pid);
        XCloseDisplay(display);
        XSetErrorHandler(previousErrorHandler);
        FAIL() << "no window titled \"" << title << "\" appeared";
    }

    int exitCode = -1;
    const bool ended = closeToolWindow(display, window, pid, exitCode, std::chrono::seconds(60));
    // Closing the display can still deliver pending errors, so the tolerant handler stays until
    // afterwards.
    XCloseDisplay(display);
    XSetErrorHandler(previousErrorHandler);
    ASSERT_TRUE(ended) << "the window did not close";
    EXPECT_EQ(exitCode, 0);
    // What the audio device logged at start-up, before the log file existed, comes first.
    EXPECT_EQ(readFileBytes(userFolder + "sonovarTool_log.txt"),
              "No sound output chosen (SONOVAR_AUDIO=none): using the NULL device.\r\nSound System\r\n"
              "  Driver: NULL\r\n[" +
                  title + "]\r\nLog folder: " + userFolder + "\r\n");
}

TEST(WindowModeTest, WithoutADisplayTheWindowModeFailsButBatchModeDoesNot)
{
    // Batch mode never touches the toolkit: no display is needed.
    ProcessResult batch = runTool({"-file", "car.kvtp"});
    EXPECT_EQ(batch.exitCode, 1);
    EXPECT_EQ(batch.err, "");

    // Default options strip DISPLAY from the child, even when the suite itself has one.
    ProcessResult window = runTool({});
    EXPECT_NE(window.exitCode, 0);
}
