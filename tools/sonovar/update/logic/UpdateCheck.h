#pragma once

#include "sonovar/update/logic/StopSignal.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

// The maker's addresses, all over HTTPS: the reply decides whether the designer
// is sent to a download page, so it must come from an authenticated server.
constexpr const char* kUpdateServerAddress = "https://update.korvel.example";
constexpr const char* kUpdateReferer = "https://www.korvel.example/";
constexpr const char* kDownloadPageAddress = "https://developer.korvel.example/";
constexpr const char* kUpdateRequestPath = "/update/sonovarToolUpdateCheckv9.php?version=";
constexpr const char* kUpdateUserAgent = "KORVEL Engine";
// A reply is a short line of text; anything longer is not an answer.
constexpr size_t kUpdateReplyLimit = 4096;
// The check waits this long after start before it asks the server.
constexpr std::chrono::milliseconds kUpdateCheckWait{3000};

// What the GUI thread and the update worker share. The GUI fills the request
// before the worker starts; the worker stores its results and then sets
// checkDone (release), which the GUI reads (acquire) before the results.
struct UpdateCheckState
{
    std::string updateUrl;
    // Packed major << 16 | minor << 8 | patch.
    uint32_t installedVersion = 0;
    // The installed version until the server names a newer one.
    uint32_t latestVersion = 0;
    std::atomic<bool> updateAvailable{false};
    // Set once the worker has finished, with or without an answer; never cleared.
    std::atomic<bool> checkDone{false};
    std::chrono::milliseconds wait = kUpdateCheckWait;
};

// The serial number of the volume at a drive letter; false when it does not answer.
using VolumeSerialQuery = bool (*)(char driveLetter, uint32_t& serial);

// The request: serverAddress, the request path and the version text, then
// "&id=" and the serial (lower-case hexadecimal) of the first drive from C: to Z:
// that answers; nothing more when none does.
std::string makeUpdateUrl(const std::string& serverAddress, const char* versionText);
std::string makeUpdateUrl(const std::string& serverAddress, const char* versionText, VolumeSerialQuery query);

// The scheme, host and port of a URL: what the log names as the server.
std::string updateServerBase(const std::string& url);

// The latest version named by a reply: a leading UTF-8 byte-order mark dropped,
// at least three fields separated by ';', the first one hexadecimal. False when
// the reply has fewer fields or the first one cannot be read.
bool readLatestVersion(const std::string& reply, uint32_t& latest);

// A version field: leading blanks, an optional "0x", then hexadecimal digits up
// to the first other character (0 when there are none). A sign, or a value above
// 0xFFFFFF (major 255), cannot be read.
bool readVersionField(const std::string& field, uint32_t& version);

// The worker's routine; argument is the UpdateCheckState. Waits state.wait (a
// stop ends the check without a request), asks the server, stores the answer
// and sets checkDone.
void runUpdateCheck(void* argument, StopSignal& stopRequested);
