#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

// Clicks in a rendering: a step |x[i] - x[i-1]| above `threshold` times the root mean
// square of the steps within +-radius samples (the step itself included). A recorded
// engine never steps far above its local level; a join that does not fit, or a gain or
// signal switched within one sample, does.
struct Click
{
    size_t index = 0;    // sample after the step
    double ratio = 0.0;  // the step over the local RMS of steps
};

struct ClickReport
{
    std::vector<Click> clicks;
    double maxRatio = 0.0;  // largest ratio of any step, click or not
    size_t maxIndex = 0;
};

inline ClickReport detectClicks(const std::vector<float>& x, double threshold = 6.0, size_t radius = 2048)
{
    ClickReport report;
    if (x.size() < 2)
        return report;
    // Prefix sums of the squared steps; step i lies between samples i - 1 and i.
    std::vector<double> sums(x.size() + 1, 0.0);
    for (size_t i = 1; i < x.size(); ++i)
    {
        const double step = static_cast<double>(x[i]) - x[i - 1];
        sums[i + 1] = sums[i] + step * step;
    }
    for (size_t i = 1; i < x.size(); ++i)
    {
        const size_t first = std::max<size_t>(i > radius ? i - radius : 1, 1);
        const size_t last = std::min(i + radius, x.size() - 1);
        const double mean = (sums[last + 1] - sums[first]) / static_cast<double>(last - first + 1);
        const double step = std::fabs(static_cast<double>(x[i]) - x[i - 1]);
        if (step == 0.0)
            continue;
        const double ratio = mean > 0.0 ? step / std::sqrt(mean) : INFINITY;
        if (ratio > report.maxRatio)
        {
            report.maxRatio = ratio;
            report.maxIndex = i;
        }
        if (ratio > threshold)
            report.clicks.push_back({i, ratio});
    }
    return report;
}
