/*
 * Rewrites and compares paths as plain text. Apart from canonicalizePath, the functions that cut
 * or join paths look for '/' only, so backslashes have to go through normalizeSlashes first.
 * normalizePath folds ".." in place and leaves the rest of the text alone, while canonicalizePath
 * rebuilds the path from its components. resolveRelativePath applies leading "../" groups to a
 * base, and makeRelativePath produces them.
 */
#include "base/PathUtil.h"

#include "base/StringUtil.h"

#include <vector>

namespace
{
bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool startsWithUncMark(const std::string& path)
{
    return path.size() >= 2 && path[0] == '\\' && path[1] == '\\';
}

// Index of the last '/' strictly before end, or npos.
size_t lastSlashBefore(const std::string& text, size_t end)
{
    if (end == 0)
        return std::string::npos;
    return text.rfind('/', end - 1);
}
} // namespace

bool isDriveOrUncPath(const char* path)
{
    // This test comes first so that reading path[1] stays within the string.
    if (path[0] == '\0')
        return false;
    return path[1] == ':' || (path[0] == '\\' && path[1] == '\\');
}

bool isAbsolutePath(const char* path)
{
    return path[0] == '/' || isDriveOrUncPath(path);
}

// Works in place: "\\server\share" becomes "\\server/share", and "C:x" becomes "C:/x". A bare "C:"
// stays as it is.
void normalizeSlashes(std::string& path)
{
    for (char& c : path)
    {
        if (c == '\\')
            c = '/';
    }
    // The UNC mark is the one place where backslashes stay.
    if (path.size() >= 2 && path[0] == '/' && path[1] == '/')
    {
        path[0] = '\\';
        path[1] = '\\';
    }
    // "C:x" is relative to the drive's current folder; the system means its root.
    if (path.size() > 2 && path[1] == ':' && path[2] != '/')
        path.insert(2, 1, '/');
}

std::string normalizeSlashesCopy(const std::string& path)
{
    std::string copy = path;
    normalizeSlashes(copy);
    return copy;
}

// "/a/b/../../c" becomes "/a/../c" and then "/c". A first component with no '/' before it is not
// folded, so "a/../c" stays.
void normalizePath(std::string& path)
{
    normalizeSlashes(path);

    size_t from = 0;
    for (;;)
    {
        const size_t d = path.find("/../", from);
        if (d == std::string::npos)
            break;
        const size_t c = lastSlashBefore(path, d);
        if (c != std::string::npos && path[c + 1] != '.')
        {
            // Drop "component/../" and keep the '/' before the component.
            path.erase(c + 1, d + 4 - (c + 1));
            // The search resumes at the kept '/', because it may itself begin the next "/../".
            from = c;
        }
        else
        {
            // Nothing to fold into: a leading "/../", no component before it,
            // or a component starting with '.' (may itself be "..").
            from = d + 3;
        }
    }
}

// "/a/./b//../c" becomes "/a/c". An empty path stays empty, and a trailing separator is dropped.
// The result is built apart and moved at the end, so path and out may be the same string.
void canonicalizePath(const std::string& path, std::string& out)
{
    if (path.empty())
    {
        out.clear();
        return;
    }

    // These facts are read from the original text because splitting loses the leading '/'.
    const bool leadingSlash = path[0] == '/';
    const bool absolute = isAbsolutePath(path.c_str());
    const bool driveOrUnc = isDriveOrUncPath(path.c_str());

    // Collapse every run of separators into one '/', keeping a UNC mark.
    std::string text;
    text.reserve(path.size());
    size_t i = 0;
    if (startsWithUncMark(path))
    {
        // The mark is kept as backslashes so that the split at '/' leaves it attached to the
        // server name, as one component.
        text = "\\\\";
        i = 2;
    }
    while (i < path.size())
    {
        if (isSeparator(path[i]))
        {
            text += '/';
            while (i < path.size() && isSeparator(path[i]))
                ++i;
        }
        else
        {
            text += path[i++];
        }
    }

    std::vector<std::string> split;
    splitString(text, "/", split, false);
    std::vector<std::string> parts;
    parts.reserve(split.size());
    for (std::string& part : split)
    {
        if (!part.empty() && part != ".")
            parts.push_back(std::move(part));
    }

    // Components before k are settled. For the relative path "../../a/../b", both leading ".."
    // stay, "a" and its ".." go, and "../../b" remains.
    size_t k = 0;
    while (k < parts.size())
    {
        if (parts[k] != "..")
        {
            ++k;
        }
        else if (k == 0)
        {
            // Above the root there is nothing: drop it. A relative path keeps it.
            if (absolute || leadingSlash)
                parts.erase(parts.begin());
            else
                ++k;
        }
        else if (parts[k - 1] == "..")
        {
            ++k;
        }
        else if (driveOrUnc && k == 1)
        {
            // The drive or server component is never folded away.
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(k));
        }
        else
        {
            // Both the folder and its ".." go, and k steps back to the component that moved into
            // the gap.
            parts.erase(parts.begin() + static_cast<std::ptrdiff_t>(k - 1),
                        parts.begin() + static_cast<std::ptrdiff_t>(k + 1));
            --k;
        }
    }

    std::string result;
    if (leadingSlash)
        result = "/";
    for (size_t p = 0; p < parts.size(); ++p)
    {
        if (p > 0)
            result += '/';
        result += parts[p];
    }
    // A relative path that folds away entirely, such as "a/..", becomes "." instead of an empty
    // string.
    if (parts.empty() && !leadingSlash)
        result = ".";
    out = std::move(result);
}

// "a/b/c.txt" gives "a/b", or "a/b/" with keepSlash. Without any '/', out is left unchanged.
void getParentDirectory(const std::string& path, std::string& out, bool keepSlash)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return;
    if (slash == 0)
    {
        // A file in the root folder of this platform.
        out = "/";
        return;
    }
    out = path.substr(0, keepSlash ? slash + 1 : slash);
}

void getFileName(const std::string& path, std::string& out, bool keepExtension)
{
    const size_t slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (!keepExtension)
    {
        // Only the last extension is cut, so "b.tar.gz" becomes "b.tar".
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
    }
    out = std::move(name);
}

// With base "/a/b/" and "../c.txt" the result is "/a/c.txt". Only the leading "../" groups are
// applied; later ones are copied as they stand.
void resolveRelativePath(const std::string& baseDirectory, const char* relative, std::string& out)
{
    if (isAbsolutePath(relative) || baseDirectory.empty())
    {
        out = relative;
        return;
    }
    const std::string rel = relative;
    if (rel == ".")
    {
        out = baseDirectory;
        return;
    }

    size_t groups = 0;
    while (rel.compare(groups * 3, 3, "../") == 0)
        ++groups;
    const size_t restStart = groups * 3;

    size_t end = baseDirectory.size();
    if (baseDirectory.back() == '/')
        --end;

    // When the base runs out, an absolute one keeps all the groups: "/a" with "../c" gives
    // "/a/../c". In a relative base the current group cancels the last folder: "a" with "../../c"
    // gives "../c".
    for (size_t k = 0; k < groups; ++k)
    {
        const size_t slash = lastSlashBefore(baseDirectory, end);
        if (slash != std::string::npos && slash > 0)
        {
            end = slash;
            continue;
        }
        // The base has no folder left to climb out of.
        if (isAbsolutePath(baseDirectory.c_str()))
            out = baseDirectory.substr(0, end) + "/" + rel;
        else
            out = rel.substr((k + 1) * 3);
        return;
    }

    out = baseDirectory.substr(0, end) + "/" + rel.substr(restStart);
}

// The base should end in '/', since the prefix test is plain text and each folder to leave is
// counted by its slash. On false, out is unchanged.
bool makeRelativePath(const std::string& base, const std::string& path, std::string& out)
{
    if (path.compare(0, base.size(), base) == 0)
    {
        out = path.substr(base.size());
        return true;
    }
    if (path.empty())
        return false;

    size_t common = 0;
    while (common < base.size() && common < path.size() && base[common] == path[common])
        ++common;
    if (common == 0)
        return false;

    // Backs up to a whole folder: "/a/bcd/" and "/a/bce/x" share "/a/bc", but the cut falls after
    // "/a/", giving "../bce/x". Sharing no more than the root counts as failure.
    const size_t p = path.rfind('/', common - 1);
    if (p == std::string::npos || p == 0)
        return false;

    std::string result;
    for (size_t i = p + 1; i < base.size(); ++i)
    {
        if (base[i] == '/')
            result += "../";
    }
    result += path.substr(p + 1);
    out = std::move(result);
    return true;
}
