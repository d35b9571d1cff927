#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

// A harmonic series of 40 partials with fixed random phases: its autocorrelation
// peaks sharply at whole periods, as a recorded engine does.
class HarmonicSeries
{
public:
    static constexpr double kTwoPi = 6.283185307179586;

    HarmonicSeries()
    {
        std::mt19937 generator(7);
        std::uniform_real_distribution<double> phase(0.0, kTwoPi);
        for (double& value : m_phases)
            value = phase(generator);
    }

    // Sample at base phase phi (radians), peak below 16-bit full scale.
    int16_t at(double phi) const
    {
        double sum = 0.0;
        for (int h = 0; h < kPartials; ++h)
            sum += std::cos((h + 1) * phi + m_phases[h]);
        return static_cast<int16_t>(std::lround(sum * 2500.0));
    }

private:
    static constexpr int kPartials = 40;
    double m_phases[kPartials] = {};
};

// count samples of the harmonic series whose base frequency at sample i is hz(i),
// the phase integrated sample by sample at 44100 Hz.
inline std::vector<int16_t> harmonicRamp(int count, const std::function<double(int)>& hz)
{
    const HarmonicSeries series;
    std::vector<int16_t> samples(static_cast<size_t>(count));
    double cycles = 0.0;
    for (int i = 0; i < count; ++i)
    {
        samples[static_cast<size_t>(i)] = series.at(HarmonicSeries::kTwoPi * cycles);
        cycles += 0.5 * (hz(i) + hz(i + 1)) / 44100.0;
        cycles -= std::floor(cycles);
    }
    return samples;
}
