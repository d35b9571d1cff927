#pragma once

#include <climits>

// The frame a seek to `seconds` asks for, truncated, within what a pending request holds.
inline int secondsToFrame(float seconds, float sampleRate)
{
    const double frame = static_cast<double>(seconds) * static_cast<double>(sampleRate);
    if (!(frame > 0.0))
        return 0;
    if (frame >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int>(frame);
}
