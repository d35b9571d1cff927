#pragma once

#include "base/io/net/HttpsClient.h"
#include "support/TestCertificates.h"
#include "support/TestSupport.h"

// The HTTPS client set up, while this lives, to trust one test authority and
// nothing else, loaded from a bundle the way start-up loads the system's.
class TestHttpsClient
{
public:
    TestHttpsClient()
    {
        const std::string bundle = m_folder.file("trusted.pem");
        writeFileBytes(bundle, certificatePem(authority.certificate.get()));
        BundleOverride override(bundle);
        initHttpsClient();
    }
    ~TestHttpsClient() { releaseHttpsClient(); }
    TestHttpsClient(const TestHttpsClient&) = delete;
    TestHttpsClient& operator=(const TestHttpsClient&) = delete;

    TestAuthority authority;

private:
    TempDir m_folder;
};
