#pragma once

#include "audio/core/CoreTypes.h"

#include <cstddef>

namespace SoLoud
{
// A zeroed float buffer aligned to 32 bytes, for the mixing scratch and resample blocks.
class AlignedFloatBuffer
{
public:
    AlignedFloatBuffer() = default;
    ~AlignedFloatBuffer();
    AlignedFloatBuffer(const AlignedFloatBuffer&) = delete;
    AlignedFloatBuffer& operator=(const AlignedFloatBuffer&) = delete;

    // Replaces the buffer by aFloats zeros; OUT_OF_MEMORY (and no buffer) on failure.
    result init(size_t aFloats);
    void clear();

    float* mData = nullptr;
    size_t mFloats = 0;
};
}
