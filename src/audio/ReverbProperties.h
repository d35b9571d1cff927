#pragma once

#include <cstdint>

// The EFX EAX reverb properties, in their published order; the defaults are the generic
// room.
struct ReverbProperties
{
    float density = 1.0f;
    float diffusion = 1.0f;
    float gain = 0.3162f;
    float gainHF = 0.8913f;
    float gainLF = 1.0f;
    float decayTime = 1.49f;  // seconds
    float decayHFRatio = 0.83f;
    float decayLFRatio = 1.0f;
    float reflectionsGain = 0.05f;
    float reflectionsDelay = 0.007f;  // seconds
    float reflectionsPan[3] = {0.0f, 0.0f, 0.0f};
    float lateReverbGain = 1.2589f;
    float lateReverbDelay = 0.011f;  // seconds
    float lateReverbPan[3] = {0.0f, 0.0f, 0.0f};
    float echoTime = 0.25f;
    float echoDepth = 0.0f;
    float modulationTime = 0.25f;
    float modulationDepth = 0.0f;
    float airAbsorptionGainHF = 0.9943f;
    float HFReference = 5000.0f;  // Hz
    float LFReference = 250.0f;   // Hz
    float roomRolloffFactor = 0.0f;
    int32_t decayHFLimit = 1;
};

// The eleven properties the software reverb uses.
struct ReverbParameters
{
    float gain = 0.0f;
    float gainHF = 0.0f;
    float gainLF = 0.0f;
    float decayTime = 0.0f;
    float decayHFRatio = 0.0f;
    float reflectionsGain = 0.0f;
    float reflectionsDelay = 0.0f;
    float lateReverbGain = 0.0f;
    float lateReverbDelay = 0.0f;
    float HFReference = 0.0f;
    float LFReference = 0.0f;

    // The used values of a full record.
    static ReverbParameters from(const ReverbProperties& properties);
    // Writes them into the matching fields of a full record; the others stay.
    void copyTo(ReverbProperties& properties) const;
};
