#pragma once

#include <cmath>
#include <cstdint>
#include <string>

// How the runtime settings show their values in log prints and messages.

// 20 x log10 of a linear gain factor.
inline float linearGainToDb(float gain)
{
    return 20.0f * std::log10(gain);
}

// Truncation towards zero. Values without an int (infinite, NaN, out of range, as a
// gain of 0 gives in dB) become INT32_MIN, the value the x86 conversion yields, instead
// of undefined behaviour.
inline int truncateToInt(float value)
{
    if (!(value > -2147483904.0f && value < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int>(value);
}

// Truncation towards zero that saturates at the int range; NaN gives 0. For values read
// from files, where any number may stand.
inline int saturateToInt(float value)
{
    if (value != value)
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483904.0f)
        return INT32_MIN;
    return static_cast<int>(value);
}

inline const char* soundFileNameOrNone(const std::string& name)
{
    return name.empty() ? "NONE" : name.c_str();
}

// Format 1 is Ogg Vorbis; every other value is 16-bit PCM.
inline const char* soundFormatName(int format)
{
    return format == 1 ? "ogg" : "16bit pcm";
}
