/*
 * Computes a grain's plot as pixel coordinates, without drawing. The curve is scaled first, over
 * the bins in range; the harmonic marks then get their own, possibly wider, x range.
 */
#include "sonovar/views/logic/GrainPlot.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace
{
// 10 log10 f, and 0 for f at or below 1 Hz (f = 0 included).
float logFrequency(float f)
{
    // 100 Hz gives 20 and 1000 Hz gives 30; the minus infinity of f = 0 becomes 0.
    return std::max(10.0f * std::log10(f), 0.0f);
}

// value's place between low and high scaled to size; mid-way when the range is empty.
double scaled(double value, double low, double high, double size)
{
    return high > low ? (value - low) / (high - low) * size : size * 0.5;
}
}

std::vector<float> grainHarmonics(float rpm)
{
    // 6000 rpm gives 50, 100, up to 500 Hz.
    std::vector<float> harmonics;
    for (int k = 1; k <= 10; ++k)
        harmonics.push_back(rpm * static_cast<float>(k) / 120.0f);
    return harmonics;
}

GrainPlot makeGrainPlot(const std::vector<float>& magnitudes, int maxFrequency,
                        const std::vector<float>& harmonicFrequencies, const std::vector<bool>& visibleHarmonics,
                        int width, int height)
{
    GrainPlot plot;
    const size_t n = magnitudes.size();
    if (n == 0)
        return plot;
    // The integer division keeps whole Hz: 441 magnitudes give a step of 50.
    const double step = static_cast<double>(44100 / (2 * static_cast<long long>(n)));

    std::vector<float> xs;
    for (size_t i = 0; i < n; ++i)
    {
        const double f = step * static_cast<double>(i);
        if (f > maxFrequency)
            break;
        xs.push_back(logFrequency(static_cast<float>(f)));
    }
    const size_t m = xs.size();
    if (m == 0)
    {
        plot.noBinInRange = true;
    }
    else
    {
        // Only the first m magnitudes count, so a peak above maxFrequency does not flatten the
        // curve.
        const auto yRange = std::minmax_element(magnitudes.begin(), magnitudes.begin() + static_cast<long>(m));
        const auto xRange = std::minmax_element(xs.begin(), xs.end());
        const double yLow = *yRange.first, yHigh = *yRange.second;
        const double xLow = *xRange.first, xHigh = *xRange.second;
        plot.curve.reserve(m);
        for (size_t j = 0; j < m; ++j)
            plot.curve.push_back(WavePoint{scaled(xs[j], xLow, xHigh, width),
                                           height - scaled(magnitudes[j], yLow, yHigh, height)});
    }

    // The harmonics widen the x range they are placed in.
    std::vector<float> marks;
    // marks[j] stands for harmonic j + 1 only while the frequencies ascend, so that those skipped
    // are the last ones.
    for (float h : harmonicFrequencies)
    {
        if (h > maxFrequency)
            continue;
        marks.push_back(logFrequency(h));
        xs.push_back(marks.back());
    }
    if (marks.empty())
        return plot;
    // Hidden harmonics have widened the range too, so showing or hiding one does not shift the
    // others.
    const auto xRange = std::minmax_element(xs.begin(), xs.end());
    const double xLow = *xRange.first, xHigh = *xRange.second;
    for (size_t j = 0; j < marks.size(); ++j)
    {
        // A harmonic without a visibility flag counts as hidden.
        if (j >= visibleHarmonics.size() || !visibleHarmonics[j])
            continue;
        const double x = xHigh > xLow ? (marks[j] - xLow) * width / (xHigh - xLow) : 0.0;
        plot.harmonics.push_back(GrainPlot::Harmonic{x, static_cast<int>(j) + 1});
    }
    return plot;
}
