#pragma once

#include "base/io/net/BaseHTTPSRequest.h"

#include <curl/curl.h>
#include <openssl/types.h>

#include <atomic>
#include <string>

// One GET over HTTPS through libcurl, trusting only the process's trusted
// certificates. Lives on its user's stack for one request and belongs to one
// thread; only the abort flag is written from elsewhere.
class CurlHTTPSRequest : public BaseHTTPSRequest
{
public:
    CurlHTTPSRequest();
    ~CurlHTTPSRequest() override;
    CurlHTTPSRequest(const CurlHTTPSRequest&) = delete;
    CurlHTTPSRequest& operator=(const CurlHTTPSRequest&) = delete;

    // Creates the libcurl handle with the fixed options. False (and no handle)
    // before the HTTPS client is initialised or when an option is refused.
    bool init();
    void setUserAgent(const std::string& agent);
    void setReferer(const std::string& address);
    // While *flag is true the transfer is aborted at its next progress report.
    void setAbortFlag(std::atomic<bool>* flag);
    // A reply body longer than maxBytes is no answer: the transfer ends with
    // CURLE_WRITE_ERROR and no body. 0 (the default) sets no limit.
    void setResponseLimit(size_t maxBytes) { responseLimit = maxBytes; }
    // libcurl's result code; on success getResponse() holds the body, which
    // stays empty on failure. HTTP error pages are bodies, not failures.
    CURLcode get(const std::string& url);

    const std::string& getResponse() const { return response; }

private:
    static size_t curlWriteCallback(char* data, size_t size, size_t count, void* request);
    static int curlProgressCallback(void* request, curl_off_t downloadTotal, curl_off_t downloaded,
                                    curl_off_t uploadTotal, curl_off_t uploaded);
    static CURLcode sslContextCallback(CURL* handle, void* sslContext, void* data);
    static int verifyCertificateCallback(int preverifyOk, X509_STORE_CTX* storeContext);

    bool failInit(const char* message);

    CURL* handle = nullptr;
    std::string response;
    // Extra request headers: none are sent.
    curl_slist* headers = nullptr;
    std::atomic<bool>* abortFlag = nullptr;
    size_t responseLimit = 0;
    char errorBuffer[CURL_ERROR_SIZE];
    std::string referer;
    std::string userAgent;
};
