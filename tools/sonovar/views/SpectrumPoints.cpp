/*
 * Starts with twelve harmonic flags, of which only the first is set.
 */
#include "sonovar/views/SpectrumPoints.h"

SpectrumPoints::SpectrumPoints(TessaroFrame* owner) : visibleHarmonics(12, false), frame(owner)
{
    visibleHarmonics[0] = true;
}
