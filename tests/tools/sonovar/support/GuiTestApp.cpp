#include "sonovar/app/ToolkitSetup.h"
#include "GuiTestApp.h"

#include "ModalDialogGuard.h"
#include "base/Logger.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/image.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <memory>

namespace
{
class TestApplication : public wxApp
{
public:
    bool OnInit() override { return true; }

    // A failed toolkit assertion fails the test; the default would open a dialog.
    void OnAssertFailure(const wxChar* file, int line, const wxChar* func, const wxChar* cond,
                         const wxChar* msg) override
    {
        ADD_FAILURE() << "toolkit assertion failed: " << wxString(cond) << " in " << wxString(func) << " ("
                      << wxString(file) << ":" << line << ") " << wxString(msg);
    }
};

struct RunningApp
{
    std::unique_ptr<TempDir> home;
    std::unique_ptr<wxEventLoopBase> loop;
    std::unique_ptr<ModalDialogGuard> guard;
    wxLog* previousLog = nullptr;
};

RunningApp* g_app = nullptr;
std::string g_startProblem;
bool g_startTried = false;

void prepareEnvironment(const std::string& home)
{
    setenv("GDK_BACKEND", "x11", 1);
    setenv("GTK_THEME", "Adwaita", 1);
    setenv("LANG", "C.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LANGUAGE");
    setenv("HOME", home.c_str(), 1);
    // No accessibility bus and no settings daemon: nothing outside the process answers.
    setenv("NO_AT_BRIDGE", "1", 1);
    setenv("GSETTINGS_BACKEND", "memory", 1);
}

void stopApp()
{
    if (g_app == nullptr)
        return;
    g_app->guard.reset();
    wxEventLoopBase::SetActive(nullptr);
    g_app->loop.reset();
    delete wxLog::SetActiveTarget(g_app->previousLog);
    wxEntryCleanup();
    delete g_app;
    g_app = nullptr;
}

// Ends the application after the last test of the process.
class GuiTestEnvironment : public ::testing::Environment
{
public:
    void TearDown() override { stopApp(); }
};

const ::testing::Environment* const g_environment = ::testing::AddGlobalTestEnvironment(new GuiTestEnvironment);
}

std::string GuiTestApp::start()
{
    if (g_startTried)
        return g_startProblem;
    g_startTried = true;
    (void)g_environment;
    // The application's start-up registers the native file loader before any window.
    registerNativeLoaderOnce();

    if (std::getenv("DISPLAY") == nullptr)
    {
        g_startProblem = "no X display: run the window tests under xvfb-run (./scripts/test does)";
        return g_startProblem;
    }

    // The frames the tests open are not the process's start-up: what earlier
    // tests logged without a sink stays out of their log views and files.
    Logger::instance()->endStartUp();
    std::unique_ptr<RunningApp> app(new RunningApp());
    app->home.reset(new TempDir());
    prepareEnvironment(app->home->path());
    prepareToolkit();

    wxApp::SetInstance(new TestApplication());
    int argc = 1;
    char name[] = "sonovar-window-tests";
    char* argv[] = {name, nullptr};
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit())
    {
        g_startProblem = "the window toolkit did not start on DISPLAY=" + std::string(std::getenv("DISPLAY"));
        return g_startProblem;
    }
    app->loop.reset(new wxGUIEventLoop());
    wxEventLoopBase::SetActive(app->loop.get());
    app->guard.reset(new ModalDialogGuard());
    app->previousLog = wxLog::SetActiveTarget(new wxLogStderr());
    wxImage::AddHandler(new wxPNGHandler());
    g_app = app.release();
    return g_startProblem;
}
