#pragma once

#include <cmath>
#include <vector>

// Power of a signal at one frequency (Hz) at the given rate: the squared
// magnitude of its Goertzel filter after the last sample.
inline double goertzelPower(const std::vector<float>& samples, double frequency, double rate)
{
    const double coefficient = 2.0 * std::cos(6.283185307179586 * frequency / rate);
    double s1 = 0.0;
    double s2 = 0.0;
    for (float x : samples)
    {
        const double s = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return s1 * s1 + s2 * s2 - coefficient * s1 * s2;
}

// The strongest frequency between lo and hi, searched in steps of step Hz.
inline double dominantFrequency(const std::vector<float>& samples, double rate, double lo, double hi,
                                double step = 0.25)
{
    double best = lo;
    double bestPower = -1.0;
    for (double f = lo; f <= hi; f += step)
    {
        const double power = goertzelPower(samples, f, rate);
        if (power > bestPower)
        {
            bestPower = power;
            best = f;
        }
    }
    return best;
}
