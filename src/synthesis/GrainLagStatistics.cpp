/*
 * Judges refinement lags by magnitude and works out the share of active grains, from the arguments
 * alone.
 */
#include "synthesis/GrainLagStatistics.h"

#include <cstdlib>

namespace
{
constexpr int kGoodLag = 22;  // samples: under 0.5 ms
constexpr int kBadLag = 132;  // samples: above 3 ms
}

GrainLagJudgement judgeGrainLags(const std::vector<int>& lags)
{
    GrainLagJudgement judgement;
    for (size_t j = 0; j < lags.size(); ++j)
    {
        const int lag = std::abs(lags[j]);
        if (lag < kGoodLag)
            ++judgement.good;
        else if (lag > kBadLag)
            judgement.bad.push_back(static_cast<int>(j));
    }
    return judgement;
}

int activeGrainPercent(size_t grainCount, size_t disabledCount)
{
    // The second test keeps the unsigned subtraction below from wrapping round.
    if (grainCount == 0 || disabledCount > grainCount)
        return 0;
    // Division truncates: 1 of 3 disabled gives 66.
    return static_cast<int>((grainCount - disabledCount) * 100 / grainCount);
}
