#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Mono test signals for the loudness meter.

struct SineSegment
{
    double peakDbfs;  // peak level of the sine
    double seconds;
};

// A phase-continuous sine that steps through the segments' levels.
inline std::vector<float> steppedSine(double frequency, const std::vector<SineSegment>& segments, double rate)
{
    std::vector<float> out;
    double phase = 0.0;
    const double step = 2.0 * 3.14159265358979323846 * frequency / rate;
    for (const SineSegment& segment : segments)
    {
        const double amplitude = std::pow(10.0, segment.peakDbfs / 20.0);
        const size_t count = static_cast<size_t>(std::lround(segment.seconds * rate));
        for (size_t i = 0; i < count; ++i)
        {
            out.push_back(static_cast<float>(amplitude * std::sin(phase)));
            phase = std::fmod(phase + step, 2.0 * 3.14159265358979323846);
        }
    }
    return out;
}

// Uniform white noise in [-amplitude, amplitude].
inline std::vector<float> whiteNoise(double seconds, double rate, float amplitude, uint32_t seed = 11)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    for (float& v : out)
        v = uniform(random);
    return out;
}

// A logarithmic sine sweep from `from` to `to` Hz whose level also swells and fades
// (a slow 0.1 Hz envelope between -40 and -6 dBFS), so the momentary loudness moves.
inline std::vector<float> levelledSweep(double seconds, double rate, double from = 20.0, double to = 20000.0)
{
    std::vector<float> out(static_cast<size_t>(seconds * rate));
    double phase = 0.0;
    const double ratio = std::log(to / from);
    for (size_t i = 0; i < out.size(); ++i)
    {
        const double t = static_cast<double>(i) / rate;
        const double frequency = from * std::exp(ratio * t / seconds);
        const double levelDb = -23.0 + 17.0 * std::sin(2.0 * 3.14159265358979323846 * 0.1 * t);
        out[i] = static_cast<float>(std::pow(10.0, levelDb / 20.0) * std::sin(phase));
        phase = std::fmod(phase + 2.0 * 3.14159265358979323846 * frequency / rate, 2.0 * 3.14159265358979323846);
    }
    return out;
}

// The peak level of a mono sine as loud as a stereo pair of sines at stereoDbfs each:
// 3.01 dB higher, as the stereo cases of EBU Tech 3341 are made mono.
inline double monoPeakDbfs(double stereoDbfs)
{
    return stereoDbfs + 10.0 * std::log10(2.0);
}
