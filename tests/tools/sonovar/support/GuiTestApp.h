#pragma once

#include <string>

// The one application object of a test process. Started by the first window
// test and ended when the process's tests are done. Before the toolkit starts,
// the process gets the environment every window test relies on: the X11
// backend, the Adwaita theme, the C.UTF-8 locale and a temporary HOME.
//
// While it runs, every modal dialog that does not go through IUserPrompts, and
// every toolkit assertion, fails the current test instead of waiting for a
// user. Toolkit log messages go to the standard error stream.
class GuiTestApp
{
public:
    // Starts the application once; the text of the problem when it cannot
    // (no X display, for one).
    static std::string start();
};
