/*
 * Implements a file on a platform handle. open checks the mode, the length and the letter case of
 * the path before it opens anything, and the other methods hand their work to platform calls on
 * the handle. Reads from corrupt media and writes to a full disk are also reported to the
 * listeners of FileSystem. The object owns the handle, which is released by close, by another open
 * or by the destructor.
 */
#include "base/io/NativeFile.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/io/FileSystem.h"
#include "base/io/FileUtil.h"
#include "platform/PlatformFileSystem.h"

#include <climits>
#include <cstring>

namespace
{
// Longer prefixes are cut to this many bytes before they are looked up.
constexpr size_t kMaxCasePrefixBytes = 259;
constexpr int kOpenAttempts = 3;

bool isSeparator(char c)
{
    return c == '/' || c == '\\';
}

bool isOnlySeparators(const std::string& text)
{
    for (char c : text)
    {
        if (!isSeparator(c))
            return false;
    }
    return true;
}

// True for ".." and "a/..", false for "a..", where no separator stands before the dots.
bool isParentComponent(const std::string& prefix)
{
    size_t n = prefix.size();
    if (n < 2 || prefix[n - 1] != '.' || prefix[n - 2] != '.')
        return false;
    return n == 2 || isSeparator(prefix[n - 3]);
}
}

NativeFile::~NativeFile()
{
    close();
}

bool NativeFile::open(const char* filePath, int mode, bool reportErrors)
{
    close();
    path = filePath;
    normalizePath(path);
    // The early returns below leave this value; only an attempted open replaces it.
    openError = PlatformError::Other;

    // Must come before the open, because this mode shares WriteTruncate with FileOpenWrite and
    // would empty the existing file.
    if (mode == FileOpenCreateNew && getPathType(filePath) == 1)
        return false;

    PlatformOpenKind kind;
    switch (mode)
    {
    case FileOpenRead:
        kind = PlatformOpenKind::ReadExisting;
        break;
    case FileOpenWrite:
    case FileOpenCreateNew:
        kind = PlatformOpenKind::WriteTruncate;
        break;
    case FileOpenAppend:
        kind = PlatformOpenKind::WriteAppend;
        break;
    case FileOpenWriteNoLink:
        kind = PlatformOpenKind::WriteTruncateNoLink;
        break;
    case FileOpenAppendNoLink:
        kind = PlatformOpenKind::WriteAppendNoLink;
        break;
    default:
        return false;
    }

    if (!platformPathFits(filePath))
        return false;

    // Checked before the open, so that a write never truncates a file whose
    // name the caller spelled in another case.
    if (!checkExactCase(filePath, reportErrors))
        return false;

    PlatformError error = PlatformError::None;
    // Only a sharing violation is tried again, at once and up to three times in all. Success or
    // another error ends the loop.
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt)
    {
        handle = platformOpenFile(filePath, kind, &error);
        if (handle != kInvalidPlatformFileHandle || error != PlatformError::SharingViolation)
            break;
    }

    openError = error;
    if (reportErrors && handle == kInvalidPlatformFileHandle && error == PlatformError::SharingViolation)
        Logger::instance()->error("Error: Sharing violation on file '%s' ... perhaps open in another program?\n",
                                  filePath);
    if (reportErrors && handle == kInvalidPlatformFileHandle && error == PlatformError::NotRegularFile)
        Logger::instance()->error("Error: '%s' is not a regular file.\n", filePath);
    return handle != kInvalidPlatformFileHandle;
}

// Looks up ever longer prefixes of the path and compares the last component of each with the name
// found on disk. "data/Maps/a.txt" is checked as "data", "data/Maps" and "data/Maps/a.txt", so a
// folder stored as "maps" fails at the second step.
bool NativeFile::checkExactCase(const char* filePath, bool reportErrors)
{
    const std::string text = filePath;
    size_t position = 0;
    bool driveOrUnc = (text.size() >= 2 && text[0] != '/' && text[1] == ':')
        || (text.size() >= 2 && text[0] == '\\' && text[1] == '\\');
    if (driveOrUnc)
    {
        // For "C:/data/a.txt" the walk starts at index 2, so "C:/data" is the first prefix and the
        // drive itself is not compared. "C:a.txt" has no separator and passes unchecked.
        position = text.find_first_of("/\\");
        if (position == std::string::npos)
            return true;
    }

    while (position < text.size())
    {
        size_t next = text.find_first_of("/\\", position + 1);
        if (next == std::string::npos)
            next = text.size();
        // Advanced before the checks below, so that their continue statements cannot repeat the
        // same prefix.
        position = next;

        std::string prefix = text.substr(0, next);
        if (prefix.size() > kMaxCasePrefixBytes)
            prefix.resize(kMaxCasePrefixBytes);
        // ".." names no entry of its own; the root (a prefix of separators only) always exists.
        if (isParentComponent(prefix) || isOnlySeparators(prefix))
            continue;

        PlatformEntryInfo found;
        // A missing entry is no case error: a file about to be created has to pass.
        if (!platformFindEntry(prefix.c_str(), &found))
            continue;

        size_t lastSeparator = prefix.find_last_of("/\\");
        std::string component = lastSeparator == std::string::npos ? prefix : prefix.substr(lastSeparator + 1);
        if (component != found.name)
        {
            if (reportErrors)
                Logger::instance()->error("Error: Loading file with invalid case '%s'.\n", filePath);
            return false;
        }
    }
    return true;
}

bool NativeFile::close()
{
    if (handle == kInvalidPlatformFileHandle)
        return true;
    bool closed = platformCloseFileChecked(handle, nullptr);
    // The handle is given up even when closing failed, so it is never closed twice; the result is
    // the only sign of the failure.
    handle = kInvalidPlatformFileHandle;
    eof = false;
    return closed;
}

int NativeFile::read(void* buffer, uint32_t bytes)
{
    // The count must fit the result.
    if (handle == kInvalidPlatformFileHandle || bytes > static_cast<uint32_t>(INT_MAX))
        return -1;
    eof = false;
    PlatformError error = PlatformError::None;
    int64_t count = platformReadFile(handle, buffer, bytes, &error);
    if (count < 0)
    {
        if (error == PlatformError::FileCorrupt || error == PlatformError::DiskCorrupt)
            FileSystem::instance().reportError(path.c_str(), 0);
        return -1;
    }
    // Only a short read sets the flag. In a 10-byte file two full reads of 5 leave it false, and a
    // third, which returns 0, sets it.
    if (static_cast<uint64_t>(count) < bytes)
        eof = true;
    return static_cast<int>(count);
}

int NativeFile::write(const void* buffer, uint32_t bytes)
{
    if (handle == kInvalidPlatformFileHandle || bytes > static_cast<uint32_t>(INT_MAX))
        return -1;
    PlatformError error = PlatformError::None;
    int64_t count = platformWriteFile(handle, buffer, bytes, &error);
    if (count < 0)
    {
        // Other write failures show only as -1.
        if (error == PlatformError::DiskFull)
            FileSystem::instance().reportError(path.c_str(), 1);
        return -1;
    }
    return static_cast<int>(count);
}

bool NativeFile::seek(uint64_t position)
{
    if (handle == kInvalidPlatformFileHandle)
        return false;
    int64_t reached = platformSeekFile(handle, position);
    if (reached < 0)
        return false;
    // Stopping short of the request still counts as success but marks the end: asked for 50 and
    // placed at 40, eof becomes true.
    eof = static_cast<uint64_t>(reached) < position;
    return true;
}

int64_t NativeFile::tell() const
{
    if (handle == kInvalidPlatformFileHandle)
        return -1;
    return platformTellFile(handle);
}

uint64_t NativeFile::getSize() const
{
    // As the largest value, this failure mark also fails an upper size limit such as the one in
    // readWholeFile.
    if (handle == kInvalidPlatformFileHandle)
        return UINT64_MAX;
    int64_t size = platformFileSize(handle);
    return size < 0 ? UINT64_MAX : static_cast<uint64_t>(size);
}

int64_t NativeFile::getModificationTime() const
{
    // Asks by path, not by handle, so it can still answer after close, which keeps the path.
    return getFileModificationTime(path.c_str());
}
