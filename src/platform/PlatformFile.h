#pragma once

#include "platform/PlatformError.h"

#include <cstdint>

// Thin layer over the native file calls: one open handle with blocking
// reads and writes that retry on EINTR and finish short writes.
using PlatformFileHandle = int;
constexpr PlatformFileHandle kInvalidPlatformFileHandle = -1;

enum class PlatformOpenKind
{
    ReadExisting,      // open an existing file for reading
    WriteTruncate,     // create, or truncate an existing file, for writing
    WriteAppend,       // open, or create when missing, for writing; positioned at the end
    WriteTruncateNoLink,  // as WriteTruncate, refused (NotRegularFile) when the path is a link
    WriteAppendNoLink,    // as WriteAppend, refused (NotRegularFile) when the path is a link
};

// Whether the path fits the native path buffer (520 UTF-16 units).
bool platformPathFits(const char* path);

PlatformFileHandle platformOpenFile(const char* path, PlatformOpenKind kind, PlatformError* error);
void platformCloseFile(PlatformFileHandle handle);

// Bytes read (0 at the end of the file), or -1 with *error set.
int64_t platformReadFile(PlatformFileHandle handle, void* buffer, uint64_t bytes, PlatformError* error);
// Bytes written (all of them unless the call fails), or -1 with *error set.
int64_t platformWriteFile(PlatformFileHandle handle, const void* buffer, uint64_t bytes, PlatformError* error);
// Absolute position from the start; the position reached, or -1.
int64_t platformSeekFile(PlatformFileHandle handle, uint64_t position);
int64_t platformTellFile(PlatformFileHandle handle);
// Size in bytes, or -1.
int64_t platformFileSize(PlatformFileHandle handle);
// Closes the handle and reports whether the close succeeded (written data may be lost otherwise).
bool platformCloseFileChecked(PlatformFileHandle handle, PlatformError* error);
