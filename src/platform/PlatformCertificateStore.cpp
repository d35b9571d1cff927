/*
 * Reads trusted certificates from a PEM bundle and hands them out one at a time in DER form.
 * open() loads the whole bundle into memory and puts an OpenSSL reader over it, next() advances
 * that reader, and close() releases both. The reader points into the loaded text, so that text
 * must stay unchanged while the reader exists.
 */
#include "platform/PlatformCertificateStore.h"

#include "platform/PlatformFile.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr const char* kSystemBundle = "/etc/ssl/certs/ca-certificates.crt";

bool readWholeFile(const std::string& path, std::string& out)
{
    PlatformError error = PlatformError::None;
    PlatformFileHandle handle = platformOpenFile(path.c_str(), PlatformOpenKind::ReadExisting, &error);
    if (handle == kInvalidPlatformFileHandle)
        return false;
    int64_t size = platformFileSize(handle);
    out.clear();
    if (size > 0)
        out.reserve(static_cast<size_t>(size));
    char chunk[65536];
    int64_t count;
    while ((count = platformReadFile(handle, chunk, sizeof chunk, &error)) > 0)
        out.append(chunk, static_cast<size_t>(count));
    platformCloseFile(handle);
    // A read error ends the loop with -1, so a partly read bundle counts as a failure.
    return count == 0;
}

bool isCertificateBlock(const char* name)
{
    return std::strcmp(name, PEM_STRING_X509) == 0 || std::strcmp(name, PEM_STRING_X509_OLD) == 0;
}
}

std::string platformCertificateBundlePath()
{
    // In a set-user-ID process secure_getenv returns null, so the variable is ignored there; an
    // empty value also selects the system bundle.
    const char* file = secure_getenv("SSL_CERT_FILE");
    return file != nullptr && file[0] != 0 ? file : kSystemBundle;
}

PlatformCertificateStore::~PlatformCertificateStore()
{
    close();
}

bool PlatformCertificateStore::open(const char* name)
{
    close();
    // Any other store opens without a reader, which makes next() return false at once.
    if (std::strcmp(name, "ROOT") != 0)
        return true;
    // BIO_new_mem_buf takes its length as an int, hence the upper limit.
    if (!readWholeFile(platformCertificateBundlePath(), m_bundle) || m_bundle.size() > INT_MAX)
        return false;
    m_reader = BIO_new_mem_buf(m_bundle.data(), static_cast<int>(m_bundle.size()));
    return m_reader != nullptr;
}

bool PlatformCertificateStore::next(const unsigned char** der, long* length)
{
    OPENSSL_free(m_entry);
    // Reset at once, so that neither close() nor a later call frees the same block again.
    m_entry = nullptr;
    if (m_reader == nullptr)
        return false;
    for (;;)
    {
        char* name = nullptr;
        char* header = nullptr;
        unsigned char* data = nullptr;
        long size = 0;
        if (PEM_read_bio(m_reader, &name, &header, &data, &size) != 1)
        {
            // Only a missing start line means the bundle is exhausted; any
            // other failure consumed one damaged block, and reading goes on.
            bool exhausted = ERR_GET_REASON(ERR_peek_last_error()) == PEM_R_NO_START_LINE || BIO_eof(m_reader);
            // Failures passed over here must not stay in the thread's OpenSSL error queue.
            ERR_clear_error();
            if (exhausted)
                return false;
            continue;
        }
        bool certificate = isCertificateBlock(name);
        OPENSSL_free(name);
        OPENSSL_free(header);
        if (!certificate)
        {
            OPENSSL_free(data);
            continue;
        }
        m_entry = data;
        *der = data;
        *length = size;
        return true;
    }
}

void PlatformCertificateStore::close()
{
    OPENSSL_free(m_entry);
    m_entry = nullptr;
    BIO_free(m_reader);
    m_reader = nullptr;
    m_bundle.clear();
}
