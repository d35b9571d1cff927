/*
 * Converts between ramp positions and view pixels. pixelX and sampleAt undo each other, as do
 * pixelY and binAt, except where the latter of each pair clamps, so a change to one formula needs
 * the matching change in its partner.
 */
#include "sonovar/views/logic/SpectrumPointMapping.h"

#include <algorithm>

double SpectrumPointMapping::pixelX(double sample) const
{
    if (sampleCount == 0)
        return -1.0;
    return (static_cast<double>(viewWidth) * sample / sampleCount - panX) / zoomX;
}

double SpectrumPointMapping::pixelY(double bin) const
{
    if (binCount == 0.0f)
        return 0.0;
    return viewHeight - (static_cast<double>(viewHeight) * bin / binCount - panY) / zoomY;
}

double SpectrumPointMapping::sampleAt(double x) const
{
    // With no samples the later upper limit is negative, and so is the result.
    double sample = viewWidth > 0 ? (zoomX * x + panX) / viewWidth * sampleCount : 0.0;
    sample = std::max(sample, 0.0);
    // 22050 / Hz per bin is half the FFT size.
    return std::min(sample, sampleCount - 1 - 22050.0 / hzPerBin);
}

double SpectrumPointMapping::binAt(double y) const
{
    double bin = viewHeight > 0 ? ((viewHeight - y) * zoomY + panY) / viewHeight * binCount : 0.0;
    bin = std::min(bin, static_cast<double>(binCount) - 1.0);
    return std::max(bin, 0.0);
}
