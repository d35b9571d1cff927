#pragma once

#include "synthesis/GrainData.h"

#include <vector>

class SpectrumPointMapping;

// Index of the grain under pixel column x of a spectrum view, or -1 for a ramp
// without grains. The grains are searched (binary search, by start) at the
// sample positions of the columns x - 2 .. x + 1; the first that yields an
// index decides, so with grains the column x - 2 always does.
int grainAtPixel(double x, const std::vector<GrainData>& grains, const SpectrumPointMapping& mapping);
