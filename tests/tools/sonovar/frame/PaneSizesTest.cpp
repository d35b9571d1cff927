/*
 * Checks the four pane sizes computed from a client size against a table of expected values, down
 * to an empty client area.
 */
#include "sonovar/frame/PaneSizes.h"

#include <gtest/gtest.h>

TEST(PaneSizesTest, AreShareOfTheClientSizeUpToTheirLimits)
{
    // Width 3300 separates two equal shares: 0.2 * 3300 = 660 is cut to 640 in one column but
    // stays 660 under the other's 700.
    const struct
    {
        int width, height;
        int a, b, c, d;
    } cases[] = {
        {5000, 1000, 935, 640, 700, 420},
        {1000, 1000, 300, 200, 200, 420},
        {1200, 600, 360, 240, 240, 300},
        // Truncated, not rounded: 0.3 * 999 = 299.7.
        {999, 839, 299, 199, 199, 419},
        {3300, 841, 935, 640, 660, 420},
        {0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases)
    {
        const PaneSizes sizes = PaneSizes::fromClientSize(c.width, c.height);
        EXPECT_EQ(sizes.a, c.a) << c.width << "x" << c.height;
        EXPECT_EQ(sizes.b, c.b) << c.width << "x" << c.height;
        EXPECT_EQ(sizes.c, c.c) << c.width << "x" << c.height;
        EXPECT_EQ(sizes.d, c.d) << c.width << "x" << c.height;
    }
}
