/*
 * Reads and writes an array through a position that never passes size, while size never passes
 * capacity; the copying relies on both. A write beyond the capacity moves the contents to a new
 * array, so a pointer from getData must be fetched again afterwards.
 */
#include "base/io/MemoryBufferedFile.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <new>

MemoryBufferedFile::MemoryBufferedFile(uint8_t* array, uint32_t length)
    : data(array), ownsData(true), size(length), position(0), capacity(length)
{
}

MemoryBufferedFile::~MemoryBufferedFile()
{
    if (ownsData)
        delete[] data;
}

int MemoryBufferedFile::read(void* buffer, uint32_t bytes)
{
    // The count must fit the result.
    if (data == nullptr || bytes > static_cast<uint32_t>(INT_MAX))
        return -1;
    // With size 10 and position 8, a request for 6 bytes gives 2; at the end it gives 0.
    uint32_t count = std::min(bytes, size - position);
    if (count > 0)
        memcpy(buffer, data + position, count);
    position += count;
    return static_cast<int>(count);
}

int MemoryBufferedFile::write(const void* buffer, uint32_t bytes)
{
    if (data == nullptr || bytes > static_cast<uint32_t>(INT_MAX))
        return -1;
    // Computed wide: a 32-bit sum could wrap and write past the array.
    uint64_t end = std::max<uint64_t>(size, static_cast<uint64_t>(position) + bytes);
    if (end > UINT32_MAX)
        return -1;
    if (end > capacity)
    {
        // Exactly the room needed, no more.
        uint8_t* grown = new (std::nothrow) uint8_t[end];
        // Nothing has changed yet, so contents, size and position survive a failed allocation.
        if (grown == nullptr)
            return -1;
        memcpy(grown, data, size);
        if (ownsData)
            delete[] data;
        data = grown;
        ownsData = true;
        capacity = static_cast<uint32_t>(end);
    }
    if (bytes > 0)
        memcpy(data + position, buffer, bytes);
    position += bytes;
    size = static_cast<uint32_t>(end);
    return static_cast<int>(bytes);
}

bool MemoryBufferedFile::seek(uint64_t requested)
{
    // A request past the end stops at the end and still succeeds, so no gap can arise.
    position = static_cast<uint32_t>(std::min<uint64_t>(size, requested));
    return true;
}

int64_t MemoryBufferedFile::tell() const
{
    return data == nullptr ? 0 : position;
}
