/*
 * Converts the frequency options to bins and a view transform, and back to Hz. makeFrequencyAxis
 * comes first, because the other functions scale by its binCount; applyFrequencyAxis then supplies
 * the bottom bin that topRowFrequency takes.
 */
#include "sonovar/views/logic/FrequencyAxis.h"

#include "sonovar/views/logic/ViewTransform.h"

#include <algorithm>

FrequencyAxis makeFrequencyAxis(int fftSize, int frequencyOffset, int frequencyRange)
{
    FrequencyAxis axis;
    axis.hzPerBin = 44100.0 / fftSize;
    axis.spanBins = (frequencyRange + frequencyOffset) / axis.hzPerBin;
    axis.binCount = std::min(static_cast<int>(axis.spanBins), fftSize / 2);
    if (axis.binCount < 2)
        axis.binCount = 1;
    return axis;
}

float applyFrequencyAxis(const FrequencyAxis& axis, int viewHeight, int frequencyOffset, bool recompute,
                         ViewTransform& transform)
{
    // With 10 Hz per bin, 200 bins, offset 500 and height 400, panY is 100, which gives bottom bin
    // 50.
    if (recompute)
        transform.panY = static_cast<int>((viewHeight * frequencyOffset) / (axis.binCount * axis.hzPerBin));
    const float bottomBin = static_cast<float>(transform.panY) / viewHeight * axis.binCount;
    // Derived from bottomBin, after panY lost its fraction, so the top row still lands on
    // spanBins. Here (200 - 50) / 200 = 0.75.
    if (recompute)
        transform.zoomY = (axis.spanBins - bottomBin) / axis.binCount;
    return bottomBin;
}

float binsPerRow(const FrequencyAxis& axis, int viewHeight, const ViewTransform& transform)
{
    return static_cast<float>(transform.zoomY / viewHeight * axis.binCount);
}

float topRowFrequency(const FrequencyAxis& axis, int viewHeight, float bottomBin, const ViewTransform& transform)
{
    const float topBin = binsPerRow(axis, viewHeight, transform) * viewHeight + bottomBin;
    return static_cast<float>(std::clamp(topBin, 0.0f, static_cast<float>(axis.binCount - 1)) * axis.hzPerBin);
}
