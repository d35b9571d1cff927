/*
 * Prepares a waveform for drawing by thinning long sample lists, scaling values to pixels and
 * splitting the segments into two styles.
 */
#include "sonovar/views/logic/WaveShape.h"

#include "sonovar/views/logic/ViewTransform.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

std::vector<float> reduceForDrawing(const std::vector<float>& samples)
{
    const size_t n = samples.size();
    if (n <= static_cast<size_t>(kMaxWavePoints))
        return samples;
    std::vector<float> reduced(static_cast<size_t>(kMaxWavePoints));
    const size_t last = n - 1;
    for (int i = 0; i < kMaxWavePoints; ++i)
    {
        // 5.00025e-5 is 1 / (kMaxWavePoints - 1): output i lies at i / 19999 of n.
        const float a = static_cast<float>(i) * static_cast<float>(n) * 5.00025e-5f;
        const size_t b = static_cast<size_t>(std::floor(a));
        // At the final i, a comes out at about n, beyond the last index, so both lookups are
        // clamped and the output is the last sample.
        const float s0 = samples[std::min(last, b)];
        const float s1 = samples[std::min(last, b + 1)];
        reduced[i] = s0 + (s1 - s0) * (a - static_cast<float>(b));
    }
    return reduced;
}

std::vector<WavePoint> wavePoints(const std::vector<float>& samples, int width, int height,
                                  const ViewTransform* transform)
{
    std::vector<WavePoint> points(samples.size());
    if (samples.empty())
        return points;
    const auto range = std::minmax_element(samples.begin(), samples.end());
    const float low = *range.first;
    const float high = *range.second;
    const double count = static_cast<double>(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
    {
        double x = width * static_cast<double>(i) / count;
        // Same mapping as pixelOfSample, which keeps the wave aligned with positions computed
        // there.
        if (transform != nullptr)
            x = (x - transform->panX) / transform->zoomX;
        // For values from -1 to 1 and height 100, 0.5 gives 75 and is stored as row 25, since rows
        // count downward.
        const double y = high > low ? (samples[i] - low) / (high - low) * height : height * 0.5;
        points[i] = WavePoint{x, height - y};
    }
    return points;
}

int orangeSegmentCount(int count, int fadeSamples)
{
    // With 100 samples and a fade of 10, 89 of 99 segments are orange.
    return std::max(count - fadeSamples - 1, 0);
}
