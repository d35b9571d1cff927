#pragma once

#include "synthesis/GrainData.h"
#include "synthesis/SonovarRuntimeSettings.h"

#include <cstdint>
#include <vector>

class KvtByteWriter;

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

    // ---- Runtime file (.kvt) section ----
    // Samples the section stores: from the first grain's start to the last grain's end
    // (list order), 0 without grains or when the first start is not below the last end.
    uint32_t kvtSampleCount() const;
    // True when the header and the section agree with the ramp: a ramp that stores no
    // samples always does; otherwise every grain must lie inside the stored span and the
    // span inside `samples`.
    bool canWriteKvt() const;
    // Reads the section of `grainCount` grains and `sampleCount` samples at `section`, which
    // lies at `offset` in a file of `fileSize` bytes. Bytes consumed, or -1.
    int64_t readKvt(const uint8_t* section, uint64_t offset, uint64_t fileSize, int headerCrossfade,
                    int headerWindowSize, int type, uint32_t grainCount, uint32_t sampleCount);
    // Appends the section; writes nothing when kvtSampleCount() is 0 or canWriteKvt() is false.
    void writeKvt(KvtByteWriter& out) const;
    // ---- end of runtime file section ----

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
