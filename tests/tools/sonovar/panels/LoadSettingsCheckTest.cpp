/*
 * Checks checkLoadSettings, which returns the message for the first problem it finds, or an empty
 * text when there is none. Each table row combines an rpm range with engine and exhaust settings
 * taken from a few shared variants.
 */
#include "sonovar/panels/LoadSettingsCheck.h"

#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <gtest/gtest.h>

TEST(LoadSettingsCheckTest, TheFirstProblemIsNamed)
{
    // Default settings pass, so a rejected variant fails only through the one field changed in it.
    const LoadSimulationRuntimeSettings good;
    LoadSimulationRuntimeSettings fadeBeyondRange;
    // Above the 6000 rpm maximum that the table passes in.
    fadeBeyondRange.fadeEndRpm = 6500.0f;
    LoadSimulationRuntimeSettings negativeScale;
    negativeScale.fadeMinScale = -0.1f;
    LoadSimulationRuntimeSettings fadeInRange;
    fadeInRange.fadeStartRpm = 2000.0f;
    // Equal to the maximum, which still passes: the upper limit is inclusive.
    fadeInRange.fadeEndRpm = 6000.0f;
    LoadSimulationRuntimeSettings onePoint;
    // A single load point is too few.
    onePoint.loadPoints.resize(1);

    // Without a generator the message reports 0.00 for both limits although 800 and 6000 are
    // passed in. The settings are pointers so that a row can leave the exhaust settings out; that
    // is reported as a load point problem.
    const struct
    {
        const char* name;
        bool generator;
        float minRpm;
        float maxRpm;
        const LoadSimulationRuntimeSettings* engine;
        const LoadSimulationRuntimeSettings* exhaust;
        const char* expected;
    } cases[] = {
        {"fine", true, 800, 6000, &good, &good, ""},
        {"fade inside the range", true, 800, 6000, &fadeInRange, &fadeInRange, ""},
        {"no generator", false, 800, 6000, &good, &good,
         "Invalid settings: Verify Engine RPMs. MinRpm=0.00 maxRpm=0.00"},
        {"no range", true, 0, 6000, &good, &good, "Invalid settings: Verify Engine RPMs. MinRpm=0.00 maxRpm=6000.00"},
        {"engine fade", true, 800, 6000, &fadeBeyondRange, &good,
         "Invalid settings: Verify Engine Load Volume Oscillator - Fade Parameters."},
        {"engine scale", true, 800, 6000, &negativeScale, &good,
         "Invalid settings: Verify Engine Load Volume Oscillator - Fade Parameters."},
        {"exhaust fade", true, 800, 6000, &good, &fadeBeyondRange,
         "Invalid settings: Verify Exhaust Load Volume Oscillator - Fade Parameters."},
        {"engine points", true, 800, 6000, &onePoint, &good, "Invalid settings: Verify Engine Load Points."},
        {"exhaust points", true, 800, 6000, &good, &onePoint, "Invalid settings: Verify Exhaust Load Points."},
        {"no exhaust settings", true, 800, 6000, &good, nullptr, "Invalid settings: Verify Exhaust Load Points."},
        // The fades are checked before the points.
        {"both", true, 800, 6000, &onePoint, &fadeBeyondRange,
         "Invalid settings: Verify Exhaust Load Volume Oscillator - Fade Parameters."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(checkLoadSettings(c.generator, c.minRpm, c.maxRpm, c.engine, c.exhaust), c.expected) << c.name;
}
