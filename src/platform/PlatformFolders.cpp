/*
 * Finds the running program through /proc/self/exe and the user's data folder through the
 * environment. The data folder comes from XDG_DATA_HOME or, failing that, HOME, is created level
 * by level, and is handed out after it is known to exist.
 */
#include "platform/PlatformFolders.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
bool isDirectory(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Creates the folder and every missing folder above it.
bool createDirectories(const std::string& path)
{
    // "/a/b" makes "/a", then "/a/b"; the search starts at 1 so that a leading '/' yields no empty
    // prefix.
    for (size_t slash = path.find('/', 1); ; slash = path.find('/', slash + 1))
    {
        std::string prefix = path.substr(0, slash);
        if (!prefix.empty() && prefix.back() != '/' && mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    // EEXIST may also have come from a plain file, hence the last check.
    return isDirectory(path);
}
}

bool platformExecutablePath(std::string& out)
{
    std::vector<char> buffer(256);
    for (;;)
    {
        ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0)
            return false;
        if (static_cast<size_t>(length) < buffer.size())
        {
            out.assign(buffer.data(), static_cast<size_t>(length));
            return true;
        }
        // The name may have been cut: try again with more room.
        buffer.resize(buffer.size() * 2);
    }
}

bool platformLocalAppDataPath(std::string& out)
{
    std::string folder;
    const char* dataHome = getenv("XDG_DATA_HOME");
    // A relative value is passed over in favour of HOME, as if it were not set.
    if (dataHome != nullptr && dataHome[0] == '/')
    {
        folder = dataHome;
    }
    else
    {
        const char* home = getenv("HOME");
        if (home == nullptr || home[0] != '/')
            return false;
        folder = home;
        folder += "/.local/share";
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    if (!createDirectories(folder))
        return false;
    out = folder;
    return true;
}
