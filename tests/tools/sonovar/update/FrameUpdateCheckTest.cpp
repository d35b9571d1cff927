/*
 * Opens the main frame with its update check pointed at a local TLS server and checks what the
 * user sees, what the server receives and what is left running. Each test builds a server, passes
 * its address and a start delay in the frame's options, and waits for the worker's answer. The
 * worker only sets state; a poll timer tick on the GUI thread then shows the notice and joins the
 * worker. The closing tests cover the other way out, where the frame goes away during the delay or
 * in the middle of a transfer.
 */
#include "GuiTest.h"
#include "RecordingBrowserLauncher.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/update/ApplicationUpdateNotification.h"
#include "support/TestHttpsClient.h"
#include "support/TlsTestServer.h"

#include <wx/timer.h>

#include <atomic>

namespace
{
const std::string kRequestPath = "/update/sonovarToolUpdateCheckv9.php?version=10.0.1";

// The main frame's update check against a server of the test's own on
// 127.0.0.1, trusted through a test authority.
class FrameUpdateCheckTest : public GuiTest
{
protected:
    std::unique_ptr<TlsTestServer> serverReplying(const std::string& reply)
    {
        // The reply is captured by value because the handler runs for later requests, after the
        // caller's string may be gone.
        return std::make_unique<TlsTestServer>(
            client.authority.server.get(), client.authority.serverKey.get(),
            [reply](const TlsTestServer::Request&, TlsTestServer::Connection& connection) {
                connection.send(TlsTestServer::reply(200, "OK", reply));
            });
    }

    MainFrameOptions servedBy(const TlsTestServer& server, bool enabled, std::chrono::milliseconds wait)
    {
        MainFrameOptions options;
        options.updateNotification = enabled;
        options.update.serverAddress = server.url("127.0.0.1", "");
        options.update.wait = wait;
        // The launcher is a plain pointer to the fixture's recorder, so a download shows up in
        // browser.urls instead of opening a browser.
        options.update.launcher = &browser;
        return options;
    }

    // Waits for the worker's answer, then runs the poll's next tick at once.
    void pollAfterTheAnswer(ApplicationUpdateNotification* notification)
    {
        // checkDone is loaded atomically because the worker thread sets it while this thread keeps
        // running the event loop.
        ASSERT_TRUE(waitUntil([&] { return notification->getState().checkDone.load(); }))
            << "the update check did not finish";
        // Calling Notify directly stands for a timer tick and spares the test the rest of the 5000
        // ms interval.
        notification->getPollTimer()->Notify();
    }

    // Its authority supplies the certificate and key that the servers are given as raw pointers.
    // As a fixture member it outlives those servers, which are locals of the tests.
    TestHttpsClient client;
    RecordingBrowserLauncher browser;
};
}

TEST_F(FrameUpdateCheckTest, ANewerVersionShowsTheNoticeAndDownloadNowOpensTheDownloadPage)
{
    auto server = serverReplying("A0002;x;y");
    // The answer is scripted before the frame opens, since the notice can already appear while
    // openMainFrame runs.
    prompts.pressDownloadNow();
    TessaroFrame* frame = openMainFrame(servedBy(*server, true, std::chrono::milliseconds(0)));
    ApplicationUpdateNotification* notification = frame->getUpdateNotification();
    ASSERT_NE(notification, nullptr);
    ASSERT_TRUE(notification->isEnabled());
    wxTimer* poll = notification->getPollTimer();
    ASSERT_NE(poll, nullptr);
    EXPECT_EQ(poll->GetInterval(), 5000);
    // On a loaded machine the frame can take longer to open than the poll's first
    // tick, which then has already shown the notice.
    if (prompts.records().empty())
    {
        EXPECT_TRUE(poll->IsRunning());
        pollAfterTheAnswer(notification);
    }
    ASSERT_EQ(prompts.records().size(), 1u);
    const ScriptedUserPrompts::Record& notice = prompts.records()[0];
    EXPECT_EQ(notice.kind, PromptKind::UpdateNotice);
    EXPECT_EQ(notice.caption, "Update Available");
    EXPECT_EQ(notice.text, "New updated KORVEL Sonovar Tool available\nInstalled version 10.0.1\nLatest version 10.0.2");
    EXPECT_EQ(notice.parent, frame);
    EXPECT_EQ(browser.urls, std::vector<std::string>{kDownloadPageAddress});

    // The check ran once: the poll has stopped and the worker is joined.
    EXPECT_FALSE(poll->IsRunning());
    EXPECT_FALSE(notification->hasWorker());
    // One more tick after the check has ended must neither show a second notice nor need the
    // joined worker.
    poll->Notify();
    EXPECT_EQ(prompts.records().size(), 1u) << "the notice is shown once";
    const std::vector<TlsTestServer::Request> seen = server->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, kRequestPath) << "no drive answers here, so no id follows the version";
}

TEST_F(FrameUpdateCheckTest, NoNewerVersionShowsNothing)
{
    // A0001 is the installed version 10.0.1 itself, and -1 cannot be read as a version. Both must
    // end the check quietly, with the poll stopped and the worker joined.
    for (const char* reply : {"A0001;;", "-1;x;y"})
    {
        SCOPED_TRACE(reply);
        auto server = serverReplying(reply);
        TessaroFrame* frame = openMainFrame(servedBy(*server, true, std::chrono::milliseconds(0)));
        ApplicationUpdateNotification* notification = frame->getUpdateNotification();
        pollAfterTheAnswer(notification);
        EXPECT_TRUE(prompts.records().empty());
        EXPECT_FALSE(notification->getPollTimer()->IsRunning());
        EXPECT_FALSE(notification->hasWorker());
        EXPECT_EQ(server->requests().size(), 1u);
        // The frame is closed within the loop, while this round's server still exists, so that the
        // next round opens a fresh one.
        closeMainFrame();
    }
    EXPECT_TRUE(browser.urls.empty());
}

TEST_F(FrameUpdateCheckTest, WithThePreferenceOffNothingRuns)
{
    auto server = serverReplying("A0002;x;y");
    TessaroFrame* frame = openMainFrame(servedBy(*server, false, std::chrono::milliseconds(0)));
    ApplicationUpdateNotification* notification = frame->getUpdateNotification();
    ASSERT_NE(notification, nullptr);
    EXPECT_FALSE(notification->isEnabled());
    EXPECT_FALSE(notification->hasWorker());
    EXPECT_EQ(notification->getPollTimer(), nullptr);
    EXPECT_EQ(notification->getState().updateUrl, server->url("127.0.0.1", kRequestPath))
        << "the request text is built all the same";
    runUntilIdle();
    closeMainFrame();
    EXPECT_EQ(server->connections(), 0);
    EXPECT_TRUE(prompts.records().empty());
}

TEST_F(FrameUpdateCheckTest, ClosingDuringTheWaitSendsNothing)
{
    auto server = serverReplying("A0002;x;y");
    // With a delay of 24 hours the worker is certain to be still waiting when the frame closes, so
    // the close has to interrupt it.
    TessaroFrame* frame = openMainFrame(servedBy(*server, true, std::chrono::hours(24)));
    EXPECT_TRUE(frame->getUpdateNotification()->hasWorker());
    // Returns once the frame is deleted, which joins the worker.
    closeMainFrame();
    EXPECT_EQ(server->connections(), 0);
    // The log line is written after the delay, so its absence shows that the worker stopped before
    // it began the request.
    EXPECT_EQ(readFileBytes(logFilePath()).find("Check for updates"), std::string::npos);
    EXPECT_TRUE(prompts.records().empty());
}

TEST_F(FrameUpdateCheckTest, ClosingDuringATransferTheServerNeverAnswersEndsIt)
{
    // The flag is atomic because the server's handler sets it while this thread polls it.
    std::atomic<bool> requestSeen{false};
    TlsTestServer server(client.authority.server.get(), client.authority.serverKey.get(),
                         [&requestSeen](const TlsTestServer::Request&, TlsTestServer::Connection&) {
                             // Reads the request and never replies.
                             requestSeen = true;
                         });
    openMainFrame(servedBy(server, true, std::chrono::milliseconds(0)));
    ASSERT_TRUE(waitUntil([&] { return requestSeen.load(); })) << "the request never came";
    closeMainFrame();
    // Here the delay is zero and the request has arrived, so the line must be in the log. It names
    // the server's base address without path or query, and the log file ends it with a carriage
    // return and a line feed.
    EXPECT_NE(readFileBytes(logFilePath()).find("Check for updates (" + server.url("127.0.0.1", "") + ")\r\n"),
              std::string::npos);
    EXPECT_TRUE(prompts.records().empty());
}
