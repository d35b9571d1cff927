#pragma once

#include <sys/types.h>

// The native calls that replacing a file is made of. A replacement makes them through
// one of these objects, so that a test can select a layer that fails a chosen call (a
// full disk on write, a failing sync, a refused rename) or starts a second save at a
// chosen step, without relying on timing. Each call answers as the native one does:
// -1 with errno set on failure.
class PlatformFileCalls
{
public:
    virtual ~PlatformFileCalls() = default;

    virtual int openFile(const char* path, int flags, mode_t mode);
    virtual ssize_t writeFile(int handle, const void* data, size_t bytes);
    // Files and folders alike.
    virtual int syncFile(int handle);
    virtual int changeMode(int handle, mode_t mode);
    virtual int changeOwner(int handle, uid_t owner, gid_t group);
    virtual int closeFile(int handle);
    virtual int renameFile(const char* from, const char* to);
    virtual int removeFile(const char* path);

    // The calls as the system makes them.
    static PlatformFileCalls& native();
};
