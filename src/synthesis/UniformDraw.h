#pragma once

#include <cstdint>
#include <random>

// A uniform integer in 0..k-1 from the generator's 32-bit outputs, by multiply and
// reject: the high half of the 64-bit product output * k is the result. The outputs
// whose low half falls below (2^32 - k) mod k are the surplus that would make some
// results more likely than others, so they are drawn again. That threshold is below k,
// so it only needs computing (a division) when the low half is below k, which is rare.
// k must be at least 1; k = 0 gives 0 and draws nothing.
inline uint32_t drawUniform(std::mt19937& generator, uint32_t k)
{
    if (k == 0)
        return 0;
    uint64_t product = static_cast<uint64_t>(static_cast<uint32_t>(generator())) * k;
    uint32_t low = static_cast<uint32_t>(product);
    if (low < k)
    {
        // (2^32 - k) mod k, in 32-bit unsigned arithmetic.
        const uint32_t threshold = (0u - k) % k;
        while (low < threshold)
        {
            product = static_cast<uint64_t>(static_cast<uint32_t>(generator())) * k;
            low = static_cast<uint32_t>(product);
        }
    }
    return static_cast<uint32_t>(product >> 32);
}
