#include "synthesis/BandDistortion.h"

BandDistortion::BandDistortion()
{
    lowCrossover.type = Biquad::LowPass;
    // Becomes a high-pass filter once the settings give it a frequency.
    highCrossover.type = Biquad::None;
}

void BandDistortion::process(float& x)
{
    const float lo = lowCrossover.frequency;
    const float hi = highCrossover.frequency;
    if (lo > hi || lo <= 0.0f || hi <= 0.0f)
        return;

    float lowBand = lowCrossover.enabled ? lowCrossover.filter(x) : x;
    float highBand = highCrossover.enabled ? highCrossover.filter(x) : x;
    float midBand = x - (lowBand + highBand);
    low.apply(lowBand);
    mid.apply(midBand);
    high.apply(highBand);
    x = midBand + lowBand + highBand;
}

void BandDistortion::flushNonFiniteState()
{
    lowCrossover.flushNonFiniteState();
    highCrossover.flushNonFiniteState();
}
