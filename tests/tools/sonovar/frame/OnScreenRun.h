#pragma once

#include <string>

// A test of this program run as a designer sees the window: in a child process
// on an X display of a given screen size with a window manager, where frames
// are decorated and maximized. The child finds the screen size in an
// environment variable (its tests skip without it); the parent reads the
// child's whole output.

struct ChildRun
{
    int status = -1;
    std::string output;
};

// Runs the tests of this program that filter selects on a display of screen
// ("1280x800") with a window manager; variable holds screen in the child.
ChildRun runOnScreen(const std::string& screen, const std::string& filter, const char* variable);

// The toolkit's complaints in a child's output (GTK criticals and warnings),
// one line each; empty when there are none.
std::string toolkitComplaints(const std::string& output);
