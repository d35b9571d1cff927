#pragma once

#include <map>

// One grain as cut from a ramp: its last sample (inclusive) and its length in
// samples, so the first sample is end - length + 1.
struct GrainSpan
{
    int end = 0;
    int length = 0;
};

// Keyed by grain index (0-based). Ordered maps, so every walk over them runs in
// grain order whatever order the entries were made in.
using GrainSpanMap = std::map<int, GrainSpan>;
using GrainFrequencyMap = std::map<int, float>;  // grain index -> base frequency (Hz)
