/*
 * Runs start-up twice in one process against a bundle of two freshly made certificates and exits
 * once, checking that the process-wide certificate list is filled a single time and then emptied.
 */
#include "base/io/net/HttpsClient.h"
#include "base/io/net/TrustedCertificates.h"
#include "sonovar/app/AppStartup.h"
#include "support/CapturedLog.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(AppStartupHttpsTest, StartUpLoadsTheTrustedCertificatesOnceAndExitReleasesThem)
{
    TempDir dir;
    std::string bundle;
    for (const char* name : {"first", "second"})
    {
        KeyPtr key = makeKey();
        bundle += certificatePem(makeCertificate({name, {}, {}, -3600, 3600, true}, key.get()).get());
    }
    writeFileBytes(dir.file("bundle.pem"), bundle);
    BundleOverride override(dir.file("bundle.pem"));
    // No audio output: the silent device, whose start-up lines are the only ones.
    ScopedEnvironment audio("SONOVAR_AUDIO", "none");
    CapturedLog log;

    AppStartup startup;
    startup.initialise({"sonovarTool"});
    EXPECT_TRUE(httpsInitialized);
    // The bundle holds two certificates, so adding them again for each of the three store names
    // would give 6.
    EXPECT_EQ(trustedCertificates().size(), 2u) << "\"CA\", \"AuthRoot\" and \"ROOT\" read the bundle once";

    AppStartup again;
    again.initialise({"sonovarTool"});
    EXPECT_EQ(trustedCertificates().size(), 2u) << "the client is set up once per process";

    // Only the first instance exits, which is enough to clear the shared state although the second
    // was initialised too.
    startup.exit();
    EXPECT_FALSE(httpsInitialized);
    EXPECT_TRUE(trustedCertificates().empty());
    const std::string audioStartUp =
        "No sound output chosen (SONOVAR_AUDIO=none): using the NULL device.\nSound System\n  Driver: NULL\n";
    // Unlike the certificates, the sound output is set up by both initialise calls, so its lines
    // appear twice.
    EXPECT_EQ(log.logged, audioStartUp + audioStartUp) << "the HTTPS client reports nothing";
    EXPECT_EQ(log.warned + log.errors, "");
}
