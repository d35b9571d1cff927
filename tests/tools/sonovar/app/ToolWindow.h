#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <string>

// Finding and closing the tool's main window from a test, over the X protocol.

// The top-level window with this title that belongs to the process: other
// tests' windows in the same display may carry the same title.
Window findWindowNamed(Display* display, Window root, const std::string& title, long pid);

// Windows of other tests in the same display come and go while the tree is
// searched: a request about one that is gone fails instead of ending the test.
int ignoreXError(Display*, XErrorEvent*);

// Blocks until the X server reports something or the time is up.
void waitForXEvents(Display* display, std::chrono::milliseconds timeout);

// Asks the window to close the way a window manager does.
void sendDeleteWindow(Display* display, Window window);

// The process's top-level window titled title, looked for again whenever the X server
// reports a change (the root's substructure is selected); 0 when none appears in time.
Window waitForWindowNamed(Display* display, const std::string& title, long pid, std::chrono::milliseconds timeout);

// Asks the window to close until the tool's process ends (a close sent before the toolkit
// handles it is lost); true once it has, with its exit code. A process still running at
// the time-out, or without a window, is killed.
bool closeToolWindow(Display* display, Window window, int pid, int& exitCode, std::chrono::milliseconds timeout);
