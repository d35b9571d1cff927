/*
 * Makes EC keys and X.509 certificates with OpenSSL and turns them into PEM text. One routine
 * fills in a certificate, adds extensions that fit an authority or a server, and signs it last.
 * The authority object goes through it twice, first for its self-signed root and then for a server
 * certificate signed by that root.
 */
#include "support/TestCertificates.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace
{
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* certificate, X509* issuer, int nid, const std::string& value)
{
    X509V3_CTX context;
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
    check(extension != nullptr, "extension");
    // X509_add_ext stores a copy, so the extension made here still has to be freed.
    X509_add_ext(certificate, extension, -1);
    X509_EXTENSION_free(extension);
}

std::string bioText(BIO* bio)
{
    char* data = nullptr;
    // The pointer leads into the BIO's own memory, so the text is copied before the BIO is freed.
    long length = BIO_get_mem_data(bio, &data);
    std::string text(data, static_cast<size_t>(length));
    BIO_free(bio);
    return text;
}
}

void KeyDeleter::operator()(EVP_PKEY* key) const
{
    EVP_PKEY_free(key);
}

void CertificateDeleter::operator()(X509* certificate) const
{
    X509_free(certificate);
}

KeyPtr makeKey()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(key != nullptr, "key");
    return key;
}

CertificatePtr makeCertificate(const CertificateFields& fields, EVP_PKEY* key, X509* issuer, EVP_PKEY* issuerKey)
{
    static long serial = 1;
    CertificatePtr certificate(X509_new());
    X509* x = certificate.get();
    check(x != nullptr, "new");
    // The field counts from zero: 2 means X.509 version 3, which extensions need.
    X509_set_version(x, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(x), serial++);
    X509_gmtime_adj(X509_getm_notBefore(x), fields.validFrom);
    X509_gmtime_adj(X509_getm_notAfter(x), fields.validUntil);
    X509_set_pubkey(x, key);
    X509_NAME* name = X509_get_subject_name(x);
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("sonovarTool tests"),
                               -1, -1, 0);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(fields.commonName.c_str()), -1, -1, 0);
    // A self-signed certificate copies its own subject as issuer, so the subject has to be
    // complete by now.
    X509* signer = issuer != nullptr ? issuer : x;
    X509_set_issuer_name(x, X509_get_subject_name(signer));

    if (fields.authority)
    {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(x, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    }
    else
    {
        addExtension(x, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(x, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(x, signer, NID_ext_key_usage, "serverAuth");
    }
    std::string alternatives;
    for (const std::string& dns : fields.dnsNames)
        alternatives += (alternatives.empty() ? "DNS:" : ",DNS:") + dns;
    for (const std::string& ip : fields.ipAddresses)
        alternatives += (alternatives.empty() ? "IP:" : ",IP:") + ip;
    if (!alternatives.empty())
        addExtension(x, signer, NID_subject_alt_name, alternatives);

    // The signature covers everything set above, so a later change would invalidate it.
    check(X509_sign(x, issuerKey != nullptr ? issuerKey : key, EVP_sha256()) > 0, "sign");
    return certificate;
}

std::string certificatePem(X509* certificate)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, certificate);
    return bioText(bio);
}

std::string keyPem(EVP_PKEY* key)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    return bioText(bio);
}

std::string commonNameOf(X509* certificate)
{
    char text[256] = {};
    X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, text, sizeof text);
    return text;
}

// Members are built in declaration order, which matters here: issue() reads key, certificate and
// serverKey, so server has to come last. The root is valid from an hour ago until 30 days from
// now.
TestAuthority::TestAuthority(const std::string& name)
    : key(makeKey()),
      certificate(makeCertificate({name, {}, {}, -3600, 86400 * 30, true}, key.get())),
      serverKey(makeKey()),
      server(issue({"localhost", {"localhost"}, {"127.0.0.1"}}))
{
}

CertificatePtr TestAuthority::issue(const CertificateFields& fields) const
{
    return makeCertificate(fields, serverKey.get(), certificate.get(), key.get());
}
