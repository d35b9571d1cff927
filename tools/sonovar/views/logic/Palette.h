#pragma once

#include <cstdint>

// The colours the views draw with.
struct Rgb
{
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;

    bool operator==(const Rgb& other) const { return r == other.r && g == other.g && b == other.b; }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

namespace Palette
{
constexpr Rgb kBackground{45, 45, 48};
constexpr Rgb kCursor{202, 46, 245};
constexpr Rgb kPositionMarker{128, 128, 128};
constexpr Rgb kYellow{245, 223, 46};
constexpr Rgb kOrange{238, 118, 0};
constexpr Rgb kDarkBlue{0, 8, 46};
constexpr Rgb kFeedbackRed{201, 47, 4};
constexpr Rgb kPointHighlight{3, 193, 240};
constexpr Rgb kPointWhite{255, 255, 255};
constexpr Rgb kMarkerYellow{255, 255, 0};
}

// The spectrogram's colour map for a magnitude divided by the contrast: the
// background colour at or below 0, yellow at or above 1, and in between a
// Catmull-Rom spline through background, dark blue, orange and yellow taken
// between dark blue and orange (dark blue just above 0, orange just below 1).
Rgb interpolateColour(float t);
