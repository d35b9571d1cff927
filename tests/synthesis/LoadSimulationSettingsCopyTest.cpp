/*
 * Fills a settings object with non-default values, copies it with copyLoadSimulationSettings into
 * a fresh target, and compares that target field by field with one filled by plain assignment. The
 * inserted load point is checked against literal numbers instead, so those checks don't lean on
 * the assignment. A last call copies the target onto itself and expects the point list to survive.
 */
#include "synthesis/LoadSimulationSettingsCopy.h"

#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <gtest/gtest.h>

TEST(LoadSimulationSettingsCopyTest, EveryValueAndThePointsAreCopied)
{
    LoadSimulationRuntimeSettings source;
    source.inputGain = 0.5f;
    source.outputGain = 2.0f;
    source.distortionBeforeEqualizer = true;
    source.invertWet = true;
    source.lowMaxFrequency = 120.0f;
    source.midMaxFrequency = 2400.0f;
    source.lowType = 1;
    source.midType = 2;
    source.highType = 3;
    source.lfoEnabled = false;
    source.waveform = 4;
    source.harmonic = 3;
    source.fadeStartRpm = 900.0f;
    source.fadeEndRpm = 2500.0f;
    source.fadeMinScale = 0.3f;
    LoadPoint point;
    point.load = 0.5f;
    point.lfoAmplitudeDb = 1.0f;
    point.lfoOffsetDb = -1.0f;
    point.bands = {{100.0f, 3.0f, 1.0f}};
    point.driveLow = 0.1f;
    point.driveMid = 0.2f;
    point.driveHigh = 0.3f;
    point.wet = 0.4f;
    point.dry = 0.6f;
    point.gainDb = -2.0f;
    // The point joins the ones at either end of the load range that fresh settings already hold.
    // The list grows to three and this one lands at index 1, where the checks below look for it.
    source.setLoadPoint(point);

    LoadSimulationRuntimeSettings target;
    copyLoadSimulationSettings(target, source);
    // The copy assignment is the yardstick; every field differs from its default above,
    // so a field the copy leaves out shows here.
    LoadSimulationRuntimeSettings assigned;
    assigned = source;
    // Exact comparison of floats is right here, because a copied value goes through no arithmetic.
    EXPECT_EQ(target.inputGain, assigned.inputGain);
    EXPECT_EQ(target.outputGain, assigned.outputGain);
    EXPECT_EQ(target.distortionBeforeEqualizer, assigned.distortionBeforeEqualizer);
    EXPECT_EQ(target.invertWet, assigned.invertWet);
    EXPECT_EQ(target.lowMaxFrequency, assigned.lowMaxFrequency);
    EXPECT_EQ(target.midMaxFrequency, assigned.midMaxFrequency);
    EXPECT_EQ(target.lowType, assigned.lowType);
    EXPECT_EQ(target.midType, assigned.midType);
    EXPECT_EQ(target.highType, assigned.highType);
    EXPECT_EQ(target.lfoEnabled, assigned.lfoEnabled);
    EXPECT_EQ(target.waveform, assigned.waveform);
    EXPECT_EQ(target.harmonic, assigned.harmonic);
    EXPECT_EQ(target.fadeStartRpm, assigned.fadeStartRpm);
    EXPECT_EQ(target.fadeEndRpm, assigned.fadeEndRpm);
    EXPECT_EQ(target.fadeMinScale, assigned.fadeMinScale);
    // An assertion that stops the test, since index 1 is read next.
    ASSERT_EQ(target.loadPoints.size(), 3u);
    const LoadPoint& copied = target.loadPoints[1];
    EXPECT_EQ(copied.load, 0.5f);
    EXPECT_EQ(copied.bands.size(), 1u);
    EXPECT_EQ(copied.bands[0].gain, 3.0f);
    EXPECT_EQ(copied.driveHigh, 0.3f);
    EXPECT_EQ(copied.dry, 0.6f);
    EXPECT_EQ(copied.gainDb, -2.0f);

    // Source and target are now one object. A copy that emptied the target's list before reading
    // the source would lose the points here.
    copyLoadSimulationSettings(target, target);
    EXPECT_EQ(target.loadPoints.size(), 3u) << "a copy onto itself changes nothing";
}
