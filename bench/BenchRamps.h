#pragma once

#include "synthesis/GranularSynthesisRuntimeSettings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

// A 10 s ramp whose fundamental moves between 100 and 200 Hz (rising for acceleration,
// ramp type 0; falling for deceleration, ramp type 1), cut into one grain per period
// (441 down to 221 samples), at 60 RPM per Hz.
inline GranularSynthesisRuntimeSettings makeSweepRamp(int rampType)
{
    constexpr double kTwoPi = 6.283185307179586;
    constexpr double kRate = 44100.0;
    GranularSynthesisRuntimeSettings ramp;
    ramp.rampType = rampType;
    const size_t total = static_cast<size_t>(10.0 * kRate);
    double phase = 0.0;
    int32_t grainStart = 0;
    for (size_t i = 0; i < total; ++i)
    {
        const double progress = static_cast<double>(i) / static_cast<double>(total);
        const double frequency = rampType == 0 ? 100.0 + 100.0 * progress : 200.0 - 100.0 * progress;
        const double value = 0.5 * std::sin(phase) + 0.2 * std::sin(3.0 * phase + 0.5) + 0.1 * std::sin(7.0 * phase);
        ramp.samples.push_back(static_cast<int16_t>(std::lround(value * 32767.0)));
        phase += kTwoPi * frequency / kRate;
        if (phase >= kTwoPi)
        {
            phase -= kTwoPi;
            GrainData grain;
            grain.wavStartIndex = grainStart;
            grain.wavEndIndex = static_cast<int32_t>(i);
            grain.rpm = static_cast<float>(60.0 * frequency);
            ramp.grains.push_back(grain);
            grainStart = static_cast<int32_t>(i) + 1;
        }
    }
    ramp.windowSize = 3;
    ramp.crossfade = 20;
    ramp.grainLengthMin = 200;
    ramp.grainLengthMax = 500;
    ramp.prepareGrainDataForRuntime();
    return ramp;
}
