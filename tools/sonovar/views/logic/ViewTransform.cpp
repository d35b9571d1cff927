/*
 * Converts between pixel columns and sample positions with inverse formulas, and turns computed
 * coordinates into ints for drawing.
 */
#include "sonovar/views/logic/ViewTransform.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kFarthestPixel = 1e6;
}

void ViewTransform::reset()
{
    zoomX = 1.0;
    zoomY = 1.0;
    panX = 0;
    panY = 0;
}

ViewTransform& ViewTransform::shared()
{
    static ViewTransform transform;
    return transform;
}

double sampleAtPixel(double x, int viewWidth, int sampleCount, const ViewTransform& transform)
{
    if (viewWidth <= 0)
        return 0.0;
    // With width 100, 1000 samples, zoomX 0.5 and panX 20, pixel 40 gives 400; pixelOfSample takes
    // 400 back to 40.
    return (x * transform.zoomX + transform.panX) / viewWidth * sampleCount;
}

double pixelOfSample(double sample, int viewWidth, int sampleCount, const ViewTransform& transform)
{
    if (sampleCount == 0)
        return -1.0;
    return (static_cast<double>(viewWidth) * sample / sampleCount - transform.panX) / transform.zoomX;
}

int truncatedPixel(double value)
{
    if (std::isnan(value))
        return -1;
    // Clamping precedes the cast because converting an out-of-range double to int is undefined.
    return static_cast<int>(std::clamp(value, -kFarthestPixel, kFarthestPixel));
}

int roundedPixel(double value)
{
    if (std::isnan(value))
        return -1;
    return static_cast<int>(std::lround(std::clamp(value, -kFarthestPixel, kFarthestPixel)));
}
