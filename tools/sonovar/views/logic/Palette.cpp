#include "sonovar/views/logic/Palette.h"

namespace
{
// One channel of the spline segment between p1 and p2, in single precision and
// truncated toward zero. With the palette's control points it stays in 0..255.
uint8_t splineChannel(float p0, float p1, float p2, float p3, float t)
{
    const float a1 = 0.5f * (p2 - p0);
    const float a2 = p0 - 2.5f * p1 + 2.0f * p2 - 0.5f * p3;
    const float a3 = -0.5f * p0 + 1.5f * p1 - 1.5f * p2 + 0.5f * p3;
    const float value = ((a3 * t + a2) * t + a1) * t + p1;
    return static_cast<uint8_t>(static_cast<int>(value));
}
}

Rgb interpolateColour(float t)
{
    constexpr Rgb p0 = Palette::kBackground;
    constexpr Rgb p1 = Palette::kDarkBlue;
    constexpr Rgb p2 = Palette::kOrange;
    constexpr Rgb p3 = Palette::kYellow;
    if (!(t > 0.0f))
        return p0;
    if (t >= 1.0f)
        return p3;
    return Rgb{splineChannel(p0.r, p1.r, p2.r, p3.r, t), splineChannel(p0.g, p1.g, p2.g, p3.g, t),
               splineChannel(p0.b, p1.b, p2.b, p3.b, t)};
}
