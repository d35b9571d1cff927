#pragma once

#include "sonovar/views/logic/WaveShape.h"

#include <vector>

// A grain's frequency-magnitude plot in width x height pixels: the magnitudes
// of the bins up to maxFrequency against 10 log10 of their frequency (the
// curve spans the whole width, the largest magnitude on the top row), and a
// vertical mark per visible harmonic of the grain at or below maxFrequency.
struct GrainPlot
{
    struct Harmonic
    {
        double x = 0.0;
        int number = 0;  // harmonic number, 1 for the base frequency
    };

    std::vector<WavePoint> curve;
    std::vector<Harmonic> harmonics;
    // True when there are magnitudes but no bin lies at or below maxFrequency.
    bool noBinInRange = false;
};

// magnitudes: the grain's FFT (as long as the grain, so bin k is
// k * 44100 / (2 * magnitudes.size()) Hz); harmonicFrequencies: the grain's
// harmonics in Hz, the base frequency first; visibleHarmonics[j]: whether
// harmonic j + 1 is shown.
GrainPlot makeGrainPlot(const std::vector<float>& magnitudes, int maxFrequency,
                        const std::vector<float>& harmonicFrequencies, const std::vector<bool>& visibleHarmonics,
                        int width, int height);

// The 10 harmonics rpm * k / 120 Hz (k = 1 .. 10) of a grain at rpm.
std::vector<float> grainHarmonics(float rpm);
