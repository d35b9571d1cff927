#pragma once

#include <cstddef>
#include <vector>

// How the refinement's lags judge the grain pairs of a ramp (one lag per
// aligned pair, in samples at 44100 Hz): a pair is good under 22 samples (0.5
// ms) and bad above 132 samples (3 ms); those between count as neither.
struct GrainLagJudgement
{
    int good = 0;
    std::vector<int> bad;  // indices into the lag list, ascending
};

GrainLagJudgement judgeGrainLags(const std::vector<int>& lags);

// Whole percent of a ramp's grains that stay active when disabledCount of them
// are disabled: (grainCount - disabledCount) * 100 / grainCount. 0 for a ramp
// without grains and for more disabled entries than grains.
int activeGrainPercent(size_t grainCount, size_t disabledCount);
