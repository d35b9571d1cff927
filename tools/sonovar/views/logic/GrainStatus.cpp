/*
 * Joins the status text piece by piece, with fixed six-digit decimals.
 */
#include "sonovar/views/logic/GrainStatus.h"

#include <cstdio>

namespace
{
std::string sixDigits(double value)
{
    // snprintf cuts a number too long for the array instead of overrunning it.
    char text[64];
    std::snprintf(text, sizeof(text), "%.6f", value);
    return text;
}
}

std::string grainStatusText(int index, const GrainData& grain)
{
    std::string text = "Grain: ID=" + std::to_string(index);
    // Both ends are inclusive: 1200 to 1640 is 441 samples, shown as 10.000000ms.
    const int length = grain.wavEndIndex - grain.wavStartIndex + 1;
    if (length != 0)
        // Milliseconds per sample at 44100 Hz.
        text += " Size=" + std::to_string(length) + "(" + sixDigits(length * 0.022675736961451247) + "ms)";
    if (grain.wavStartIndex != -1)
        text += " WavIdx=" + std::to_string(grain.wavStartIndex);
    text += " RPM=" + sixDigits(grain.rpm);
    return text;
}
