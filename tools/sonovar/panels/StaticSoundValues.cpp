#include "sonovar/panels/StaticSoundValues.h"

#include <cmath>

uint32_t fadeFittedToSound(uint32_t ms, bool hasFile, uint32_t numSamples)
{
    // The fade's length in samples, as float arithmetic gives it; compared in double so
    // that the longest fade times do not wrap.
    const double fadeSamples = std::trunc(static_cast<double>(static_cast<float>(ms) * 44100.0f * 0.001f));
    if (hasFile && static_cast<double>(numSamples) < fadeSamples)
        return static_cast<uint32_t>(static_cast<float>(numSamples) * 0.022675736f);
    return ms;
}

int32_t startRpmInRange(int32_t rpm, int32_t min, int32_t max, bool& outOfRange)
{
    // 0 is a start RPM not set yet (no sound chosen): kept, so that it reads back as saved.
    outOfRange = rpm != 0 && min > 0 && max > 0 && (rpm < min || rpm > max);
    return outOfRange ? min : rpm;
}

float gainOfSliderDb(int db)
{
    return std::pow(10.0f, static_cast<float>(db) * 0.05f);
}
