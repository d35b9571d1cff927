/*
 * Owns zeroed memory whose size is rounded up to whole 32-byte steps: 10 floats take 40 bytes and
 * get 64.
 */
#include "audio/core/AlignedFloatBuffer.h"

#include <cstdlib>
#include <cstring>

namespace SoLoud
{
namespace
{
constexpr size_t kAlignment = 32;
}

AlignedFloatBuffer::~AlignedFloatBuffer()
{
    clear();
}

result AlignedFloatBuffer::init(size_t aFloats)
{
    // Freeing first means a failed allocation leaves the buffer empty, not holding its old
    // contents.
    clear();
    // aligned_alloc wants a size that is a multiple of the alignment.
    const size_t bytes = (aFloats * sizeof(float) + kAlignment - 1) / kAlignment * kAlignment;
    // Zero floats still get 32 bytes, so mData is not null after success.
    void* memory = std::aligned_alloc(kAlignment, bytes == 0 ? kAlignment : bytes);
    if (memory == nullptr)
        return OUT_OF_MEMORY;
    std::memset(memory, 0, bytes == 0 ? kAlignment : bytes);
    mData = static_cast<float*>(memory);
    mFloats = aFloats;
    return SO_NO_ERROR;
}

void AlignedFloatBuffer::clear()
{
    std::free(mData);
    mData = nullptr;
    mFloats = 0;
}
}
