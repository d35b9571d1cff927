/*
 * Adds to the caller's map without clearing it; of grains sharing a start sample, the last one
 * wins. A length of 441 gives 100 Hz.
 */
#include "sonovar/views/logic/GrainFrequencies.h"

bool computeGrainFrequencies(const std::vector<GrainData>& grains, std::map<int, float>& frequencies)
{
    for (const GrainData& grain : grains)
    {
        if (!grain.enable)
            continue;
        const int length = grain.wavEndIndex - grain.wavStartIndex + 1;
        if (length > 0)
            frequencies[grain.wavStartIndex] = 44100.0f / static_cast<float>(length);
    }
    return !grains.empty();
}
