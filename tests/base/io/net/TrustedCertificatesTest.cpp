
/*
 * Checks how certificates get from a PEM bundle into the shared trustedCertificates() list, and
 * how starting and releasing the HTTPS client fills and empties it. A test writes a bundle,
 * directs the loader to it with BundleOverride, loads, and compares names or counts. The list
 * outlives a test, so TearDown empties it for the next one.
 */
#include "base/io/net/CurlHTTPSRequest.h"
#include "base/io/net/HttpsClient.h"
#include "base/io/net/TrustedCertificates.h"
#include "support/CapturedLog.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <openssl/x509.h>

namespace
{
constexpr long kDay = 86400;

// Keeps the order of the list, so comparisons also check that certificates stay in bundle order.
std::vector<std::string> trustedNames()
{
    std::vector<std::string> names;
    for (X509* certificate : trustedCertificates())
        names.push_back(commonNameOf(certificate));
    return names;
}

class TrustedCertificatesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // Some tests start the client and others call loadSystemCertificates() directly, so the
        // client is released and the list is cleared as well.
        releaseHttpsClient();
        trustedCertificates().clear();
    }

    // A self-signed authority valid over the given period (seconds from now).
    std::string authorityPem(const std::string& name, long from, long until)
    {
        KeyPtr key = makeKey();
        CertificatePtr certificate = makeCertificate({name, {}, {}, from, until, true}, key.get());
        return certificatePem(certificate.get());
    }

    std::string writeBundle(const std::string& text)
    {
        std::string path = dir.file("bundle.pem");
        writeFileBytes(path, text);
        return path;
    }

    TempDir dir;
};
}

TEST_F(TrustedCertificatesTest, KeepsOnlyCertificatesValidNow)
{
    // The valid certificate stands between the two others, so skipping the first must not end the
    // reading.
    BundleOverride bundle(writeBundle(authorityPem("expired", -2 * kDay, -kDay) +
                                      authorityPem("valid", -kDay, kDay) +
                                      authorityPem("not yet valid", kDay, 2 * kDay)));
    loadSystemCertificates("ROOT");
    EXPECT_EQ(trustedNames(), std::vector<std::string>{"valid"});
}

TEST_F(TrustedCertificatesTest, PassesOverBlocksThatAreNotCertificates)
{
    KeyPtr key = makeKey();
    // The two blocks fail at different stages: the first is proper base64 without a certificate
    // inside, the second is not base64 at all. "last" is found only if reading goes on after both.
    const std::string notDer = "-----BEGIN CERTIFICATE-----\nbm90IGEgY2VydGlmaWNhdGU=\n-----END CERTIFICATE-----\n";
    const std::string notBase64 = "-----BEGIN CERTIFICATE-----\n!!!!\n-----END CERTIFICATE-----\n";
    BundleOverride bundle(writeBundle("# comment line\n" + authorityPem("first", -kDay, kDay) + notDer +
                                      keyPem(key.get()) + notBase64 + "text between blocks\n" +
                                      authorityPem("last", -kDay, kDay)));
    loadSystemCertificates("ROOT");
    EXPECT_EQ(trustedNames(), (std::vector<std::string>{"first", "last"}));
}

TEST_F(TrustedCertificatesTest, OnlyTheRootStoreHoldsTheBundle)
{
    BundleOverride bundle(writeBundle(authorityPem("root", -kDay, kDay)));
    loadSystemCertificates("CA");
    loadSystemCertificates("AuthRoot");
    EXPECT_TRUE(trustedCertificates().empty()) << "only \"ROOT\" reads the bundle";
    loadSystemCertificates("ROOT");
    EXPECT_EQ(trustedNames(), std::vector<std::string>{"root"});
}

TEST_F(TrustedCertificatesTest, MissingBundleAddsNothing)
{
    BundleOverride bundle(dir.file("absent.pem"));
    loadSystemCertificates("ROOT");
    EXPECT_TRUE(trustedCertificates().empty());
}

TEST_F(TrustedCertificatesTest, ClientLoadsTheBundleOncePerProcessUntilReleased)
{
    BundleOverride bundle(writeBundle(authorityPem("a", -kDay, kDay) + authorityPem("b", -kDay, kDay)));
    CapturedLog log;
    initHttpsClient();
    EXPECT_TRUE(httpsInitialized);
    // Had each of the three stores added the two certificates, the count would be 6.
    EXPECT_EQ(trustedCertificates().size(), 2u) << "the three stores read the bundle once";
    initHttpsClient();
    EXPECT_EQ(trustedCertificates().size(), 2u) << "a second start-up loads nothing more";

    releaseHttpsClient();
    EXPECT_FALSE(httpsInitialized);
    EXPECT_TRUE(trustedCertificates().empty());
    initHttpsClient();
    EXPECT_EQ(trustedCertificates().size(), 2u);
    EXPECT_EQ(log.logged + log.warned + log.errors, "");
}

TEST_F(TrustedCertificatesTest, RequestsRefuseToStartBeforeTheClientIsInitialised)
{
    CapturedLog log;
    CurlHTTPSRequest request;
    // TearDown releases the client after each test, so none is running here. The refused init()
    // makes get() answer CURLE_FAILED_INIT instead of a connection error, so the address is not
    // contacted.
    EXPECT_FALSE(request.init());
    EXPECT_EQ(request.get("https://127.0.0.1:1/"), CURLE_FAILED_INIT) << "a request without init performs nothing";
    EXPECT_EQ(log.logged + log.warned + log.errors, "");
}
