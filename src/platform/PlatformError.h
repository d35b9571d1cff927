#pragma once

// Failure causes that the callers above the platform layer tell apart.
enum class PlatformError
{
    None,
    NotFound,          // the file itself is missing
    PathNotFound,      // a folder on the way to it is missing
    AccessDenied,
    AlreadyExists,
    SharingViolation,  // never produced on this platform; kept for the callers' retry logic
    DiskFull,
    FileCorrupt,
    DiskCorrupt,
    NotRegularFile,    // a pipe, a device or a socket stands where a file was expected
    Other
};

// Maps an errno value onto the causes above.
PlatformError platformErrorFromErrno(int code);
