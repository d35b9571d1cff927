/*
 * Passes the steps of a file replacement to the matching system calls through virtual methods,
 * keeping no state of its own. Opening and syncing are repeated when a signal interrupts them; the
 * other calls hand back their first result.
 */
#include "platform/PlatformFileCalls.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int PlatformFileCalls::openFile(const char* path, int flags, mode_t mode)
{
    int handle;
    do
    {
        handle = ::open(path, flags, mode);
    } while (handle < 0 && errno == EINTR);
    return handle;
}

ssize_t PlatformFileCalls::writeFile(int handle, const void* data, size_t bytes)
{
    // May write fewer bytes than asked or fail with EINTR; the caller continues from there.
    return ::write(handle, data, bytes);
}

int PlatformFileCalls::syncFile(int handle)
{
    int result;
    do
    {
        result = ::fsync(handle);
    } while (result != 0 && errno == EINTR);
    return result;
}

int PlatformFileCalls::changeMode(int handle, mode_t mode)
{
    return ::fchmod(handle, mode);
}

int PlatformFileCalls::changeOwner(int handle, uid_t owner, gid_t group)
{
    return ::fchown(handle, owner, group);
}

int PlatformFileCalls::closeFile(int handle)
{
    // Never retried: the descriptor is released even when close fails.
    return ::close(handle);
}

int PlatformFileCalls::renameFile(const char* from, const char* to)
{
    // An existing target is replaced atomically; both paths must be on the same file system.
    return std::rename(from, to);
}

int PlatformFileCalls::removeFile(const char* path)
{
    return ::unlink(path);
}

PlatformFileCalls& PlatformFileCalls::native()
{
    // One shared instance, built on first use.
    static PlatformFileCalls calls;
    return calls;
}
