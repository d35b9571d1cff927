/*
 * Gives each window test its own user folders, opens and shows the frames it asks for, and takes
 * them down in a fixed order. The application is started once and shared, while the folders are
 * new per test and reach the frame through environment variables set before it is built. Windows
 * belong to the toolkit and are followed through weak references, which turn null on deletion;
 * that is how closing is confirmed. Showing and closing both finish in the event loop, so each is
 * followed by a bounded wait.
 */
#include "GuiTest.h"

#include "GuiTestApp.h"
#include "Screenshot.h"
#include "sonovar/app/AppInfo.h"
#include "sonovar/frame/TessaroFrame.h"

#include <wx/frame.h>
#include <wx/utils.h>

#include <cstdlib>
#include <filesystem>

#include <X11/Xlib.h>

void GuiTest::SetUp()
{
    // Returns a text when the application cannot run; the assertion then ends the setup before any
    // folder or variable is touched.
    const std::string problem = GuiTestApp::start();
    ASSERT_EQ(problem, "") << "the window tests cannot run";

    folders.reset(new TempDir());
    m_home = folders->file("home");
    m_configHome = folders->file("config");
    m_dataHome = folders->file("data");
    for (const std::string* dir : {&m_home, &m_configHome, &m_dataHome})
        std::filesystem::create_directories(*dir);
    // The last argument replaces existing values, which keeps the user's real folders, and those
    // of the previous test, out of reach.
    setenv("HOME", m_home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", m_configHome.c_str(), 1);
    setenv("XDG_DATA_HOME", m_dataHome.c_str(), 1);
}

void GuiTest::TearDown()
{
    if (m_mainFrame)
        closeMainFrame();
    if (m_hostFrame)
    {
        wxWeakRef<wxFrame> host = m_hostFrame;
        host->Destroy();
        // Destroy on a top-level window only schedules the deletion, so the loop has to run until
        // the reference turns null.
        EXPECT_TRUE(waitUntil([&] { return !host; })) << "the host frame was not deleted";
    }
    runUntilIdle();
    // Checked after the windows are gone, so prompts raised while closing are counted too.
    prompts.verifyAllAnswered();
    // Last, because the windows may use files in these folders until they are deleted.
    folders.reset();
}

std::string GuiTest::userFolder() const
{
    return m_dataHome + "/" + makeAppTitle() + "/";
}

void GuiTest::writePreferences(const MainFrameOptions& options)
{
    std::filesystem::create_directories(userFolder());
    // With the default options this writes enable="true" timeMs="60000" for auto-save and
    // enable="false" for the update notification.
    writeFileBytes(preferencesPath(), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                      "<sonovarTool>\n"
                                      "    <autoSave enable=\"" +
                                          std::string(options.autoSaveEnabled ? "true" : "false") + "\" timeMs=\"" +
                                          std::to_string(options.autoSaveMs) +
                                          "\"/>\n"
                                          "    <notificationUpdate enable=\"" +
                                          std::string(options.updateNotification ? "true" : "false") +
                                          "\"/>\n"
                                          "</sonovarTool>\n");
}

TessaroFrame* GuiTest::openMainFrame(const MainFrameOptions& options)
{
    if (m_mainFrame)
    {
        // Records the failure without ending the test and hands back the open frame, so the caller
        // still gets a usable pointer. After closeMainFrame the reference is null and a new frame
        // may be opened.
        ADD_FAILURE() << "a test opens one main frame at a time";
        return m_mainFrame.get();
    }
    // Must come before the frame is constructed, so that the file is there when it starts.
    if (options.preferences == StartPreferences::Written)
        writePreferences(options);
    const std::string title = makeAppTitle();
    TessaroFrame* frame = new TessaroFrame(options.projectPath, kAppTitle, getVersionString(), kPackedVersion,
                                           wxString::FromUTF8(title), prompts, options.update);
    m_mainFrame = frame;
    if (options.maximized)
    {
        showMaximizedAndWait(frame);
        return frame;
    }
    // The frame asked to be maximized; a test's own place and size replace that.
    frame->Maximize(false);
    frame->SetSize(wxRect(options.position, options.size));
    showAndWait(frame);
    return frame;
}

void GuiTest::closeMainFrame()
{
    wxWeakRef<TessaroFrame> frame = m_mainFrame;
    // Makes a second call harmless, also when the test has already closed the frame itself.
    if (!frame)
        return;
    // The forced close cannot be vetoed by a handler, but the deletion still happens later in the
    // event loop.
    frame->Close(true);
    EXPECT_TRUE(waitUntil([&] { return !frame; })) << "the main frame was not deleted after closing";
}

wxFrame* GuiTest::openHostFrame(const wxSize& size)
{
    // Left hidden, so that the test can put its view inside before calling showAndWait.
    wxFrame* frame = new wxFrame(nullptr, wxID_ANY, "host", wxPoint(20, 20), size);
    m_hostFrame = frame;
    return frame;
}

void GuiTest::showAndWait(wxTopLevelWindow* window)
{
    // Taken before showing, because the window manager may resize the window for a moment; the
    // wait ends when this size is back.
    const wxSize size = window->GetSize();
    window->Show();
    EXPECT_TRUE(waitUntil([&] { return window->IsShownOnScreen() && window->GetSize() == size; }))
        << "the window did not appear at " << size.x << "x" << size.y;
    // The toolkit counts a window as shown before the X server has mapped it;
    // the server's answers are handled here, so none arrives after the test
    // has moved on (a late map would show a window the test hid again).
    XSync(wxGetX11Display(), False);
    runUntilIdle();
}

void GuiTest::showMaximizedAndWait(wxTopLevelWindow* window)
{
    window->Show();
    EXPECT_TRUE(waitUntil([&] { return window->IsShownOnScreen() && window->IsMaximized(); }))
        << "the window manager did not maximize the window";
    // The manager maps, decorates and sizes the window in several steps; done
    // once the size holds over a few rounds of events.
    XSync(wxGetX11Display(), False);
    wxSize size = window->GetSize();
    int steady = 0;
    // The result is not checked: if the size never settles, the wait runs out and the test goes on
    // with the current size.
    waitUntil([&] {
        runUntilIdle();
        const wxSize now = window->GetSize();
        // Counts rounds in a row with an unchanged size. After 1200, 1200, 1280 the count is back
        // at 0, and five more rounds at 1280 are needed.
        steady = now == size ? steady + 1 : 0;
        size = now;
        return steady >= 5;
    });
    runUntilIdle();
}

void GuiTest::screenshot(wxTopLevelWindow* window, const std::string& suffix)
{
    std::string error;
    const std::string path = takeScreenshot(window, suffix, error);
    // An empty path means failure. It is recorded without stopping the test, together with the
    // reason takeScreenshot left in error.
    EXPECT_NE(path, "") << "no screenshot: " << error;
}
