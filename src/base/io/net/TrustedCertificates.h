#pragma once

#include <openssl/types.h>

#include <cstddef>
#include <vector>

// Certificates that TLS handshakes trust; the list owns them.
class CertificateList
{
public:
    CertificateList() = default;
    ~CertificateList();
    CertificateList(const CertificateList&) = delete;
    CertificateList& operator=(const CertificateList&) = delete;

    // Takes ownership.
    void add(X509* certificate);
    // Frees every certificate, in order, and empties the list.
    void clear();

    bool empty() const { return m_certificates.empty(); }
    size_t size() const { return m_certificates.size(); }
    std::vector<X509*>::const_iterator begin() const { return m_certificates.begin(); }
    std::vector<X509*>::const_iterator end() const { return m_certificates.end(); }

private:
    std::vector<X509*> m_certificates;
};

// The process-wide list: filled at start-up before the first request and only
// read afterwards, by the handshakes of any thread.
CertificateList& trustedCertificates();

// Appends the certificates of the named system store that are valid now.
void loadSystemCertificates(const char* storeName);
