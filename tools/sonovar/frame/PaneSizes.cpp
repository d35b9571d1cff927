/*
 * Derives pane sizes as fractions of the client size, each capped in pixels.
 */
#include "sonovar/frame/PaneSizes.h"

namespace
{
int limited(double value, unsigned limit)
{
    // A width of 4000 gives 1200, capped to 935; a negative value becomes a huge unsigned one and
    // is capped too.
    const unsigned size = static_cast<unsigned>(static_cast<int>(value));
    return static_cast<int>(size > limit ? limit : size);
}
}

PaneSizes PaneSizes::fromClientSize(int width, int height)
{
    PaneSizes sizes;
    sizes.a = limited(0.3 * width, 935);
    sizes.b = limited(0.2 * width, 640);
    sizes.c = limited(0.2 * width, 700);
    sizes.d = limited(0.5 * height, 420);
    return sizes;
}
