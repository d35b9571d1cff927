/*
 * Checks with tables of boundary values how grain lags are judged good, bad or neither, and how
 * the percentage of active grains is worked out.
 */
#include "synthesis/GrainLagStatistics.h"

#include <gtest/gtest.h>

TEST(GrainLagStatisticsTest, LagsUnderHalfAMillisecondAreGoodAndAboveThreeBad)
{
    struct Case
    {
        int lag;
        bool good;
        bool bad;
    };
    // The sign does not matter: sizes up to 21 samples are good, 133 and more are bad, and 22 to
    // 132 count as neither.
    const Case cases[] = {{0, true, false},    {21, true, false},  {-21, true, false}, {22, false, false},
                          {-30, false, false}, {132, false, false}, {-132, false, false}, {133, false, true},
                          {-133, false, true}, {400, false, true}};
    for (const Case& c : cases)
    {
        const GrainLagJudgement judgement = judgeGrainLags({c.lag});
        EXPECT_EQ(judgement.good, c.good ? 1 : 0) << "lag " << c.lag;
        EXPECT_EQ(judgement.bad.size(), c.bad ? 1u : 0u) << "lag " << c.lag;
    }
    // 3, 0 and 21 are good, 140 and -200 are bad, and -30 adds to neither result.
    const GrainLagJudgement judgement = judgeGrainLags({3, 140, -30, 0, -200, 21});
    EXPECT_EQ(judgement.good, 3);
    EXPECT_EQ(judgement.bad, (std::vector<int>{1, 4})) << "indices of the bad pairs, in order";
}

TEST(GrainLagStatisticsTest, ActiveShareNeverPassesByWrapAround)
{
    struct Case
    {
        size_t grains;
        size_t disabled;
        int percent;
    };
    // The percentage is cut, not rounded: 2 of 3 gives 66. More disabled than existing grains
    // gives 0, as does an empty list.
    const Case cases[] = {{10, 0, 100}, {10, 4, 60}, {10, 5, 50}, {3, 1, 66}, {10, 10, 0}, {10, 11, 0},
                          {2, 1000, 0}, {0, 0, 0},   {0, 3, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(activeGrainPercent(c.grains, c.disabled), c.percent) << c.grains << " grains, " << c.disabled
                                                                        << " disabled";
}
