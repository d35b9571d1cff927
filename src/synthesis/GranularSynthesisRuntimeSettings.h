#pragma once

#include "synthesis/GrainData.h"
#include "synthesis/SonovarRuntimeSettings.h"

#include <cstdint>
#include <vector>

// One granular ramp as the game engine plays it: the recording and its grains.
// Samples are 16-bit PCM at 44100 Hz.
class GranularSynthesisRuntimeSettings : public SonovarRuntimeSettings
{
public:
    GranularSynthesisRuntimeSettings() = default;
    ~GranularSynthesisRuntimeSettings() override = default;
    GranularSynthesisRuntimeSettings(const GranularSynthesisRuntimeSettings&) = default;
    GranularSynthesisRuntimeSettings& operator=(const GranularSynthesisRuntimeSettings&) = default;
    GranularSynthesisRuntimeSettings(GranularSynthesisRuntimeSettings&&) = default;
    GranularSynthesisRuntimeSettings& operator=(GranularSynthesisRuntimeSettings&&) = default;

    // Empties the recording and the grains and zeroes the ranges; windowSize,
    // crossfade and rampType stay.
    void clear();

    // Enables every grain, then disables the grain each sample position falls in.
    void setFilterGrains(const std::vector<int>& positions);

    // Grain `grainIndex` as floats (sample / 32768) into `out`, which must hold the
    // grain's length; `count` is 0 when the grain does not lie inside the recording.
    void getGrainSamples(int grainIndex, float* out, int& count) const;

    // Samples first..last (inclusive) as floats; out and count stay untouched unless
    // 0 <= first <= last < sample count.
    void getSamples(int first, int last, float* out, int& count) const;

    // Crossfade and window size against the grains; logs what is wrong.
    bool checkGrains() const;

    // Puts the grains in time order, checks their RPM order and the grain settings,
    // and recomputes the length and RPM ranges. Run before a granular export.
    bool prepareGrainDataForRuntime();

    void print() const;

    int windowSize = 3;  // neighbouring grains the generator picks from
    int crossfade = 20;  // samples
    int rampType = 0;    // 0 acceleration, 1 deceleration
    std::vector<int16_t> samples;
    std::vector<GrainData> grains;  // in order of wavEndIndex
    float rpmMin = 0.0f;
    float rpmMax = 0.0f;
    int grainLengthMin = 0;  // samples
    int grainLengthMax = 0;  // samples
};
