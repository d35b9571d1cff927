#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// This test program run again on an X display of its own of the given screen
// size (as "1600x1000") with a window manager, as a designer's desktop: the
// suites of filter only, with variable set to the screen size in its
// environment (a child suite skips its tests without it). Its standard output
// and error, and its exit status (-1 when it did not exit).
struct OwnScreenRun
{
    int status = -1;
    std::string output;
};

inline OwnScreenRun runOnOwnScreen(const std::string& filter, const char* variable, const std::string& screen)
{
    const std::string display = std::string(SONOVAR_TEST_DATA_DIR) + "/../support/own-display";
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string command = "'" + display + "' --screen " + screen + " --window-manager '" + self +
                                "' --gtest_filter='" + filter + "' 2>&1";
    setenv(variable, screen.c_str(), 1);
    OwnScreenRun run;
    FILE* pipe = popen(command.c_str(), "r");
    unsetenv(variable);
    if (pipe == nullptr)
        return run;
    char buffer[4096];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        run.output.append(buffer, n);
    const int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
