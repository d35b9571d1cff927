/*
 * Looks up, lists, creates and compares entries on disk with POSIX calls, after turning the
 * caller's path into its native spelling. stat and fstatat follow links, so a link to a file is
 * reported as a file, while the two link functions use lstat to see the link itself. Lookup and
 * listing share entryType, whose Missing result makes them pass over devices, pipes and sockets.
 * Nothing is kept between calls, so an answer describes the disk at the moment of the call.
 */
#include "platform/PlatformFileSystem.h"

#include "platform/PlatformFile.h"
#include "platform/PlatformPath.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
void setError(PlatformError* error, PlatformError value)
{
    if (error != nullptr)
        *error = value;
}

PlatformEntryType entryType(const struct stat& st)
{
    if (S_ISREG(st.st_mode))
        return PlatformEntryType::File;
    if (S_ISDIR(st.st_mode))
        return PlatformEntryType::Directory;
    return PlatformEntryType::Missing;
}

void fillInfo(PlatformEntryInfo* info, const std::string& name, const struct stat& st)
{
    if (info == nullptr)
        return;
    info->name = name;
    info->type = entryType(st);
    info->size = S_ISDIR(st.st_mode) ? 0 : static_cast<uint64_t>(st.st_size);
    info->lastWriteTime = static_cast<int64_t>(st.st_mtime);
}

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Folds A to Z and leaves other bytes alone, so accented letters in a UTF-8 name must match byte
// for byte. Both names must end together: "Data" against "data1" stops at index 4 with one
// character left in b and fails.
bool equalsIgnoringAsciiCase(const char* a, const std::string& b)
{
    size_t i = 0;
    for (; a[i] != 0 && i < b.size(); ++i)
    {
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    }
    return a[i] == 0 && i == b.size();
}
}

bool platformFindEntry(const char* path, PlatformEntryInfo* info)
{
    if (!platformPathFits(path) || path[0] == 0)
        return false;
    std::string native = platformNativePath(path);

    // A path of separators alone, such as "//", would be refused by the trailing-separator test
    // below, so the root is answered first.
    if (native.find_first_not_of('/') == std::string::npos)
    {
        // The root folder always exists.
        struct stat st;
        if (stat("/", &st) != 0)
            return false;
        fillInfo(info, "/", st);
        return true;
    }
    // The find-first call matches no entry for a name that ends in a separator.
    if (native.back() == '/')
        return false;

    size_t slash = native.rfind('/');
    std::string name = slash == std::string::npos ? native : native.substr(slash + 1);

    struct stat st;
    if (stat(native.c_str(), &st) == 0)
    {
        if (entryType(st) == PlatformEntryType::Missing)
            return false;
        fillInfo(info, name, st);
        return true;
    }
    // Another error, such as a folder that may not be entered, ends the search; a missing name
    // alone is worth a scan.
    if (errno != ENOENT)
        return false;

    // The disk is case-sensitive: look for the name in another case among the folder's entries.
    std::string parent = slash == std::string::npos ? "." : (slash == 0 ? "/" : native.substr(0, slash));
    DIR* folder = opendir(parent.c_str());
    if (folder == nullptr)
        return false;
    bool found = false;
    while (struct dirent* entry = readdir(folder))
    {
        // The first usable match in disk order wins when several names differ in case alone.
        if (!equalsIgnoringAsciiCase(entry->d_name, name))
            continue;
        // d_name is relative to the open folder, hence dirfd. A match that cannot be examined,
        // such as a dangling link, is passed over and the scan goes on.
        if (fstatat(dirfd(folder), entry->d_name, &st, 0) != 0 || entryType(st) == PlatformEntryType::Missing)
            continue;
        fillInfo(info, entry->d_name, st);
        found = true;
        break;
    }
    closedir(folder);
    return found;
}

// Appends to entries without clearing it. An entry that vanishes between readdir and fstatat is
// left out and does not fail the listing.
bool platformListDirectory(const char* path, std::vector<PlatformEntryInfo>& entries)
{
    if (!platformPathFits(path))
        return false;
    std::string native = platformNativePath(path);
    DIR* folder = opendir(native.c_str());
    if (folder == nullptr)
        return false;
    while (struct dirent* entry = readdir(folder))
    {
        std::string name = entry->d_name;
        if (name == "." || name == "..")
            continue;
        struct stat st;
        if (fstatat(dirfd(folder), entry->d_name, &st, 0) != 0 || entryType(st) == PlatformEntryType::Missing)
            continue;
        PlatformEntryInfo info;
        fillInfo(&info, name, st);
        entries.push_back(std::move(info));
    }
    closedir(folder);
    return true;
}

bool platformCreateDirectory(const char* path, PlatformError* error)
{
    setError(error, PlatformError::None);
    if (!platformPathFits(path))
    {
        setError(error, PlatformError::Other);
        return false;
    }
    std::string native = platformNativePath(path);
    if (mkdir(native.c_str(), 0777) != 0)
    {
        setError(error, platformErrorFromErrno(errno));
        return false;
    }
    return true;
}

bool platformModificationTime(const char* path, int64_t* seconds)
{
    if (!platformPathFits(path))
        return false;
    std::string native = platformNativePath(path);
    struct stat st;
    if (stat(native.c_str(), &st) != 0)
        return false;
    if (seconds != nullptr)
        *seconds = static_cast<int64_t>(st.st_mtime);
    return true;
}

bool platformSameFile(const char* first, const char* second)
{
    if (!platformPathFits(first) || !platformPathFits(second))
        return false;
    struct stat a;
    struct stat b;
    return stat(platformNativePath(first).c_str(), &a) == 0 && stat(platformNativePath(second).c_str(), &b) == 0 &&
           a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool platformIsLink(const char* path)
{
    if (path == nullptr || !platformPathFits(path))
        return false;
    struct stat info;
    return lstat(platformNativePath(path).c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool platformFollowLinks(const char* path, std::string& target)
{
    if (path == nullptr || !platformPathFits(path))
        return false;
    // As many links as the kernel follows in one path.
    const int maxLinks = 40;
    std::string current = platformNativePath(path);
    // Forty links take forty passes and one more to find that the last destination is no link,
    // hence <=. A loop uses up the passes and falls out to false.
    for (int links = 0; links <= maxLinks; ++links)
    {
        struct stat info;
        // A failed lstat ends the walk with success: the name reached is the answer even if
        // nothing exists there.
        if (lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode))
        {
            target = current;
            return true;
        }
        char link[4096];
        const ssize_t length = readlink(current.c_str(), link, sizeof(link));
        // readlink neither ends the text with a zero nor reports a cut, so a result that fills the
        // whole buffer is treated as cut and refused.
        if (length < 0 || static_cast<size_t>(length) >= sizeof(link))
            return false;
        const std::string destination(link, static_cast<size_t>(length));
        const size_t slash = current.rfind('/');
        // A relative destination counts from the link's own folder: "/a/b/link" leading to "../c"
        // becomes "/a/b/../c". A link named without a folder lies in the current one, so its
        // destination stands as it is.
        if (destination[0] == '/' || slash == std::string::npos)
            current = destination;
        else
            current = current.substr(0, slash + 1) + destination;
    }
    return false;
}

bool platformFileIdentity(const char* path, PlatformFileIdentity* identity)
{
    if (path == nullptr || identity == nullptr || !platformPathFits(path))
        return false;
    struct stat info;
    if (stat(platformNativePath(path).c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    identity->device = static_cast<uint64_t>(info.st_dev);
    identity->inode = static_cast<uint64_t>(info.st_ino);
    identity->size = static_cast<uint64_t>(info.st_size);
    identity->modifiedNs = static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}
