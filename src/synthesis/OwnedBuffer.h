#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

// Deep copy of a sound buffer that holds `bytes` bytes. A null buffer stays null; the
// copy is rounded up to whole elements and zero-filled beyond the copied bytes.
template <typename T>
std::unique_ptr<T[]> copyOwnedBuffer(const std::unique_ptr<T[]>& source, uint32_t bytes)
{
    if (!source)
        return nullptr;
    const size_t count = (static_cast<size_t>(bytes) + sizeof(T) - 1) / sizeof(T);
    std::unique_ptr<T[]> copy(new T[count]());
    if (bytes > 0)
        std::memcpy(copy.get(), source.get(), bytes);
    return copy;
}
