#pragma once

#include "sonovar/views/logic/Palette.h"

#include <functional>
#include <string>
#include <vector>

struct LoopData;

// The steady-loop chart of the spectrum view as lines and texts, in width x
// height pixels: the RPM axis along the top with its ticks, then per loop its
// span at full volume (row 100) and the equal-power crossfade into the next
// loop down to silence (bottom row), with the RPM where both gains meet.
// Loops alternate orange and yellow, the first orange.
struct LoopChart
{
    struct Line
    {
        double x1 = 0.0, y1 = 0.0, x2 = 0.0, y2 = 0.0;
        Rgb colour;
        int width = 1;
    };
    struct Text
    {
        double x = 0.0, y = 0.0;
        std::string text;
    };

    std::vector<Line> lines;
    std::vector<Text> texts;
};

// Width in pixels of a text as the view draws it.
using TextWidth = std::function<int(const std::string&)>;

// loops in ascending RPM order. Empty for no loops or a view without size.
// With textWidth, an RPM label of the axis that would run into another is
// left out (its tick stays): the range ends first, then the multiples of 500
// (of 5 below 100 RPM), then those of 100; and the top end's label ends at
// the right edge at the latest.
LoopChart makeLoopChart(const std::vector<LoopData>& loops, int width, int height,
                        const TextWidth& textWidth = TextWidth());

// The crossfade exponent between a loop and the next, from the lower loop's
// curveAlpha: 0 gives 0.5 (both gains meet half-way).
float loopCrossfadeExponent(float curveAlpha);
