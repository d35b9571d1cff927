/*
 * Keeps the process's trusted certificates and fills them from system stores. Each stored
 * certificate is parsed and checked against the current time, then either handed to the list,
 * which frees it later, or freed at once.
 */
#include "base/io/net/TrustedCertificates.h"

#include "platform/PlatformCertificateStore.h"

#include <openssl/err.h>
#include <openssl/x509.h>

CertificateList::~CertificateList()
{
    clear();
}

void CertificateList::add(X509* certificate)
{
    m_certificates.push_back(certificate);
}

void CertificateList::clear()
{
    for (X509* certificate : m_certificates)
        X509_free(certificate);
    // Dropping the freed pointers keeps the destructor from freeing them again.
    m_certificates.clear();
}

CertificateList& trustedCertificates()
{
    static CertificateList list;
    return list;
}

void loadSystemCertificates(const char* storeName)
{
    PlatformCertificateStore store;
    if (!store.open(storeName))
        return;
    CertificateList& list = trustedCertificates();
    const unsigned char* der = nullptr;
    long length = 0;
    while (store.next(&der, &length))
    {
        X509* certificate = d2i_X509(nullptr, &der, length);
        if (certificate == nullptr)
        {
            // One unreadable certificate does not end the loading; its errors must not linger in
            // OpenSSL's queue for later calls.
            ERR_clear_error();
            continue;
        }
        // A date that cannot be compared counts as outside the validity period.
        if (X509_cmp_current_time(X509_get0_notBefore(certificate)) < 0 &&
            X509_cmp_current_time(X509_get0_notAfter(certificate)) > 0)
            list.add(certificate);
        else
            X509_free(certificate);
    }
}
