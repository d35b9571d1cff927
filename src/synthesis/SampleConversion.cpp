#include "synthesis/SampleConversion.h"

#include <cstddef>

namespace
{
// Powers of two: the multiplication is exact and equals the division.
constexpr float kPcm16Scale = 1.0f / 32768.0f;
constexpr float kPcm8Scale = 1.0f / 128.0f;

// Blocks of a fixed size let the compiler vectorise at -O2, where loops of
// unknown length stay scalar; the tail runs one sample at a time.
constexpr size_t kBlock = 16;
}

void convertPcm16ToFloat(float* __restrict out, const int16_t* __restrict in, uint32_t count)
{
    const size_t total = count;
    size_t i = 0;
    for (; i + kBlock <= total; i += kBlock)
    {
        float* block = out + i;
        const int16_t* source = in + i;
        for (size_t k = 0; k < kBlock; ++k)
            block[k] = static_cast<float>(source[k]) * kPcm16Scale;
    }
    for (; i < total; ++i)
        out[i] = static_cast<float>(in[i]) * kPcm16Scale;
}

void convertPcm8ToFloat(float* __restrict out, const uint8_t* __restrict in, uint32_t count)
{
    const size_t total = count;
    size_t i = 0;
    for (; i + kBlock <= total; i += kBlock)
    {
        float* block = out + i;
        const uint8_t* source = in + i;
        for (size_t k = 0; k < kBlock; ++k)
            block[k] = static_cast<float>(static_cast<int>(source[k]) - 128) * kPcm8Scale;
    }
    for (; i < total; ++i)
        out[i] = static_cast<float>(static_cast<int>(in[i]) - 128) * kPcm8Scale;
}
