#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The left channel of interleaved stereo samples, such as those an output
// endpoint received.
inline std::vector<float> leftChannel(const std::vector<float>& stereo)
{
    std::vector<float> left;
    left.reserve(stereo.size() / 2);
    for (size_t i = 0; i < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    return left;
}

// The last count samples, or all of them when there are fewer.
inline std::vector<float> lastSamples(const std::vector<float>& samples, size_t count)
{
    const size_t n = std::min(samples.size(), count);
    return std::vector<float>(samples.end() - static_cast<std::ptrdiff_t>(n), samples.end());
}
