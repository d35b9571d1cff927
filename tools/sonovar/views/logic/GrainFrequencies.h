#pragma once

#include "synthesis/GrainData.h"

#include <map>
#include <vector>

// The frequency each enabled grain stands for, one period per grain:
// start sample -> 44100 / length in Hz. Grains of no length are left out.
// True when the grain list is not empty.
bool computeGrainFrequencies(const std::vector<GrainData>& grains, std::map<int, float>& frequencies);
