#pragma once

#include "synthesis/GrainData.h"
#include "synthesis/ISoundGenerator.h"

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

class GranularSynthesisRuntimeSettings;

// Index of the enabled grain recorded nearest to rpm. rampType 0: the RPM rises along
// the list, 1: it falls; any other value skips the bisection. Falls back to 0 when no
// grain is enabled, and gives -1 for an empty list.
int32_t findGrainForRpm(const std::vector<GrainData>& grains, int rampType, float rpm);

// Resampling step in 20.12 fixed point (4096 = one source sample per output sample)
// that stretches a grain of sourceLength samples over targetLength output samples.
// The quotient (f32) is capped at 524287, the longest recording, so the step fits an
// i32 (524287 * 4096 = 2^31 - 4096); a zero or undefined quotient denominator takes the
// cap and a negative quotient gives 0.
int32_t grainStep(int64_t sourceLength, int64_t targetLength);

// Plays one granular ramp: for the RPM being played it takes the grain recorded nearest
// to it, picks one enabled neighbour at random, stretches it to the length of the
// matching grain and joins consecutive grains with a short linear crossfade.
// Everything runs on the audio thread except setSettings and reset, which the mixer
// serialises with rendering.
class GranularSynthesisSoundGenerator : public ISoundGenerator
{
public:
    GranularSynthesisSoundGenerator();
    ~GranularSynthesisSoundGenerator() override;
    GranularSynthesisSoundGenerator(const GranularSynthesisSoundGenerator&) = delete;
    GranularSynthesisSoundGenerator& operator=(const GranularSynthesisSoundGenerator&) = delete;

    // Attaches a ramp (not owned), sizes the grain buffer to its grainLengthMax and resets.
    void setSettings(const GranularSynthesisRuntimeSettings* ramp);

    void start() override {}
    void stop() override {}
    // Writes exactly count samples; silence where the ramp has nothing to play.
    void render(uint32_t count, float* out) override;
    // The ramp's RPM range; 0 while no ramp is attached.
    float getMinRpm() override;
    float getMaxRpm() override;
    float getRpm() override { return rpm; }
    // Negative values are ignored.
    void setRpm(float value) override;
    void reset() override;
    void restart() override;

    // Synthesizes the next grain into buffer, which holds grainLengthMax floats of the ramp
    // as it was at setSettings; outLength receives its length. Nothing is written beyond
    // that capacity, whatever the ramp holds.
    void synthesizeGrains(int32_t windowSize, int32_t crossfade, float* buffer, uint32_t& outLength);

    int32_t getGrainIndex() const { return grainIndex; }
    int32_t getPreviousGrainIndex() const { return previousGrainIndex; }
    int32_t getCurrentGrain() const { return currentGrain; }

private:
    // A grain's samples and length. A grain that does not lie inside the recording (or
    // whose end is before its start) counts as empty: length 0, no samples.
    struct GrainSpan
    {
        const int16_t* samples = nullptr;
        int64_t length = 0;
    };

    GrainSpan spanOf(int32_t grain) const;
    static float interp(const GrainSpan& grain, int64_t pos);
    // The grain to play next: a random enabled grain of the window around grainIndex other
    // than currentGrain, or grainIndex when there is none.
    int32_t chooseGrain(int32_t windowSize);
    void copyGrainUnchanged(int32_t grain, float* buffer, uint32_t& outLength) const;

    float rpm = -1.0f;
    float lastRpm = -1.0f;
    int32_t grainIndex = -1;
    int32_t previousGrainIndex = -1;
    int32_t currentGrain = -1;
    const GranularSynthesisRuntimeSettings* settings = nullptr;
    std::unique_ptr<float[]> grainBuffer;
    uint32_t bufferLength = 0;
    uint32_t readPosition = 0;

    // Floats grainBuffer holds.
    uint32_t grainBufferCapacity = 0;
    // The process-wide generator, fetched on construction so that its one-time seeding
    // happens on the GUI thread rather than in the first render.
    std::mt19937* random = nullptr;
};
