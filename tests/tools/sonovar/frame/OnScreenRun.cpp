/*
 * Runs this test executable again through the own-display helper and a shell pipe, passes the
 * screen size in an environment variable, and picks the GTK complaints out of the collected
 * output.
 */
#include "OnScreenRun.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <sys/wait.h>

ChildRun runOnScreen(const std::string& screen, const std::string& filter, const char* variable)
{
    const std::string display = std::string(SONOVAR_TEST_DATA_DIR) + "/../support/own-display";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + display + "' --screen " + screen + " --window-manager '" + self +
                                "' '--gtest_filter=" + filter + "' 2>&1";
    // The child inherits the environment when popen starts it, so the variable is set before and
    // removed right after, which keeps it out of later children.
    setenv(variable, screen.c_str(), 1);
    ChildRun run;
    FILE* pipe = popen(command.c_str(), "r");
    unsetenv(variable);
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    // -1 when the shell did not exit normally, the same value a failed popen leaves.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::string toolkitComplaints(const std::string& output)
{
    std::istringstream lines(output);
    std::string complaints;
    for (std::string line; std::getline(lines, line);)
    {
        if (line.find("Gtk-CRITICAL") != std::string::npos || line.find("Gtk-WARNING") != std::string::npos)
            complaints += line + "\n";
    }
    return complaints;
}
