#pragma once

#include <string>
#include <vector>

struct ProcessResult
{
    int exitCode = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

struct ProcessOptions
{
    bool withDisplay = false;  // keep DISPLAY; otherwise it is removed from the environment
    std::string workingDirectory;
    // "NAME=value" entries that replace or add to the inherited environment. Unless one
    // names SONOVAR_AUDIO, the tool runs with SONOVAR_AUDIO=none (the silent device), so
    // that every machine gives it the same audio device and loader table.
    std::vector<std::string> environment;
};

// Starts sonovarTool with the arguments (the program name is added) and waits for it.
ProcessResult runTool(const std::vector<std::string>& args, const ProcessOptions& options = {});

// Starts sonovarTool without waiting; returns its process id. Its standard output and
// error streams go to the given files (when not empty), else to the test's own.
int startTool(const std::vector<std::string>& args, const ProcessOptions& options = {},
              const std::string& outPath = std::string(), const std::string& errPath = std::string());
// Waits for the process; its exit code, or -1 when it did not exit normally.
int waitTool(int pid);
// Without waiting: true once the process has ended, with exitCode as waitTool gives it.
bool tryWaitTool(int pid, int& exitCode);
