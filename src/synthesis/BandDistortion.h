#pragma once

#include "synthesis/Biquad.h"
#include "synthesis/DistortionCurve.h"

// Three-band distortion: a low band below lowCrossover's frequency, a high band above
// highCrossover's, and the mid band as the rest of the signal, each shaped by its own
// curve and summed back. The crossover frequencies and the curve types come from the
// settings through LoadSimulationProcessor::setSettings.
struct BandDistortion
{
    BandDistortion();

    // Pass-through, with no filter state advancing, while the crossovers do not describe
    // three bands (low above high, or either at or below 0 Hz).
    void process(float& x);
    // process on every sample of a block.
    void processBlock(float* samples, uint32_t count);

    void flushNonFiniteState();

    DistortionCurve low;
    DistortionCurve mid;
    DistortionCurve high;
    Biquad lowCrossover;
    Biquad highCrossover;
};
