#pragma once

#include "sonovar/views/logic/Palette.h"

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

// loops in ascending RPM order. Empty for no loops or a view without size.
LoopChart makeLoopChart(const std::vector<LoopData>& loops, int width, int height);

// The crossfade exponent between a loop and the next, from the lower loop's
// curveAlpha: 0 gives 0.5 (both gains meet half-way).
float loopCrossfadeExponent(float curveAlpha);
