/*
 * Starts and stops libcurl together with the trusted certificate list, using one flag to make a
 * repeated start or an unmatched release do nothing.
 */
#include "base/io/net/HttpsClient.h"

#include "base/Logger.h"
#include "base/io/net/TrustedCertificates.h"

#include <curl/curl.h>

std::atomic<bool> httpsInitialized{false};

void initHttpsClient()
{
    if (httpsInitialized)
        return;
    curl_global_init(CURL_GLOBAL_ALL);
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    if (info != nullptr && (info->features & CURL_VERSION_SSL) != 0)
    {
        loadSystemCertificates("CA");
        loadSystemCertificates("AuthRoot");
        loadSystemCertificates("ROOT");
        // Set last, so whoever sees the flag finds the certificates loaded.
        httpsInitialized = true;
    }
    else
    {
        curl_global_cleanup();
        Logger::instance()->error("Error: Web API util SSL is not supported.\n");
    }
}

void releaseHttpsClient()
{
    if (!httpsInitialized)
        return;
    // Cleared first, so new requests are refused before the teardown.
    httpsInitialized = false;
    curl_global_cleanup();
    trustedCertificates().clear();
}
