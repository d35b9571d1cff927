/*
 * Supplies a fixed table of reverb settings and the lookup into it. Each entry is a full
 * ReverbProperties record, written out field by field or built by room(), which takes only the
 * eleven values the software reverb uses. A row's position is its preset index, so inserting or
 * reordering rows changes what callers get for the same number. The lookup returns a reference
 * into static storage, which callers need not release.
 */
#include "audio/ReverbPresets.h"

namespace
{
// density, diffusion, gain, gainHF, gainLF, decayTime, decayHFRatio, decayLFRatio,
// reflectionsGain, reflectionsDelay, reflectionsPan, lateReverbGain, lateReverbDelay,
// lateReverbPan, echoTime, echoDepth, modulationTime, modulationDepth,
// airAbsorptionGainHF, HFReference, LFReference, roomRolloffFactor, decayHFLimit.
constexpr ReverbProperties kGeneric = {1.0f,    1.0f,   0.3162f,   0.8913f, 1.0f,    1.49f, 0.83f, 1.0f,
                                       0.05f,   0.007f, {0, 0, 0}, 1.2589f, 0.011f,  {0, 0, 0},
                                       0.25f,   0.0f,   0.25f,     0.0f,    0.9943f, 5000.0f, 250.0f, 0.0f,
                                       1};

// A room of our own: the eleven values the software reverb uses, the rest neutral.
constexpr ReverbProperties room(float gain, float gainHF, float gainLF, float decayTime, float decayHFRatio,
                                float reflectionsGain, float reflectionsDelay, float lateReverbGain,
                                float lateReverbDelay, float HFReference, float LFReference)
{
    // The initializer is positional and follows the declaration order of ReverbProperties, so
    // moving a field there means moving it here and in the rows below. The fixed values are the
    // same as in kGeneric: for example 0.25 and 0 twice are echo time and depth, then modulation
    // time and depth.
    return ReverbProperties{1.0f,         1.0f,
                            gain,         gainHF,
                            gainLF,       decayTime,
                            decayHFRatio, 1.0f,
                            reflectionsGain, reflectionsDelay,
                            {0, 0, 0},    lateReverbGain,
                            lateReverbDelay, {0, 0, 0},
                            0.25f,        0.0f,
                            0.25f,        0.0f,
                            0.9943f,      HFReference,
                            LFReference,  0.0f,
                            1};
}

// The array size comes from kReverbPresetCount, not from the rows. One row too many fails to
// compile, but a missing row is silent: the last entries would take the default member values of
// ReverbProperties.
const ReverbProperties kPresets[kReverbPresetCount] = {
    kGeneric,
    // Hangar, with its low frequencies taken out (gainLF 0).
    {1.0f, 1.0f, 0.3162f, 0.3162f, 0.0f, 10.05f, 0.23f, 1.0f, 0.5f, 0.02f, {0, 0, 0}, 1.256f, 0.03f, {0, 0, 0},
     0.25f, 0.0f, 0.25f, 0.0f, 0.9943f, 5000.0f, 250.0f, 0.0f, 1},
    // Forest.
    {1.0f, 0.3f, 0.3162f, 0.0224f, 1.0f, 1.49f, 0.54f, 1.0f, 0.0525f, 0.162f, {0, 0, 0}, 0.7682f, 0.088f, {0, 0, 0},
     0.125f, 1.0f, 0.25f, 0.0f, 0.9943f, 5000.0f, 250.0f, 0.0f, 1},
    // Parking lot.
    {1.0f, 1.0f, 0.3162f, 1.0f, 1.0f, 1.65f, 1.5f, 1.0f, 0.2082f, 0.008f, {0, 0, 0}, 0.2652f, 0.012f, {0, 0, 0},
     0.25f, 0.0f, 0.25f, 0.0f, 0.9943f, 5000.0f, 250.0f, 0.0f, 0},
    // City.
    {1.0f, 0.5f, 0.3162f, 0.3981f, 1.0f, 1.49f, 0.67f, 1.0f, 0.073f, 0.007f, {0, 0, 0}, 0.1427f, 0.011f, {0, 0, 0},
     0.25f, 0.0f, 0.25f, 0.0f, 0.9943f, 5000.0f, 250.0f, 0.0f, 1},
    kGeneric,
    // Factory medium room.
    {0.4287f, 0.82f, 0.2512f, 0.7943f, 0.5012f, 2.76f, 0.65f, 1.31f, 0.2818f, 0.022f, {0, 0, 0}, 1.4125f, 0.023f,
     {0, 0, 0}, 0.174f, 0.07f, 0.25f, 0.0f, 0.9943f, 3762.6001f, 362.5f, 0.0f, 1},
    // Factory large room.
    {0.4287f, 0.75f, 0.2512f, 0.7079f, 0.631f, 4.24f, 0.51f, 1.31f, 0.1778f, 0.039f, {0, 0, 0}, 1.122f, 0.023f,
     {0, 0, 0}, 0.231f, 0.07f, 0.25f, 0.0f, 0.9943f, 3762.6001f, 362.5f, 0.0f, 1},
    // Factory hall.
    {0.4287f, 0.75f, 0.3162f, 0.7079f, 0.631f, 7.43f, 0.51f, 1.31f, 0.0631f, 0.073f, {0, 0, 0}, 0.8913f, 0.027f,
     {0, 0, 0}, 0.25f, 0.07f, 0.25f, 0.0f, 0.9943f, 3762.6001f, 362.5f, 0.0f, 1},
    // Factory small room.
    {0.3645f, 0.82f, 0.3162f, 0.7943f, 0.5012f, 1.72f, 0.65f, 1.31f, 0.7079f, 0.01f, {0, 0, 0}, 1.7783f, 0.024f,
     {0, 0, 0}, 0.119f, 0.07f, 0.25f, 0.0f, 0.9943f, 3762.6001f, 362.5f, 0.0f, 1},
    room(0.7f, 0.675f, 1.0f, 1.49f, 0.8f, 0.05f, 0.005f, 1.27f, 0.011f, 1320.0f, 250.0f),
    room(0.2908f, 0.8608f, 0.3623f, 0.7877f, 4.5347f, 0.0931f, 0.0982f, 1.2504f, 0.0199f, 6173.868f, 313.7258f),
    room(0.1958f, 0.0465f, 0.5135f, 0.0898f, 0.2044f, 0.0878f, 0.0633f, 0.0582f, 0.113f, 3029.244f, 273.0145f),
    room(1.2911f, 0.9422f, 2.0f, 0.7295f, 5.0f, 0.001f, 0.0f, 2.2098f, 0.0116f, 5650.4375f, 261.3817f),
    // Decay time and decay HF ratio 0: the reverb holds them at their lowest useful value.
    room(0.2423f, 0.0465f, 0.5135f, 0.0f, 0.0f, 0.018f, 0.0894f, 0.2036f, 0.2526f, 3552.674f, 203.2235f),
    room(0.5444f, 0.6165f, 0.5949f, 1.0203f, 3.6042f, 0.8769f, 0.0226f, 1.2213f, 0.0374f, 5534.119f, 203.224f),
};
}

const ReverbProperties& reverbPreset(uint32_t index)
{
    // Index 15 is the last row; 16 and above give entry 0, the generic room. The index is
    // unsigned, so a caller's -1 arrives as 4294967295 and also ends up at entry 0.
    return kPresets[index < kReverbPresetCount ? index : 0];
}
