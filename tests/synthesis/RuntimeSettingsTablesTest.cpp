/*
 * Pins down the lookup tables and name functions of the runtime settings by comparing them with
 * literal lists and a formula. Each name is read twice, from the table itself and through its
 * function, so the two routes cannot drift apart. The shared random generator is checked by
 * address and by state.
 */
#include "synthesis/RuntimeSettingsTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

TEST(RuntimeSettingsTablesTest, NamesByIndex)
{
    const char* waveforms[] = {"TRIANGLE", "SINUS", "SAWTOOTH", "SQUARE", "EXPONENT"};
    for (int i = 0; i < LfoWaveformCount; ++i)
    {
        EXPECT_STREQ(LfoWaveformNames[i], waveforms[i]);
        EXPECT_STREQ(lfoWaveformName(i), waveforms[i]);
    }
    const char* types[] = {"SINUS",      "ARCTAN", "HARDCLIP",   "FUZZYMOUTH", "INYOURFUZZ",
                           "FUZZYBOOTS", "SMOOTH", "CUBIC_FULL", "CUBIC_DRIVE"};
    for (int i = 0; i < DistortionTypeCount; ++i)
    {
        EXPECT_STREQ(DistortionTypeNames[i], types[i]);
        EXPECT_STREQ(distortionTypeName(i), types[i]);
    }
    // Index 5 is past the five waveforms but is still FUZZYBOOTS among the nine distortion types,
    // so only the waveform lookup rejects it. 9 is the first index outside both tables.
    for (int outside : {-1, 5, 9, 1 << 30})
    {
        EXPECT_STREQ(lfoWaveformName(outside), "UNKNOWN") << outside;
        if (outside != 5)
        {
            EXPECT_STREQ(distortionTypeName(outside), "UNKNOWN") << outside;
        }
    }
}

TEST(RuntimeSettingsTablesTest, EqBandFrequenciesAreThirdOctavesToTwoDecimals)
{
    // 10^(k/10) for k = 15..40 rounded to two decimals; the band at k = 41 is the
    // table's own 12589.26 (the rounded power is 12589.25).
    for (int k = 15; k <= 40; ++k)
    {
        // For k = 15 the power is 31.6228, which rounds to 31.62 before it is narrowed to float.
        const double expected = std::round(std::pow(10.0, k / 10.0) * 100.0) / 100.0;
        EXPECT_EQ(EqBandFrequencies[k - 15], static_cast<float>(expected)) << "k = " << k;
    }
    EXPECT_EQ(EqBandFrequencies[26], 12589.26f);
    EXPECT_EQ(EqBandFrequencies[27], 16000.0f);
    EXPECT_EQ(EqBandFrequencies[28], 20000.0f);
    EXPECT_EQ(EqBandFrequencyCount, 29);
}

TEST(RuntimeSettingsTablesTest, GrainRandomGeneratorIsOneSharedObject)
{
    std::mt19937& first = grainRandomGenerator();
    std::mt19937& second = grainRandomGenerator();
    EXPECT_EQ(&first, &second);
    // This is a copy of the engine state, not a reference, so the draw below cannot change it.
    const std::mt19937 before = first;
    second();
    EXPECT_NE(first, before) << "draws advance the one shared state";
}
