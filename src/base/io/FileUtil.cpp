/*
 * Answers questions about native paths, mostly by passing a normalised copy of the path to a
 * platform call. Failures come back as false, zero or an unchanged list, and a null path is
 * treated as a failure. createDirectory and isFile both build on getPathType. readWholeFile goes
 * through NativeFile instead, so the exact-case check and the error reports apply to it.
 */
#include "base/io/FileUtil.h"

#include "base/PathUtil.h"
#include "base/io/NativeFile.h"
#include "platform/PlatformFile.h"
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformFolders.h"

#include <new>

namespace
{
std::string normalizedCopy(const char* path)
{
    std::string copy = path;
    normalizePath(copy);
    return copy;
}

bool isArchitectureFolder(const std::string& name)
{
    return name.size() == 3 && (name[0] == 'x' || name[0] == 'X')
        && ((name[1] == '6' && name[2] == '4') || (name[1] == '8' && name[2] == '6'));
}

void appendSlash(std::string& path)
{
    if (path.empty() || path.back() != '/')
        path += '/';
}
}

bool getExecutableDirectory(std::string& out)
{
    std::string module;
    if (!platformExecutablePath(module))
        return false;

    for (char& c : module)
    {
        if (c == '\\')
            c = '/';
    }
    // A network path gets its two leading backslashes back after the loop above:
    // "\\server\share\app.exe" ends up as "\\server/share/app.exe".
    if (module.size() >= 2 && module[0] == '/' && module[1] == '/')
        module[0] = module[1] = '\\';

    size_t last = module.rfind('/');
    if (last == std::string::npos)
        return false;
    std::string folder = module.substr(0, last + 1);

    // A build-architecture folder ("x64", "x86") is not the program's own folder.
    size_t previous = last > 0 ? folder.rfind('/', last - 1) : std::string::npos;
    // For "C:/Game/x64/app.exe", last is 11 and previous is 7, so the name tested is the 3
    // characters from index 8, "x64". The resize to 8 then leaves "C:/Game/".
    if (previous != std::string::npos && isArchitectureFolder(folder.substr(previous + 1, last - previous - 1)))
        folder.resize(previous + 1);

    canonicalizePath(folder, out);
    appendSlash(out);
    return true;
}

bool getLocalAppDataDirectory(std::string& out)
{
    std::string folder;
    if (!platformLocalAppDataPath(folder))
        return false;
    out = normalizeSlashesCopy(folder);
    appendSlash(out);
    return true;
}

bool createDirectory(const char* path)
{
    if (path == nullptr)
        return false;
    std::string folder = normalizedCopy(path);
    if (platformCreateDirectory(folder.c_str(), nullptr))
        return true;
    // An existing folder is fine; a failed create or a file of that name is not.
    return getPathType(folder.c_str()) == 2;
}

int getPathType(const char* path)
{
    if (path == nullptr)
        return 0;
    std::string copy = normalizedCopy(path);
    // Lets "data/" be looked up as "data". A lone "/" is kept, as nothing would remain of it.
    if (copy.size() > 1 && copy.back() == '/')
        copy.pop_back();

    PlatformEntryInfo info;
    if (!platformFindEntry(copy.c_str(), &info))
        return 0;
    switch (info.type)
    {
    case PlatformEntryType::Directory:
        return 2;
    case PlatformEntryType::File:
        return 1;
    // An entry that is neither file nor directory counts as missing, so createDirectory and isFile
    // both return false for it.
    default:
        return 0;
    }
}

bool isFile(const char* path)
{
    return getPathType(path) == 1;
}

bool isSameFile(const char* first, const char* second)
{
    if (first == nullptr || second == nullptr)
        return false;
    return platformSameFile(normalizedCopy(first).c_str(), normalizedCopy(second).c_str());
}

int64_t getFileModificationTime(const char* path)
{
    if (path == nullptr)
        return 0;
    std::string copy = normalizedCopy(path);
    int64_t seconds = 0;
    if (!platformModificationTime(copy.c_str(), &seconds))
        return 0;
    return seconds;
}

void listDirectory(const char* path, std::vector<DirEntry>& entries)
{
    if (path == nullptr)
        return;
    std::string folder = normalizedCopy(path);
    // The native listing takes a pattern, which must fit the path buffer too.
    std::string pattern = folder + (!folder.empty() && folder.back() == '/' ? "*" : "/*");
    // The pattern serves only this length check; the listing call below gets the plain folder.
    if (!platformPathFits(pattern.c_str()))
        return;

    std::vector<PlatformEntryInfo> listed;
    if (!platformListDirectory(folder.c_str(), listed))
        return;
    // Entries are appended, so what the caller already had in the list stays.
    for (PlatformEntryInfo& info : listed)
    {
        // Skips hidden dot-files as well.
        if (info.name.empty() || info.name[0] == '.')
            continue;
        DirEntry entry;
        entry.name = std::move(info.name);
        // Unlike getPathType, this gives type 1 to everything that is not a directory.
        entry.type = info.type == PlatformEntryType::Directory ? 2 : 1;
        entry.size = info.size;
        entry.lastWriteTime = static_cast<uint64_t>(info.lastWriteTime);
        entries.push_back(std::move(entry));
    }
}

bool readWholeFile(const char* path, uint8_t*& data, uint32_t& size)
{
    // Cleared first and set again only at the very end, so the caller finds null and 0 after a
    // failure.
    data = nullptr;
    size = 0;
    if (path == nullptr)
        return false;
    std::string copy = normalizedCopy(path);

    // A file of its own: neither loaders nor the open history take part.
    NativeFile file;
    if (!file.open(copy.c_str(), FileOpenRead, true))
        return false;

    // The whole 64-bit size is checked: its low half alone could pass for a small file.
    uint64_t fileSize = file.getSize();
    // This also catches a failed size query, for which getSize returns UINT64_MAX. The largest
    // length let through is 0x7FFFFFFF, which is the most that read accepts and can return as an
    // int.
    if (fileSize >= kMaxWholeFileSize)
        return false;

    uint32_t length = static_cast<uint32_t>(fileSize);
    // An empty file still gives a non-null array of length 0, which the caller must free as well.
    uint8_t* buffer = new (std::nothrow) uint8_t[length];
    if (buffer == nullptr)
        return false;

    // A corrupt-media failure has already been passed on to the listeners by the read itself.
    int count = file.read(buffer, length);
    // A short count, as when the file shrank after its size was taken, fails the whole read
    // instead of returning part of the data.
    if (count < 0 || static_cast<uint32_t>(count) != length)
    {
        delete[] buffer;
        return false;
    }
    data = buffer;
    size = length;
    return true;
}
