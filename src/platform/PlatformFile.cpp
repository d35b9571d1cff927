#include "platform/PlatformFile.h"

#include "platform/PlatformPath.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr size_t kMaxPathUnits = 520;

void setError(PlatformError* error, PlatformError value)
{
    if (error != nullptr)
        *error = value;
}

// Length of the well-formed UTF-8 sequence at text (1 to 4), or 0 when ill-formed.
size_t sequenceLength(const unsigned char* text)
{
    unsigned char lead = text[0];
    size_t length;
    if (lead < 0x80)
        return 1;
    else if (lead >= 0xC2 && lead <= 0xDF)
        length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4;
    else
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        if ((text[i] & 0xC0) != 0x80)
            return 0;
    }
    return length;
}
}

std::string platformNativePath(const char* path)
{
    std::string native(path);
    for (char& c : native)
    {
        if (c == '\\')
            c = '/';
    }
    return native;
}

bool platformPathFits(const char* path)
{
    if (path == nullptr)
        return false;
    // Count the UTF-16 units of the text: a 4-byte sequence needs a surrogate
    // pair; an ill-formed byte becomes one replacement character.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(path);
    size_t units = 0;
    while (*p != 0)
    {
        size_t length = sequenceLength(p);
        if (length == 0)
        {
            units += 1;
            p += 1;
        }
        else
        {
            units += length == 4 ? 2 : 1;
            p += length;
        }
        if (units > kMaxPathUnits)
            return false;
    }
    return true;
}

PlatformFileHandle platformOpenFile(const char* path, PlatformOpenKind kind, PlatformError* error)
{
    setError(error, PlatformError::None);
    if (!platformPathFits(path))
    {
        setError(error, PlatformError::Other);
        return kInvalidPlatformFileHandle;
    }

    // Without blocking: opening a pipe would otherwise wait for a writer (or reader) for ever.
    int flags = O_CLOEXEC | O_NONBLOCK;
    switch (kind)
    {
    case PlatformOpenKind::ReadExisting:
        flags |= O_RDONLY;
        break;
    case PlatformOpenKind::WriteTruncate:
        flags |= O_WRONLY | O_CREAT | O_TRUNC;
        break;
    case PlatformOpenKind::WriteAppend:
        flags |= O_WRONLY | O_CREAT;
        break;
    case PlatformOpenKind::WriteTruncateNoLink:
        flags |= O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW;
        break;
    case PlatformOpenKind::WriteAppendNoLink:
        flags |= O_WRONLY | O_CREAT | O_NOFOLLOW;
        break;
    }
    const bool noLink = kind == PlatformOpenKind::WriteTruncateNoLink || kind == PlatformOpenKind::WriteAppendNoLink;

    std::string native = platformNativePath(path);
    int fd;
    do
    {
        fd = ::open(native.c_str(), flags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
    {
        // The answer of a pipe without a reader, or of a device without its driver, to a
        // write open; or of a link that must not be followed.
        const bool notAFile = errno == ENXIO || (noLink && errno == ELOOP);
        setError(error, notAFile ? PlatformError::NotRegularFile : platformErrorFromErrno(errno));
        return kInvalidPlatformFileHandle;
    }

    // A folder opens for reading here, but it is no file the callers can read; nor is
    // a pipe, a device or a socket, whose reads may never end and whose size says
    // nothing. Writes may go to a character device (/dev/null), which takes them
    // without waiting for anyone.
    struct stat st;
    if (fstat(fd, &st) != 0)
    {
        setError(error, platformErrorFromErrno(errno));
        ::close(fd);
        return kInvalidPlatformFileHandle;
    }
    const bool writableDevice = kind != PlatformOpenKind::ReadExisting && S_ISCHR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !writableDevice)
    {
        ::close(fd);
        setError(error, S_ISDIR(st.st_mode) ? platformErrorFromErrno(EISDIR) : PlatformError::NotRegularFile);
        return kInvalidPlatformFileHandle;
    }
    // From here on reads and writes block as usual.
    const int statusFlags = fcntl(fd, F_GETFL);
    if (statusFlags >= 0)
        fcntl(fd, F_SETFL, statusFlags & ~O_NONBLOCK);

    const bool append = kind == PlatformOpenKind::WriteAppend || kind == PlatformOpenKind::WriteAppendNoLink;
    if (append && lseek(fd, 0, SEEK_END) < 0)
    {
        setError(error, platformErrorFromErrno(errno));
        ::close(fd);
        return kInvalidPlatformFileHandle;
    }
    return fd;
}

void platformCloseFile(PlatformFileHandle handle)
{
    if (handle != kInvalidPlatformFileHandle)
        ::close(handle);
}

bool platformCloseFileChecked(PlatformFileHandle handle, PlatformError* error)
{
    setError(error, PlatformError::None);
    if (handle == kInvalidPlatformFileHandle)
        return true;
    // Never retried: after a failed close the descriptor is released anyway,
    // and the data it held may be lost (EINTR included).
    if (::close(handle) != 0)
    {
        setError(error, platformErrorFromErrno(errno));
        return false;
    }
    return true;
}

int64_t platformReadFile(PlatformFileHandle handle, void* buffer, uint64_t bytes, PlatformError* error)
{
    setError(error, PlatformError::None);
    if (bytes > static_cast<uint64_t>(INT64_MAX))
    {
        setError(error, PlatformError::Other);
        return -1;
    }
    // Fill the request as the native read of a disk file does: a short count
    // means the end of the file was reached.
    unsigned char* out = static_cast<unsigned char*>(buffer);
    uint64_t total = 0;
    while (total < bytes)
    {
        uint64_t chunk = bytes - total;
        if (chunk > SSIZE_MAX)
            chunk = SSIZE_MAX;
        ssize_t n = ::read(handle, out + total, static_cast<size_t>(chunk));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            setError(error, platformErrorFromErrno(errno));
            return -1;
        }
        if (n == 0)
            break;
        total += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(total);
}

int64_t platformWriteFile(PlatformFileHandle handle, const void* buffer, uint64_t bytes, PlatformError* error)
{
    setError(error, PlatformError::None);
    if (bytes > static_cast<uint64_t>(INT64_MAX))
    {
        setError(error, PlatformError::Other);
        return -1;
    }
    const unsigned char* in = static_cast<const unsigned char*>(buffer);
    uint64_t total = 0;
    while (total < bytes)
    {
        uint64_t chunk = bytes - total;
        if (chunk > SSIZE_MAX)
            chunk = SSIZE_MAX;
        ssize_t n = ::write(handle, in + total, static_cast<size_t>(chunk));
        if (n < 0)
        {
            if (errno == EINTR)
                continue;
            setError(error, platformErrorFromErrno(errno));
            return -1;
        }
        if (n == 0)
        {
            // No progress and no error: give up rather than spin.
            setError(error, PlatformError::Other);
            return -1;
        }
        total += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(total);
}

int64_t platformSeekFile(PlatformFileHandle handle, uint64_t position)
{
    if (position > static_cast<uint64_t>(INT64_MAX))
        return -1;
    off_t reached = lseek(handle, static_cast<off_t>(position), SEEK_SET);
    return reached < 0 ? -1 : static_cast<int64_t>(reached);
}

int64_t platformTellFile(PlatformFileHandle handle)
{
    off_t position = lseek(handle, 0, SEEK_CUR);
    return position < 0 ? -1 : static_cast<int64_t>(position);
}

int64_t platformFileSize(PlatformFileHandle handle)
{
    struct stat st;
    if (fstat(handle, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}
