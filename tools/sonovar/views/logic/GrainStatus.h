#pragma once

#include "synthesis/GrainData.h"

#include <string>

// The status text of a shown grain, e.g.
// "Grain: ID=3 Size=441(10.000000ms) WavIdx=1200 RPM=6000.000000": the size
// only for a grain of non-zero length, the start only when it is not -1.
std::string grainStatusText(int index, const GrainData& grain);
