/*
 * Implements the File interface on an array in memory, with read, write and seek sharing one
 * position. The object deletes the array when it is destroyed, and copying is disabled because two
 * objects would otherwise delete the same array.
 */
#pragma once

#include "base/io/File.h"

// A file over a byte array in memory.
class MemoryBufferedFile : public File
{
public:
    // Takes ownership of an array allocated with new[].
    MemoryBufferedFile(uint8_t* array, uint32_t length);
    ~MemoryBufferedFile() override;
    MemoryBufferedFile(const MemoryBufferedFile&) = delete;
    MemoryBufferedFile& operator=(const MemoryBufferedFile&) = delete;

    bool isOpen() const override { return data != nullptr; }
    bool isDiskFile() const override { return false; }
    int read(void* buffer, uint32_t bytes) override;
    int write(const void* buffer, uint32_t bytes) override;
    bool seek(uint64_t position) override;
    int64_t tell() const override;
    uint64_t getSize() const override { return size; }
    // True as soon as the position reaches the end, where NativeFile needs a read that comes up
    // short.
    bool isEof() const override { return position >= size; }
    int64_t getModificationTime() const override { return 0; }
    bool isMemoryFile() const override { return true; }
    bool isBufferedFile() const override { return true; }
    bool isAsync() const override { return false; }

    const uint8_t* getData() const { return data; }
    uint32_t getCapacity() const { return capacity; }

private:
    uint8_t* data = nullptr;
    bool ownsData = false;
    uint32_t size = 0;
    uint32_t position = 0;
    uint32_t capacity = 0;
};
