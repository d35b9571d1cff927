#pragma once

#include <string>
#include <vector>

// The start-up shared by the window and the batch mode: process-wide
// services, then either one batch command or the signal to open the window.
class AppStartup
{
public:
    // Runs the start-up steps in order. With more than two arguments (program
    // name included) the batch command runs and its exit code is kept.
    void initialise(const std::vector<std::string>& args);
    // Releases what initialise set up for the process (the HTTPS client).
    void exit();

    // -1 in window mode; 0 or 1 once a batch command has run.
    int getExitCode() const { return m_exitCode; }
    bool isBatch() const { return m_exitCode >= 0; }
    const std::string& getTitle() const { return m_title; }
    // The project to open in the window: the single argument after the program name.
    const std::string& getProjectPath() const { return m_projectPath; }

private:
    int m_exitCode = -1;
    std::string m_title;
    std::string m_projectPath;
};
