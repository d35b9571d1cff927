#include "base/io/net/CurlHTTPSRequest.h"

#include "base/Logger.h"
#include "base/io/net/HttpsClient.h"
#include "base/io/net/TrustedCertificates.h"

#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <new>

CurlHTTPSRequest::CurlHTTPSRequest()
{
    errorBuffer[0] = 0;
}

CurlHTTPSRequest::~CurlHTTPSRequest()
{
    curl_slist_free_all(headers);
    if (handle != nullptr)
        curl_easy_cleanup(handle);
}

bool CurlHTTPSRequest::failInit(const char* message)
{
    Logger::instance()->error("%s", message);
    curl_easy_cleanup(handle);
    handle = nullptr;
    return false;
}

bool CurlHTTPSRequest::init()
{
    if (!httpsInitialized)
        return false;
    if (handle != nullptr)
        curl_easy_cleanup(handle);
    handle = curl_easy_init();
    if (handle == nullptr)
    {
        Logger::instance()->error("Error: HTTPS request failed to init.\n");
        return false;
    }

    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    // Requests run on worker threads, where libcurl must not use signals.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 30L);
    curl_easy_setopt(handle, CURLOPT_FAILONERROR, 0L);
    curl_easy_setopt(handle, CURLOPT_IPRESOLVE, static_cast<long>(CURL_IPRESOLVE_V4));
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 30L);
    // A server that accepts the connection and then stalls must not hold the
    // request for ever.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
    // Neither the request nor a redirect may leave TLS: a reply over plain
    // HTTP would come from an unauthenticated peer.
    if (curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "https") != CURLE_OK ||
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "https") != CURLE_OK)
        return failInit("Error: Failed to limit HTTPS request protocols.\n");

    if (curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, curlWriteCallback) != CURLE_OK ||
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this) != CURLE_OK)
        return failInit("Error: Failed to setup curl write callback.\n");

    // TLS 1.0 and 1.1 are broken; nothing older than 1.2 is offered.
    if (curl_easy_setopt(handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2)) != CURLE_OK)
        return failInit("Error: Failed to set SSL version.\n");
    if (curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L) != CURLE_OK)
        return failInit("Error: Failed to set SSL verify peer.\n");
    if (curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L) != CURLE_OK)
        return failInit("Error: Failed to set SSL verify hostname.\n");
    // Trust comes from the trusted certificates alone, not from libcurl's
    // built-in CA file and folder.
    curl_easy_setopt(handle, CURLOPT_CAINFO, static_cast<char*>(nullptr));
    curl_easy_setopt(handle, CURLOPT_CAPATH, static_cast<char*>(nullptr));

    if (curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, sslContextCallback) != CURLE_OK)
        return failInit("Error: Failed to set SSL context function.\n");

    abortFlag = nullptr;
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 1L);
    return true;
}

void CurlHTTPSRequest::setUserAgent(const std::string& agent)
{
    userAgent = agent;
    if (handle != nullptr)
        curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
}

void CurlHTTPSRequest::setReferer(const std::string& address)
{
    referer = address;
    if (handle != nullptr)
        curl_easy_setopt(handle, CURLOPT_REFERER, referer.c_str());
}

void CurlHTTPSRequest::setAbortFlag(std::atomic<bool>* flag)
{
    abortFlag = flag;
    if (handle == nullptr)
        return;
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, curlProgressCallback);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, this);
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
}

CURLcode CurlHTTPSRequest::get(const std::string& url)
{
    response.clear();
    if (handle == nullptr)
        return CURLE_FAILED_INIT;
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(handle, CURLOPT_RANGE, static_cast<char*>(nullptr));
    CURLcode result = curl_easy_perform(handle);
    // A transfer that fails part-way leaves no partial body behind.
    if (result != CURLE_OK)
        response.clear();
    return result;
}

size_t CurlHTTPSRequest::curlWriteCallback(char* data, size_t size, size_t count, void* request)
{
    size_t bytes = size * count;
    CurlHTTPSRequest* self = static_cast<CurlHTTPSRequest*>(request);
    // Fewer bytes than given ends the transfer with a write error.
    if (self->responseLimit != 0 && bytes > self->responseLimit - self->response.size())
        return 0;
    try
    {
        self->response.append(data, bytes);
    }
    catch (const std::bad_alloc&)
    {
        return 0;
    }
    return bytes;
}

int CurlHTTPSRequest::curlProgressCallback(void* request, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    std::atomic<bool>* flag = static_cast<CurlHTTPSRequest*>(request)->abortFlag;
    return flag != nullptr && flag->load() ? 1 : 0;
}

CURLcode CurlHTTPSRequest::sslContextCallback(CURL*, void* sslContext, void*)
{
    SSL_CTX* context = static_cast<SSL_CTX*>(sslContext);
    X509_STORE* store = SSL_CTX_get_cert_store(context);
    for (X509* certificate : trustedCertificates())
        X509_STORE_add_cert(store, certificate);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, verifyCertificateCallback);
    return CURLE_OK;
}

int CurlHTTPSRequest::verifyCertificateCallback(int preverifyOk, X509_STORE_CTX*)
{
    // OpenSSL's verdict is final: the platform has no second chain engine to
    // ask, and a certificate that OpenSSL refused stays refused.
    return preverifyOk;
}
