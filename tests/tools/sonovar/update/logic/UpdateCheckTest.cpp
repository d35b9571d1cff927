/*
 * Tests the update check below the user interface: reading the server's reply, building the
 * request address, the check routine itself and the thread that runs it. The check tests fill an
 * UpdateCheckState, point it at a local TLS server and run runUpdateCheck, either directly on the
 * test's thread or through a WorkerThread when a stop is to interrupt it. The state carries both
 * the input (address, installed version, delay) and the outcome. It is read once the routine has
 * returned or the worker is joined.
 */
#include "sonovar/update/logic/UpdateCheck.h"
#include "sonovar/update/logic/WorkerThread.h"
#include "support/CapturedLog.h"
#include "support/TestHttpsClient.h"
#include "support/TlsTestServer.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <chrono>
#include <future>
#include <memory>

namespace
{
// Version 10.0.1 with one byte for each part: 0x0A, 0x00 and 0x01.
constexpr uint32_t kInstalled = 0x000A0001;
const std::string kRequestPath = "/update/sonovarToolUpdateCheckv9.php?version=10.0.1";

// A server on 127.0.0.1 that answers every request with the reply.
std::unique_ptr<TlsTestServer> replyingServer(const TestAuthority& authority, const std::string& reply)
{
    // The handler keeps its own copy of the reply, since it runs after this function has returned.
    return std::make_unique<TlsTestServer>(
        authority.server.get(), authority.serverKey.get(),
        [reply](const TlsTestServer::Request&, TlsTestServer::Connection& connection) {
            connection.send(TlsTestServer::reply(200, "OK", reply));
        });
}

std::string serverBase(const TlsTestServer& server)
{
    return server.url("127.0.0.1", "");
}

void prepare(UpdateCheckState& state, const std::string& url, std::chrono::milliseconds wait)
{
    state.updateUrl = url;
    state.installedVersion = kInstalled;
    // The latest version starts equal to the installed one, so a check without a readable answer
    // leaves it at kInstalled, which the tests look for.
    state.latestVersion = kInstalled;
    state.wait = wait;
}
}

TEST(UpdateReplyTest, ReadsTheLatestVersionFromTheFirstOfAtLeastThreeFields)
{
    // The first field is hexadecimal, with leading spaces and a 0x prefix allowed, and is read up
    // to the first other character: a0002-beta gives 0x000A0002 and none gives 0. A sign, a value
    // above 0xFFFFFF or fewer than three fields makes the reply unreadable.
    const struct
    {
        const char* reply;
        bool readable;
        uint32_t version;
    } cases[] = {
        {"A0002;x;y", true, 0x000A0002},
        {"A0001;;", true, 0x000A0001},
        {"A0000;x;y", true, 0x000A0000},
        {"\xEF\xBB\xBF" "A0002;x;y", true, 0x000A0002},
        {"  0xA0002;x;y;z", true, 0x000A0002},
        {"a0002-beta;x;y", true, 0x000A0002},
        {"FFFFFF;x;y", true, 0x00FFFFFF},
        {"0x;x;y", true, 0},
        {"none;x;y", true, 0},
        {"A0002;x", false, 0},
        {"A0002", false, 0},
        {"", false, 0},
        {"-1;x;y", false, 0},
        {"+A0002;x;y", false, 0},
        {" -A0002;x;y", false, 0},
        {"1000000;x;y", false, 0},
        {"FFFFFFFFFFFFFFFF;x;y", false, 0},
        // The byte-order mark counts only at the very start.
        {" \xEF\xBB\xBF" "A0002;x;y", true, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.reply);
        // A starting value that no case yields shows whether the function wrote to its output.
        uint32_t latest = 12345;
        EXPECT_EQ(readLatestVersion(c.reply, latest), c.readable);
        EXPECT_EQ(latest, c.readable ? c.version : 12345u) << "an unreadable reply leaves the version alone";
    }
}

TEST(UpdateUrlTest, CarriesTheVersionAndTheSerialOfTheFirstDriveThatAnswers)
{
    // This platform has no drives: the request ends after the version.
    EXPECT_EQ(makeUpdateUrl("https://update.example", "10.0.1"),
              "https://update.example/update/sonovarToolUpdateCheckv9.php?version=10.0.1");

    // The serial is appended in lowercase hexadecimal without leading zeros, so 0x00AB12CD becomes
    // ab12cd. In the first case the other letters answer too, but with serial 7, so asking one of
    // them first would give id=7. The Z: case shows that the search reaches the last letter and
    // that a serial of 0 still counts as an answer.
    const struct
    {
        const char* name;
        VolumeSerialQuery query;
        const char* end;
    } cases[] = {
        {"C: answers", [](char drive, uint32_t& serial) { serial = drive == 'C' ? 0x00AB12CDu : 7u; return true; },
         "10.0.1&id=ab12cd"},
        {"E: is the first", [](char drive, uint32_t& serial) { serial = 0xF00D0001u; return drive >= 'E'; },
         "10.0.1&id=f00d0001"},
        {"only Z:", [](char drive, uint32_t& serial) { serial = 0; return drive == 'Z'; }, "10.0.1&id=0"},
        {"no drive", [](char, uint32_t&) { return false; }, "10.0.1"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(makeUpdateUrl("https://u.example", "10.0.1", c.query),
                  std::string("https://u.example/update/sonovarToolUpdateCheckv9.php?version=") + c.end);
    }
    // The base ends before the first slash after the host, keeping the port. An address without a
    // path comes back whole.
    EXPECT_EQ(updateServerBase("https://127.0.0.1:4433/update/x.php?version=10.0.1"), "https://127.0.0.1:4433");
    EXPECT_EQ(updateServerBase("https://update.example"), "https://update.example");
}

TEST(UpdateAddressesTest, AreAllHttps)
{
    // A search with rfind from position 0 can match only at the start, so the result 0 means that
    // the address begins with https.
    for (const char* address : {kUpdateServerAddress, kUpdateReferer, kDownloadPageAddress})
        EXPECT_EQ(std::string(address).rfind("https://", 0), 0u) << address;
}

class UpdateCheckTest : public ::testing::Test
{
protected:
    TestHttpsClient client;
};

TEST_F(UpdateCheckTest, AsksTheServerOnceAndStoresANewerVersion)
{
    // The literal is split after the byte-order mark because a hexadecimal escape takes in as many
    // hex digits as follow, and the A of A0002 is one.
    auto server = replyingServer(client.authority, "\xEF\xBB\xBF" "A0002;x;y");
    UpdateCheckState state;
    prepare(state, serverBase(*server) + kRequestPath, std::chrono::milliseconds(0));
    CapturedLog log;
    StopSignal stop;
    runUpdateCheck(&state, stop);

    EXPECT_TRUE(state.checkDone);
    EXPECT_TRUE(state.updateAvailable);
    EXPECT_EQ(state.latestVersion, 0x000A0002u);
    EXPECT_EQ(log.logged, "Check for updates (" + serverBase(*server) + ")\n");
    EXPECT_EQ(log.warned + log.errors, "");

    const std::vector<TlsTestServer::Request> seen = server->requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, kRequestPath);
    // The line breaks on both sides make the search match a whole header line instead of part of
    // another value.
    EXPECT_NE(seen[0].head.find("\r\nUser-Agent: KORVEL Engine\r\n"), std::string::npos) << seen[0].head;
    EXPECT_NE(seen[0].head.find(std::string("\r\nReferer: ") + kUpdateReferer + "\r\n"), std::string::npos)
        << seen[0].head;
}

TEST_F(UpdateCheckTest, OnlyANewerReadableVersionIsAnUpdate)
{
    // The start is 10 bytes long, so 4086 bytes of padding bring the reply to exactly 4096. One
    // byte more and the reply is not used at all, although its version field is the same.
    const std::string padded = "A0002;x;y;" + std::string(4096 - 10, 'p');
    const struct
    {
        const char* name;
        std::string reply;
        bool update;
        uint32_t latest;
    } cases[] = {
        {"newer", "A0002;x;y", true, 0x000A0002},
        {"4 KiB", padded, true, 0x000A0002},
        {"4 KiB and one byte", padded + "p", false, kInstalled},
        {"two empty fields", "A0001;;", false, 0x000A0001},
        {"older", "A0000;x;y", false, 0x000A0000},
        {"two fields", "A0002;x", false, kInstalled},
        {"signed", "-1;x;y", false, kInstalled},
        {"error page", "<html>Not here</html>", false, kInstalled},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto server = replyingServer(client.authority, c.reply);
        UpdateCheckState state;
        prepare(state, serverBase(*server) + kRequestPath, std::chrono::milliseconds(0));
        StopSignal stop;
        runUpdateCheck(&state, stop);
        EXPECT_EQ(server->requests().size(), 1u);
        EXPECT_TRUE(state.checkDone);
        // Being stored and being an update are separate: the older reply sets the latest version
        // to 0x000A0000 and still reports no update.
        EXPECT_EQ(state.updateAvailable, c.update);
        EXPECT_EQ(state.latestVersion, c.latest);
    }
}

TEST_F(UpdateCheckTest, AnUntrustedOrAbsentServerGivesNoAnswer)
{
    // This authority is not the one belonging to the client, so the server's certificate does not
    // verify.
    TestAuthority stranger("sonovarTool Stranger CA");
    TlsTestServer untrusted(stranger.server.get(), stranger.serverKey.get(),
                            [](const TlsTestServer::Request&, TlsTestServer::Connection& connection) {
                                connection.send(TlsTestServer::reply(200, "OK", "A0002;x;y"));
                            });
    for (const std::string& base : {serverBase(untrusted), std::string("http://127.0.0.1:1")})
    {
        SCOPED_TRACE(base);
        UpdateCheckState state;
        prepare(state, base + kRequestPath, std::chrono::milliseconds(0));
        StopSignal stop;
        runUpdateCheck(&state, stop);
        EXPECT_TRUE(state.checkDone);
        EXPECT_FALSE(state.updateAvailable);
        EXPECT_EQ(state.latestVersion, kInstalled);
    }
    // The connection fails at the certificate, before any request is sent, so the address and its
    // query do not reach this server.
    EXPECT_TRUE(untrusted.requests().empty());
}

TEST_F(UpdateCheckTest, AStopDuringTheWaitSendsNothing)
{
    auto server = replyingServer(client.authority, "A0002;x;y");
    UpdateCheckState state;
    // A delay of 24 hours leaves the stop as the only way for the worker to finish during the
    // test.
    prepare(state, serverBase(*server) + kRequestPath, std::chrono::hours(24));
    CapturedLog log;
    {
        WorkerThread worker(runUpdateCheck, &state, "KORVEL UpdateNotification");
        ASSERT_TRUE(startThread(worker));
        // Returns as soon as the worker has seen the stop.
        joinThread(worker);
        EXPECT_FALSE(worker.thread.running);
    }
    // The check counts as done even when it was stopped, so code that polls this flag does not
    // wait forever.
    EXPECT_TRUE(state.checkDone);
    EXPECT_FALSE(state.updateAvailable);
    EXPECT_EQ(server->connections(), 0);
    EXPECT_EQ(log.logged, "");
}

TEST_F(UpdateCheckTest, AStopEndsATransferTheServerNeverAnswers)
{
    // A promise can be fulfilled only once, which suits a check that sends a single request. It is
    // declared before the server, whose handler refers to it, and so is destroyed after it.
    std::promise<void> requestSeen;
    TlsTestServer server(client.authority.server.get(), client.authority.serverKey.get(),
                         [&requestSeen](const TlsTestServer::Request&, TlsTestServer::Connection&) {
                             // Reads the request and never replies.
                             requestSeen.set_value();
                         });
    UpdateCheckState state;
    prepare(state, serverBase(server) + kRequestPath, std::chrono::milliseconds(0));
    WorkerThread worker(runUpdateCheck, &state, "KORVEL UpdateNotification");
    ASSERT_TRUE(startThread(worker));
    // The time limit turns a request that does not arrive into a test failure instead of a hang.
    ASSERT_EQ(requestSeen.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    // Joining now means that the stop has to break off a transfer in progress, because the server
    // will not end it.
    joinThread(worker);
    EXPECT_TRUE(state.checkDone);
    EXPECT_FALSE(state.updateAvailable);
    EXPECT_EQ(state.latestVersion, kInstalled);
}

TEST(WorkerThreadTest, RunsTheRoutineOnAThreadNamedForDebuggers)
{
    struct Seen
    {
        char name[32] = {};
        bool stopSeen = false;
    } seen;
    // The lambda captures nothing, so it can serve as a plain routine like runUpdateCheck; the
    // results travel through the argument pointer.
    WorkerThread worker(
        [](void* argument, StopSignal& stop) {
            Seen* seen = static_cast<Seen*>(argument);
            pthread_getname_np(pthread_self(), seen->name, sizeof seen->name);
            // The wait returns true when a stop ends it. The 24 hours keep the timeout from ending
            // it first.
            seen->stopSeen = stop.waitFor(std::chrono::hours(24));
        },
        &seen, "KORVEL UpdateNotification");
    ASSERT_TRUE(startThread(worker));
    joinThread(worker);
    // Linux limits a thread name to 16 bytes including the final zero. The fields are read without
    // a lock because the thread has been joined.
    EXPECT_STREQ(seen.name, "KORVEL UpdateNo") << "the system keeps 15 bytes of the name";
    EXPECT_TRUE(seen.stopSeen);
}
