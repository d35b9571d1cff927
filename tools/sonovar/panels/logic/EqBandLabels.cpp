/*
 * Formats a band's frequency and quality factor as short display texts.
 */
#include "sonovar/panels/logic/EqBandLabels.h"

#include <cmath>
#include <cstdio>

std::string eqFrequencyLabel(float frequency)
{
    char text[32];
    const long hertz = std::lround(frequency);
    // The unrounded frequency picks the form, so 999.6 prints as "1000" and 1000 as "1.0k".
    if (frequency >= 1000.0f)
        std::snprintf(text, sizeof(text), "%.1fk", static_cast<double>(hertz) / 1000.0);
    else
        std::snprintf(text, sizeof(text), "%ld", hertz);
    return text;
}

std::string eqQualityLabel(float quality)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%.2f", static_cast<double>(quality));
    return text;
}
