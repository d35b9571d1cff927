/*
 * Maps each RPM found in the chosen files' names to a path, leaving out files whose name gives no
 * usable number.
 */
#include "sonovar/panels/logic/LoopFileImport.h"

#include "base/PathUtil.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <regex>

bool rpmFromFileName(const std::string& fileName, int& rpm)
{
    // Finds the first digits directly followed by "rpm" in either case: "low_1500RPM.wav" gives
    // 1500.
    static const std::regex pattern("(\\d+)[rR][pP][mM]", std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(fileName, match, pattern))
        return false;
    const std::string digits = match[1].str();
    // Cleared first because strtoll sets errno on overflow but does not reset it on success.
    errno = 0;
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX)
        return false;
    rpm = static_cast<int>(value);
    return true;
}

std::map<int, std::string> collectLoopFilesByRpm(const std::vector<std::string>& paths)
{
    std::map<int, std::string> files;
    for (const std::string& chosen : paths)
    {
        std::string path = chosen;
        normalizeSlashes(path);
        std::string name;
        getFileName(path, name, true);
        int rpm = 0;
        // An RPM of 10 or less is dropped. emplace keeps the first path when two files share an
        // RPM.
        if (rpmFromFileName(name, rpm) && rpm > 10)
            files.emplace(rpm, path);
    }
    return files;
}
