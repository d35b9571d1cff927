#pragma once

#include "sonovar/views/logic/SpectrumPointMapping.h"

#include <unordered_map>
#include <vector>

class TessaroFrame;

// The designer's base-frequency points of a spectrum view, with the view
// geometry they are mapped through (the base class) and the harmonic lines
// shown. Key of `points`: base frequency in Hz; each entry's bin is the base
// bin (key / hzPerBin).
class SpectrumPoints : public SpectrumPointMapping
{
public:
    explicit SpectrumPoints(TessaroFrame* frame);

    // Frequency under the last point-adding or context-menu click; -1 for none.
    double lastFrequency = -1.0;
    // The selection, cleared together.
    float selKey = 0.0f;
    int selIndex = 0;
    double selSample = 0.0;
    double selBin = 0.0;
    bool selected = false;
    // The points changed since the last redraw of the view's layers.
    bool changed = false;
    std::unordered_map<float, std::vector<PointPos>> points;
    // Harmonic lines shown, harmonic j + 1 at index j; only the base line at first.
    std::vector<bool> visibleHarmonics;
    int maxHarmonicTicks = 1;
    int selectedHarmonic = 0;
    TessaroFrame* frame = nullptr;
};
