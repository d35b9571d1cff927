/*
 * Checks two steps of taking in loop files: reading an RPM out of a file name, and gathering
 * chosen paths into a map keyed by that RPM. Both work on the path text alone.
 */
#include "sonovar/panels/logic/LoopFileImport.h"

#include <gtest/gtest.h>

TEST(LoopFileImportTest, TakesTheRpmBeforeTheFirstRpmInTheFileName)
{
    // The digits must touch the letters rpm, so loop_1500_rpm yields nothing. 2147483647 is the
    // largest number taken; one more counts as not found instead of wrapping.
    const struct
    {
        const char* name;
        bool found;
        int rpm;
    } cases[] = {
        {"car_1500rpm_engine.wav", true, 1500},
        {"b_1500RPM.wav", true, 1500},
        {"x_0800Rpm.wav", true, 800},
        {"idle_10rpm.wav", true, 10},
        {"a12b_3000rPm.ogg", true, 3000},
        {"2000rpm_then_4000rpm.wav", true, 2000},
        {"rpm1500.wav", false, 0},
        {"loop_1500_rpm.wav", false, 0},
        {"loop.wav", false, 0},
        {"big_2147483647rpm.wav", true, 2147483647},
        {"huge_2147483648rpm.wav", false, 0},
        {"huge_99999999999999999999999rpm.wav", false, 0},
    };
    for (const auto& c : cases)
    {
        int rpm = 0;
        EXPECT_EQ(rpmFromFileName(c.name, rpm), c.found) << c.name;
        if (c.found)
        {
            EXPECT_EQ(rpm, c.rpm) << c.name;
        }
    }
}

TEST(LoopFileImportTest, OneFilePerRpmAboveTenInAscendingOrderFirstChosenWins)
{
    // Ten itself is refused, so idle_10rpm drops out, and b_1500RPM loses to a_1500rpm, which
    // stands earlier in the list. The Windows path comes back with forward slashes.
    const std::map<int, std::string> files = collectLoopFilesByRpm({
        "/rec/b_3000rpm.wav",
        "/rec/a_1500rpm.wav",
        "/rec/b_1500RPM.wav",
        "/rec/idle_10rpm.wav",
        "/rec/x_0800Rpm.wav",
        "/rec/noise.wav",
        "/rec/3000rpm/engine.wav",
        "C:\\rec\\car_2000rpm.ogg",
    });
    const std::map<int, std::string> expected = {
        {800, "/rec/x_0800Rpm.wav"},
        {1500, "/rec/a_1500rpm.wav"},
        {2000, "C:/rec/car_2000rpm.ogg"},
        {3000, "/rec/b_3000rpm.wav"},
    };
    EXPECT_EQ(files, expected);
    EXPECT_TRUE(collectLoopFilesByRpm({"/rec/idle_10rpm.wav", "/rec/loop.wav"}).empty());
}
