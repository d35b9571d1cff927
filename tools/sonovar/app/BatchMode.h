#pragma once

#include <string>
#include <vector>

extern const char* const kBatchUsageText;

// The command-line batch mode: "-file <path>" and one of "-read", "-export",
// "-update" (in that order of precedence), with "-v" for verbose loading.
// Runs without any window or display.
class BatchMode
{
public:
    // args holds every argument, the program name first. Returns the exit code.
    int run(const std::vector<std::string>& args);

    const std::string& getPath() const { return m_path; }
    bool isVerbose() const { return m_verbose; }

private:
    int runRead();
    int runExport();
    int runUpdate();

    std::string m_path;
    bool m_verbose = false;
};

// Gives the process a console for batch output. The standard streams are
// already the terminal's on this platform; kept as the one place where that
// would change.
void attachConsole();
