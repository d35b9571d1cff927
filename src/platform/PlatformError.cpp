#include "platform/PlatformError.h"

#include <cerrno>

PlatformError platformErrorFromErrno(int code)
{
    switch (code)
    {
    case 0:
        return PlatformError::None;
    case ENOENT:
        return PlatformError::NotFound;
    case ENOTDIR:
        return PlatformError::PathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:   // the native open of a folder as a file is refused as access denied
    case ETXTBSY:
        return PlatformError::AccessDenied;
    case EEXIST:
        return PlatformError::AlreadyExists;
    case ENOSPC:
    case EDQUOT:
        return PlatformError::DiskFull;
    case EIO:
        return PlatformError::FileCorrupt;
    case EUCLEAN:  // the kernel's "file system structure is corrupt"
        return PlatformError::DiskCorrupt;
    default:
        return PlatformError::Other;
    }
}
