#include "sonovar/panels/GainSlider.h"

#include <cmath>

int gainToSliderDb(float gain, int sliderMin, int sliderMax, DbRounding rounding)
{
    if (!(gain > 0.0f))
        return sliderMin;
    float db = 20.0f * std::log10(gain);
    if (!std::isfinite(db))
        return db > 0.0f ? sliderMax : sliderMin;
    // A whole dB value stored as a float gain comes back a hair off (8 dB reads
    // 7.9999995): snap it, or truncation would lose a dB on every load.
    if (std::fabs(db - std::round(db)) < 1e-3f)
        db = std::round(db);
    const float shown = rounding == DbRounding::Truncate ? std::trunc(db) : std::round(db);
    if (shown <= static_cast<float>(sliderMin))
        return sliderMin;
    if (shown >= static_cast<float>(sliderMax))
        return sliderMax;
    return static_cast<int>(shown);
}
