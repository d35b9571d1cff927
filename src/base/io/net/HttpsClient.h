#pragma once

#include <atomic>

// Set once libcurl runs with SSL support and the trusted certificates are
// loaded; requests refuse to start without it.
extern std::atomic<bool> httpsInitialized;

// Initialises libcurl and loads the trusted certificates of the system stores,
// once per process. Without SSL support in libcurl it reports so and leaves
// the client uninitialised.
void initHttpsClient();
// Undoes initHttpsClient: libcurl's global state and the trusted certificates.
void releaseHttpsClient();
