/*
 * Asks the update server for the latest version and compares it with the installed one.
 * makeUpdateUrl prepares the request; runUpdateCheck, written as a WorkerThread routine, waits,
 * sends it and reads the reply through readLatestVersion and readVersionField. The outcome goes
 * back through UpdateCheckState, to be read once checkDone is set. A stop, a failed transfer or an
 * unreadable reply leaves the version results untouched, so the reader sees no update.
 */
#include "sonovar/update/logic/UpdateCheck.h"

#include "base/Logger.h"
#include "base/StringUtil.h"
#include "base/io/net/CurlHTTPSRequest.h"
#include "platform/PlatformVolume.h"

#include <openssl/crypto.h>

#include <cctype>
#include <cstdio>
#include <vector>

std::string makeUpdateUrl(const std::string& serverAddress, const char* versionText)
{
    return makeUpdateUrl(serverAddress, versionText, platformVolumeSerialNumber);
}

std::string makeUpdateUrl(const std::string& serverAddress, const char* versionText, VolumeSerialQuery query)
{
    std::string url = serverAddress + kUpdateRequestPath + (versionText != nullptr ? versionText : "");
    for (char drive = 'C'; drive <= 'Z'; ++drive)
    {
        uint32_t serial = 0;
        if (query(drive, serial))
        {
            // A 32-bit serial has at most eight hexadecimal digits. Leading zeros are not written:
            // 0x00A2B3C4 becomes "&id=a2b3c4".
            char id[16];
            std::snprintf(id, sizeof id, "%x", static_cast<unsigned>(serial));
            url += "&id=";
            url += id;
            break;
        }
    }
    return url;
}

std::string updateServerBase(const std::string& url)
{
    const size_t scheme = url.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    return url.substr(0, url.find('/', hostStart));
}

bool readVersionField(const std::string& field, uint32_t& version)
{
    size_t i = 0;
    while (i < field.size() && std::isspace(static_cast<unsigned char>(field[i])))
        ++i;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        return false;
    // "0x" is a prefix only before a digit; otherwise the number is the 0 before the 'x'.
    if (i + 2 < field.size() && field[i] == '0' && (field[i + 1] == 'x' || field[i + 1] == 'X') &&
        std::isxdigit(static_cast<unsigned char>(field[i + 2])))
        i += 2;
    uint32_t value = 0;
    // "2010a" is read as 0x02010A, version 2.1.10. Testing the limit after each digit also rules
    // out overflow: value is at most 0xFFFFFF before the next multiplication, and the result then
    // still fits in 32 bits.
    for (; i < field.size() && std::isxdigit(static_cast<unsigned char>(field[i])); ++i)
    {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(field[i])));
        value = value * 16 + static_cast<uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
        if (value > 0xFFFFFF)
            return false;
    }
    // Written only on success; a refused field leaves the caller's value alone.
    version = value;
    return true;
}

bool readLatestVersion(const std::string& reply, uint32_t& latest)
{
    std::string text = reply;
    // Left in place, the mark would end the number before its first digit, and the version would
    // read as 0.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    std::vector<std::string> fields;
    if (splitString(text, ";", fields, true) < 3)
        return false;
    return readVersionField(fields[0], latest);
}

void runUpdateCheck(void* argument, StopSignal& stopRequested)
{
    UpdateCheckState* state = static_cast<UpdateCheckState*>(argument);
    // Closing the program during the wait ends the check before anything is sent.
    if (!stopRequested.waitFor(state->wait))
    {
        // Only the server is logged, which keeps the version and the volume id out of the log.
        Logger::instance()->log("Check for updates (%s)\n", updateServerBase(state->updateUrl).c_str());
        CurlHTTPSRequest request;
        if (request.init())
        {
            request.setUserAgent(kUpdateUserAgent);
            request.setReferer(kUpdateReferer);
            // The flag that ends the wait also aborts a transfer under way, so joinThread need not
            // sit out a slow server.
            request.setAbortFlag(stopRequested.flag());
            request.setResponseLimit(kUpdateReplyLimit);
            uint32_t latest = 0;
            if (request.get(state->updateUrl) == CURLE_OK && readLatestVersion(request.getResponse(), latest))
            {
                state->latestVersion = latest;
                // Packed versions compare as plain integers because the major number has the
                // highest bits: 2.1.0 (0x020100) is above 1.255.9 (0x01FF09).
                state->updateAvailable = latest > state->installedVersion;
            }
        }
    }
    // Reached on every path, also after a stop or a failed init, so a reader polling checkDone
    // does not wait for ever.
    state->checkDone.store(true, std::memory_order_release);
    // The request is gone by now; OpenSSL keeps per-thread state until told.
    OPENSSL_thread_stop();
}
