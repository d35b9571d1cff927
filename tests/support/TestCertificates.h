#pragma once

#include <openssl/types.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

// Keys and X.509 certificates made by the tests for their own TLS servers.

struct KeyDeleter
{
    void operator()(EVP_PKEY* key) const;
};
struct CertificateDeleter
{
    void operator()(X509* certificate) const;
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using CertificatePtr = std::unique_ptr<X509, CertificateDeleter>;

// An EC P-256 key: quick to make.
KeyPtr makeKey();

struct CertificateFields
{
    std::string commonName;
    std::vector<std::string> dnsNames;
    std::vector<std::string> ipAddresses;
    // Validity period, in seconds from now.
    long validFrom = -3600;
    long validUntil = 86400;
    bool authority = false;
};

// Signed by issuer with issuerKey; self-signed when issuer is null.
CertificatePtr makeCertificate(const CertificateFields& fields, EVP_PKEY* key, X509* issuer = nullptr,
                               EVP_PKEY* issuerKey = nullptr);

std::string certificatePem(X509* certificate);
std::string keyPem(EVP_PKEY* key);
std::string commonNameOf(X509* certificate);

// A test authority and one server identity it signed, for 127.0.0.1 and localhost.
struct TestAuthority
{
    explicit TestAuthority(const std::string& name = "sonovarTool Test CA");

    KeyPtr key;
    CertificatePtr certificate;
    KeyPtr serverKey;
    CertificatePtr server;

    // A certificate for serverKey signed by this authority.
    CertificatePtr issue(const CertificateFields& fields) const;
};

// Points the system's certificate bundle at a file of the test's own while it lives.
class BundleOverride
{
public:
    explicit BundleOverride(const std::string& path)
    {
        const char* previous = std::getenv("SSL_CERT_FILE");
        m_hadPrevious = previous != nullptr;
        if (m_hadPrevious)
            m_previous = previous;
        setenv("SSL_CERT_FILE", path.c_str(), 1);
    }
    ~BundleOverride()
    {
        if (m_hadPrevious)
            setenv("SSL_CERT_FILE", m_previous.c_str(), 1);
        else
            unsetenv("SSL_CERT_FILE");
    }
    BundleOverride(const BundleOverride&) = delete;
    BundleOverride& operator=(const BundleOverride&) = delete;

private:
    bool m_hadPrevious = false;
    std::string m_previous;
};
