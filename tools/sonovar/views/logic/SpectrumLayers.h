#pragma once

#include "sonovar/views/logic/SpectrumPointMapping.h"
#include "sonovar/views/logic/WaveShape.h"
#include "synthesis/GrainData.h"

#include <set>
#include <unordered_map>
#include <vector>

// Where the grain layers of a spectrum view go, in pixels of the point
// mapping. Boxes are (x, y, size, size) of a circle.
struct CircleBox
{
    int x = 0;
    int y = 0;
    int size = 0;
};

// Grains filtered by hand: per index below the grain count, a circle centred
// on the grain's start at mid-height whose radius is the grain's width in
// pixels (at least 1).
std::vector<CircleBox> filteredGrainMarks(const std::set<int>& filtered, const std::vector<GrainData>& grains,
                                          const SpectrumPointMapping& mapping);

// Grains the automatic filter rejected: per index below the grain count, an
// 8 x 8 circle at the grain's start and at the bin of its base frequency
// (rpm / 120 Hz).
std::vector<CircleBox> autoFilteredGrainMarks(const std::vector<int>& rejected, const std::vector<GrainData>& grains,
                                              const SpectrumPointMapping& mapping);

// The feedback points (frequency -> (sample position, bin) points) as pixels,
// sorted by x.
using FeedbackPoints = std::unordered_map<float, std::vector<PointPos>>;
std::vector<WavePoint> feedbackPolyline(const FeedbackPoints& points, const SpectrumPointMapping& mapping);

// The window of grains the generator picks from while playing: the grains
// windowGrains either side of the grain under the cursor.
struct PlayWindow
{
    bool shown = false;
    int x1 = 0;  // start of the first grain, within the view
    int x2 = 0;  // end of the last grain, within the view
    int rpmLow = 0;   // RPM of the first grain, truncated
    int rpmHigh = 0;  // RPM of the last grain, truncated
};

// Nothing is shown unless cursorGrain has windowGrains grains on both sides.
PlayWindow playWindow(int cursorGrain, int windowGrains, const std::vector<GrainData>& grains,
                      const SpectrumPointMapping& mapping);
