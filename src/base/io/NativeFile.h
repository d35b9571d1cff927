#pragma once

#include "base/io/File.h"
#include "platform/PlatformFile.h"

#include <string>

// A file of the native file system. Opening checks that every component of
// the requested path has exactly the case that the disk has, before anything
// is opened or created.
class NativeFile : public File
{
public:
    NativeFile() = default;
    ~NativeFile() override;
    NativeFile(const NativeFile&) = delete;
    NativeFile& operator=(const NativeFile&) = delete;

    bool open(const char* path, int mode, bool reportErrors);
    // Closes the handle; false when the close reported a failure (written data may be lost).
    bool close();

    // Every existing component of the path must have exactly the case the disk has;
    // components that do not exist are skipped. Reports a mismatch when asked to.
    static bool checkExactCase(const char* path, bool reportErrors);

    bool isOpen() const override { return handle != kInvalidPlatformFileHandle; }
    bool isDiskFile() const override { return true; }
    int read(void* buffer, uint32_t bytes) override;
    int write(const void* buffer, uint32_t bytes) override;
    bool seek(uint64_t position) override;
    int64_t tell() const override;
    uint64_t getSize() const override;
    bool isEof() const override { return handle != kInvalidPlatformFileHandle && eof; }
    int64_t getModificationTime() const override;
    bool isMemoryFile() const override { return false; }
    bool isBufferedFile() const override { return false; }
    bool isAsync() const override { return false; }

    const std::string& getPath() const { return path; }
    // Why the last open failed (NotRegularFile for a pipe, a device or a socket);
    // None after a successful open.
    PlatformError getOpenError() const { return openError; }

private:
    PlatformFileHandle handle = kInvalidPlatformFileHandle;
    bool eof = false;
    std::string path;
    PlatformError openError = PlatformError::None;
};
