#pragma once

#include <cstdint>

// One grain of a granular ramp: a span of the ramp recording and the RPM it sounds at.
struct GrainData
{
    int32_t wavStartIndex = 0;  // first sample
    int32_t wavEndIndex = 0;    // last sample, inclusive
    float rpm = 0.0f;
    bool enable = true;  // a disabled grain is skipped by the generator
};
