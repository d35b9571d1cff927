#pragma once

#include <openssl/types.h>

#include <string>

// The system's stores of trusted certificates. This platform keeps them in one
// PEM bundle: the root store "ROOT" holds its certificates and every other
// store is empty, so that reading "CA", "AuthRoot" and "ROOT" reads the bundle
// once.
class PlatformCertificateStore
{
public:
    PlatformCertificateStore() = default;
    ~PlatformCertificateStore();
    PlatformCertificateStore(const PlatformCertificateStore&) = delete;
    PlatformCertificateStore& operator=(const PlatformCertificateStore&) = delete;

    // False when the store cannot be read (the bundle is missing or unreadable).
    bool open(const char* name);
    // The encoded (DER) bytes of the next certificate, valid until the next
    // call; false after the last one. Blocks that are not certificates or that
    // do not decode are passed over.
    bool next(const unsigned char** der, long* length);
    void close();

private:
    std::string m_bundle;
    BIO* m_reader = nullptr;
    unsigned char* m_entry = nullptr;
};

// The bundle behind the root store: $SSL_CERT_FILE when set (OpenSSL's own
// convention), else the system's bundle.
std::string platformCertificateBundlePath();
