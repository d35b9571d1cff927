/*
 * Runs CurlHTTPSRequest against real TLS servers started by the tests, to show which servers it
 * accepts and how a transfer ends when it is refused, aborted, too long or redirected too often.
 * The fixture makes one authority for the whole suite and initialises the client with it as the
 * sole trusted certificate. A test then starts a server with a certificate and a handler, calls
 * init() on a new request, sets its options and calls get(). A transfer that fails is expected to
 * give a curl error code and an empty response, never a partial body.
 */
#include "support/TlsTestServer.h"

#include "base/io/net/CurlHTTPSRequest.h"
#include "base/io/net/HttpsClient.h"
#include "base/io/net/TrustedCertificates.h"
#include "support/CapturedLog.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
constexpr long kDay = 86400;

// Every byte value, repeated past several TLS records.
std::string binaryBody()
{
    std::string body;
    // The i / 256 term shifts the pattern by one for each block of 256 bytes: byte 0 is 0, but
    // byte 256 is 1. Without it all blocks would be equal, and a lost or swapped one could go
    // unnoticed.
    for (int i = 0; i < 300000; ++i)
        body += static_cast<char>((i * 7 + i / 256) & 0xFF);
    return body;
}

// Serves "/" with the body, "/missing" as a 404 page, and "/hop/<n>" as a
// chain of n redirects that ends in "arrived".
void serveSite(const TlsTestServer::Request& request, TlsTestServer::Connection& connection)
{
    // Built on the first request and reused later. Initialising a function-local static is
    // thread-safe, so the handler may run on a server thread.
    static const std::string body = binaryBody();
    if (request.path == "/")
        connection.send(TlsTestServer::reply(200, "OK", body));
    else if (request.path == "/missing")
        connection.send(TlsTestServer::reply(404, "Not Found", "<html>no such page</html>"));
    else if (request.path.rfind("/hop/", 0) == 0)
    {
        // The prefix "/hop/" is five characters long, so "/hop/30" gives 30 and redirects to
        // "/hop/29". Reaching "/hop/0" takes 30 redirects and 31 requests.
        int remaining = std::stoi(request.path.substr(5));
        if (remaining == 0)
            connection.send(TlsTestServer::reply(200, "OK", "arrived"));
        else
            connection.send(TlsTestServer::reply(302, "Found", "moved",
                                                 "Location: /hop/" + std::to_string(remaining - 1) + "\r\n"));
    }
    else
        connection.send(TlsTestServer::reply(500, "Unexpected", ""));
}

// The client trusts one test authority, loaded from a bundle the way start-up
// loads the system's.
class CurlHTTPSRequestTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        authority = new TestAuthority;
        bundleDir = new TempDir;
        std::string path = bundleDir->file("trusted.pem");
        writeFileBytes(path, certificatePem(authority->certificate.get()));
        // The override has to be in place when initHttpsClient() reads the bundle, and may end
        // afterwards because the loaded list stays in memory.
        BundleOverride bundle(path);
        initHttpsClient();
    }
    static void TearDownTestSuite()
    {
        // Undoes the set-up in reverse order, with the client released before the things it was
        // started from.
        releaseHttpsClient();
        delete bundleDir;
        delete authority;
    }

    void SetUp() override
    {
        // A fatal failure here skips the test body. The list must hold exactly one certificate, or
        // the refusals below would not show what they claim.
        ASSERT_TRUE(httpsInitialized);
        ASSERT_EQ(trustedCertificates().size(), 1u);
    }

    std::unique_ptr<TlsTestServer> serverWith(X509* certificate,
                                              TlsTestServer::Handler handler = serveSite) const
    {
        // The server proves itself with serverKey, so the certificate passed in must belong to
        // that key. Otherwise the handshake would fail for a reason other than trust.
        return std::make_unique<TlsTestServer>(certificate, authority->serverKey.get(), std::move(handler));
    }

    // GoogleTest constructs a new fixture object for each test, so what the suite shares has to be
    // static.
    static TestAuthority* authority;
    static TempDir* bundleDir;
};

TestAuthority* CurlHTTPSRequestTest::authority = nullptr;
TempDir* CurlHTTPSRequestTest::bundleDir = nullptr;
}

TEST_F(CurlHTTPSRequestTest, FetchesTheBodyByteExactFromATrustedServer)
{
    auto server = serverWith(authority->server.get());
    // An address and a host name are matched against different entries of the certificate, so both
    // forms are tried.
    for (const char* host : {"127.0.0.1", "localhost"})
    {
        SCOPED_TRACE(host);
        std::atomic<bool> stop{false};
        CurlHTTPSRequest request;
        ASSERT_TRUE(request.init());
        // The flag is attached but stays false, which must not disturb the transfer.
        request.setAbortFlag(&stop);
        EXPECT_EQ(request.get(server->url(host, "/")), CURLE_OK);
        // Compared inside EXPECT_TRUE because EXPECT_EQ would print the 300000-byte bodies on a
        // mismatch.
        EXPECT_TRUE(request.getResponse() == binaryBody()) << "body of " << request.getResponse().size() << " bytes";
    }
}

TEST_F(CurlHTTPSRequestTest, HttpErrorPageIsABodyNotAFailure)
{
    auto server = serverWith(authority->server.get());
    CurlHTTPSRequest request;
    ASSERT_TRUE(request.init());
    // The result describes the transfer, not the HTTP status, so CURLE_OK does not mean that the
    // server answered 200.
    EXPECT_EQ(request.get(server->url("127.0.0.1", "/missing")), CURLE_OK);
    EXPECT_EQ(request.getResponse(), "<html>no such page</html>");
}

TEST_F(CurlHTTPSRequestTest, SendsUserAgentAndReferer)
{
    auto server = serverWith(authority->server.get());
    CurlHTTPSRequest request;
    ASSERT_TRUE(request.init());
    request.setUserAgent("KORVEL Engine");
    request.setReferer("http://www.example.invalid/");
    ASSERT_EQ(request.get(server->url("127.0.0.1", "/missing")), CURLE_OK);
    std::vector<TlsTestServer::Request> seen = server->requests();
    ASSERT_EQ(seen.size(), 1u);
    // With a start position of 0, rfind matches at the beginning or not at all. The header
    // searches include the preceding line break, so they match a whole header line rather than the
    // end of a longer name.
    EXPECT_EQ(seen[0].head.rfind("GET /missing HTTP/1.1\r\n", 0), 0u) << seen[0].head;
    EXPECT_NE(seen[0].head.find("\r\nUser-Agent: KORVEL Engine\r\n"), std::string::npos) << seen[0].head;
    EXPECT_NE(seen[0].head.find("\r\nReferer: http://www.example.invalid/\r\n"), std::string::npos) << seen[0].head;
}

TEST_F(CurlHTTPSRequestTest, RefusesServersItCannotTrust)
{
    KeyPtr ownKey = makeKey();
    // Each certificate fails in one respect. The self-signed one has the right names but no
    // trusted issuer, the second has a trusted issuer but other names, and the last two have
    // periods that ended a day ago or begin in a day.
    struct Case
    {
        const char* name;
        CertificatePtr certificate;
    } cases[] = {
        {"self-signed", makeCertificate({"localhost", {"localhost"}, {"127.0.0.1"}}, authority->serverKey.get())},
        {"another host", authority->issue({"other.example", {"other.example"}, {"192.0.2.1"}})},
        {"expired", authority->issue({"localhost", {"localhost"}, {"127.0.0.1"}, -2 * kDay, -kDay})},
        {"not yet valid", authority->issue({"localhost", {"localhost"}, {"127.0.0.1"}, kDay, 2 * kDay})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto server = serverWith(c.certificate.get());
        CapturedLog log;
        CurlHTTPSRequest request;
        ASSERT_TRUE(request.init());
        EXPECT_EQ(request.get(server->url("127.0.0.1", "/")), CURLE_PEER_FAILED_VERIFICATION);
        EXPECT_EQ(request.getResponse(), "");
        // Verification belongs to the handshake, so the connection ends before any HTTP data is
        // sent.
        EXPECT_TRUE(server->requests().empty()) << "no request may reach an untrusted server";
        EXPECT_EQ(log.logged + log.warned + log.errors, "");
    }
}

TEST_F(CurlHTTPSRequestTest, TrustsNoAuthorityOutsideTheLoadedList)
{
    // A second authority is in the bundle now, but the list was loaded before it
    // came: neither libcurl's nor OpenSSL's own defaults may add it.
    TestAuthority other("sonovarTool Other CA");
    std::string path = bundleDir->file("later.pem");
    writeFileBytes(path, certificatePem(other.certificate.get()));
    BundleOverride bundle(path);
    // This server's certificate and key belong together, so the unknown issuer is the one thing
    // left to refuse.
    TlsTestServer server(other.server.get(), other.serverKey.get(), serveSite);
    CurlHTTPSRequest request;
    ASSERT_TRUE(request.init());
    EXPECT_EQ(request.get(server.url("127.0.0.1", "/")), CURLE_PEER_FAILED_VERIFICATION);
    EXPECT_EQ(request.getResponse(), "");
}

TEST_F(CurlHTTPSRequestTest, AbortFlagSetByAnotherThreadEndsTheTransfer)
{
    // Declared before the server, and so destroyed after it, because the handler writes to it by
    // reference from the server's thread.
    std::atomic<bool> stop{false};
    // The server thread sends part of the body, raises the flag and sends more;
    // the transfer can never complete on its own.
    auto server = serverWith(authority->server.get(), [&stop](const TlsTestServer::Request&,
                                                              TlsTestServer::Connection& connection) {
        // The header promises 1000000 bytes but only 8192 are sent in all.
        connection.send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n" + std::string(4096, 'a'));
        stop = true;
        connection.send(std::string(4096, 'b'));
    });
    CurlHTTPSRequest request;
    ASSERT_TRUE(request.init());
    request.setAbortFlag(&stop);
    EXPECT_EQ(request.get(server->url("127.0.0.1", "/")), CURLE_ABORTED_BY_CALLBACK);
    EXPECT_EQ(request.getResponse(), "") << "an aborted transfer leaves no partial body";
}

TEST_F(CurlHTTPSRequestTest, FollowsThirtyRedirectsButNotThirtyOne)
{
    auto server = serverWith(authority->server.get());
    {
        // A new request object for each count, so that no redirects or body carry over. "/hop/30"
        // uses the limit up exactly, and "/hop/31" asks for one more.
        CurlHTTPSRequest request;
        ASSERT_TRUE(request.init());
        EXPECT_EQ(request.get(server->url("127.0.0.1", "/hop/30")), CURLE_OK);
        EXPECT_EQ(request.getResponse(), "arrived");
    }
    {
        CurlHTTPSRequest request;
        ASSERT_TRUE(request.init());
        EXPECT_EQ(request.get(server->url("127.0.0.1", "/hop/31")), CURLE_TOO_MANY_REDIRECTS);
        EXPECT_EQ(request.getResponse(), "");
    }
}

TEST_F(CurlHTTPSRequestTest, NeverLeavesHttps)
{
    // The plain server and its address come first so that they outlive the handler, which holds
    // the address by reference.
    PlainHttpServer plain("reply from an unauthenticated peer");
    const std::string plainUrl = plain.url();
    auto server = serverWith(authority->server.get(), [&plainUrl](const TlsTestServer::Request&,
                                                                  TlsTestServer::Connection& connection) {
        connection.send(TlsTestServer::reply(302, "Found", "", "Location: " + plainUrl + "\r\n"));
    });
    // The first URL reaches plain HTTP through a redirect, the second names it directly. libcurl
    // has separate settings for the two, so both need a check.
    for (const std::string& url : {server->url("127.0.0.1", "/"), plainUrl})
    {
        SCOPED_TRACE(url);
        CapturedLog log;
        CurlHTTPSRequest request;
        ASSERT_TRUE(request.init());
        EXPECT_EQ(request.get(url), CURLE_UNSUPPORTED_PROTOCOL);
        EXPECT_EQ(request.getResponse(), "");
        EXPECT_EQ(plain.connections(), 0) << "plain HTTP must not be contacted";
        EXPECT_EQ(log.logged + log.warned + log.errors, "");
    }
}

TEST_F(CurlHTTPSRequestTest, ABodyBeyondTheResponseLimitIsNoAnswer)
{
    auto server = serverWith(authority->server.get(), [](const TlsTestServer::Request& request,
                                                         TlsTestServer::Connection& connection) {
        // The path carries the body size: "/4097" is answered with 4097 bytes.
        connection.send(TlsTestServer::reply(200, "OK", std::string(std::stoul(request.path.substr(1)), 'v')));
    });
    // The limit is inclusive: 4096 bytes pass and 4097 fail. libcurl gives CURLE_WRITE_ERROR when
    // the callback receiving the data declines it, and the bytes taken before that are dropped,
    // not returned as a truncated body.
    const struct
    {
        size_t bodyBytes;
        CURLcode result;
    } cases[] = {{0, CURLE_OK}, {4096, CURLE_OK}, {4097, CURLE_WRITE_ERROR}, {300000, CURLE_WRITE_ERROR}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bodyBytes);
        CapturedLog log;
        CurlHTTPSRequest request;
        ASSERT_TRUE(request.init());
        request.setResponseLimit(4096);
        EXPECT_EQ(request.get(server->url("127.0.0.1", "/" + std::to_string(c.bodyBytes))), c.result);
        EXPECT_EQ(request.getResponse().size(), c.result == CURLE_OK ? c.bodyBytes : 0u);
        EXPECT_EQ(log.logged + log.warned + log.errors, "");
    }
}
