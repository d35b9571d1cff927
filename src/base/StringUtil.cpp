/*
 * Cuts text at a separator and appends the pieces, empty ones included, to whatever the vector
 * already holds.
 */
#include "base/StringUtil.h"

uint32_t splitString(const std::string& text, const std::string& separator, std::vector<std::string>& parts,
                     bool keepLeading)
{
    // An empty separator would match at every position without advancing.
    if (separator.empty() || text.find(separator) == std::string::npos)
    {
        parts.push_back(text);
        return text.empty() ? 0 : 1;
    }

    uint32_t count = 1;
    size_t start = 0;
    // Starting past a leading separator keeps it in the first part: "/a/b" gives "/a" and "b".
    size_t hit = text.find(separator, keepLeading ? separator.size() : 0);
    while (hit != std::string::npos)
    {
        parts.push_back(text.substr(start, hit - start));
        ++count;
        start = hit + separator.size();
        hit = text.find(separator, start);
    }
    parts.push_back(text.substr(start));
    return count;
}
