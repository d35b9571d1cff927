#pragma once

#include "EventLoopWaits.h"
#include "ScriptedUserPrompts.h"
#include "sonovar/update/UpdateCheckOptions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/gdicmn.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <string>

class TessaroFrame;
class wxFrame;
class wxTopLevelWindow;

// The preferences file a test frame starts with.
enum class StartPreferences
{
    // Written before the frame is made: auto-save and update notification as
    // the options say.
    Written,
    // None: the frame writes the defaults, update notification on. Only for
    // tests that check the file is made; the options' update check then runs.
    Missing,
};

// An update check that sends nothing: it would wait a day before asking, and
// its server is a closed port on this machine. Closing the frame ends the wait.
inline UpdateCheckOptions silentUpdateCheck()
{
    UpdateCheckOptions options;
    options.serverAddress = "https://127.0.0.1:1";
    options.wait = std::chrono::hours(24);
    return options;
}

struct MainFrameOptions
{
    // Frames get an explicit place inside the test display (the window manager
    // would otherwise maximize them, as the frame asks), unless maximized.
    wxPoint position{20, 20};
    wxSize size{1200, 900};
    // As a designer sees it: the frame maximized by the window manager over the
    // whole screen of the test display.
    bool maximized = false;
    const char* projectPath = nullptr;
    StartPreferences preferences = StartPreferences::Written;
    bool autoSaveEnabled = true;
    int autoSaveMs = 60000;
    // Off unless the test serves the update check itself (on a server of its
    // own on 127.0.0.1, through these options).
    bool updateNotification = false;
    UpdateCheckOptions update = silentUpdateCheck();
};

// Fixture of every window test. One application per test process (started by
// the first test); per test a fresh HOME, XDG_CONFIG_HOME and XDG_DATA_HOME,
// scripted prompts, and the windows the test opens, closed again at the end.
class GuiTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // A new main frame, shown at the options' place and size.
    TessaroFrame* openMainFrame(const MainFrameOptions& options = {});
    // Closes the main frame the way the user does and waits until it is deleted.
    void closeMainFrame();
    // A plain frame to hold a view or panel under test; closed at the end.
    wxFrame* openHostFrame(const wxSize& size = wxSize(800, 600));
    // Shows the window and waits until it is on screen at its size.
    void showAndWait(wxTopLevelWindow* window);
    // Shows the window, maximized by the window manager, and waits until its
    // size has settled.
    void showMaximizedAndWait(wxTopLevelWindow* window);

    // A PNG of the window under <build>/screenshots/, named after the test.
    void screenshot(wxTopLevelWindow* window, const std::string& suffix = "");

    const std::string& homeDir() const { return m_home; }
    const std::string& configHome() const { return m_configHome; }
    const std::string& dataHome() const { return m_dataHome; }
    // The frame's user folder: XDG_DATA_HOME, the full title and a '/'.
    std::string userFolder() const;
    std::string preferencesPath() const { return userFolder() + "sonovarTool.xml"; }
    std::string logFilePath() const { return userFolder() + "sonovarTool_log.txt"; }

    ScriptedUserPrompts prompts;
    std::unique_ptr<TempDir> folders;

private:
    void writePreferences(const MainFrameOptions& options);

    std::string m_home;
    std::string m_configHome;
    std::string m_dataHome;
    wxWeakRef<TessaroFrame> m_mainFrame;
    wxWeakRef<wxFrame> m_hostFrame;
};
