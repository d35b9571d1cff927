#pragma once

#include <cstdint>
#include <vector>

// One second-order IIR section in direct form I at a fixed 44100 Hz, its coefficients
// taken from the Audio EQ Cookbook and already divided by a0.
struct Biquad
{
    enum Type : int32_t
    {
        None = 0,
        LowPass = 1,
        HighPass = 2,
        BandPassSkirt = 3,  // constant skirt gain, peak gain = q
        BandPassPeak = 4,   // constant 0 dB peak gain
        Peaking = 5,
    };

    float a1 = 0.0f;
    float a2 = 0.0f;
    float b0 = 0.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float y1 = 0.0f;
    float y2 = 0.0f;
    float x1 = 0.0f;
    float x2 = 0.0f;
    bool enabled = true;
    int32_t type = LowPass;
    float frequency = 0.0f;  // Hz
    float gainDb = 0.0f;
    float q = 0.707f;

    // Recomputes the coefficients from type, frequency, gainDb and q; the state carries on.
    // Type 0 disables the filter. The design frequency is held inside
    // [kMinFrequency, kMaxFrequency] and q at or above kMinQuality (frequency and q
    // themselves keep the given values), and a design that still comes out non-finite
    // leaves the signal unchanged, so one bad value from a file cannot make the filter
    // blow up.
    void computeCoefficients();

    // One sample through the section.
    float filter(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        y2 = y1;
        x1 = x;
        y1 = y;
        return y;
    }

    // Clears the state once any of it is no longer finite (a NaN or infinity would
    // otherwise circulate in the feedback path for good). True when it did.
    bool flushNonFiniteState();

    // Resizes chain to count filters; filters kept keep their state, new ones are
    // enabled low-pass filters at 0 Hz, 0 dB, q 0.707 with zero coefficients and state.
    static void resizeChain(std::vector<Biquad>& chain, uint64_t count);

    static constexpr float kSampleRate = 44100.0f;
    // Below about 2 Hz cos(w0) rounds to 1 in single precision and the section loses its
    // stability; 10 Hz stays clear of that and below every band the editor offers.
    static constexpr float kMinFrequency = 10.0f;
    // Just below half the sample rate, above the highest band offered (20000 Hz).
    static constexpr float kMaxFrequency = 0.49f * kSampleRate;
    static constexpr float kMinQuality = 0.01f;
};

// The chain of peaking filters of the load simulation, run in list order.
struct Equalizer
{
    std::vector<Biquad> filters;

    void process(float& sample)
    {
        for (Biquad& f : filters)
            if (f.enabled)
                sample = f.filter(sample);
    }

    // process on every sample of a block, with the same arithmetic per sample. Filters
    // run side by side, each one sample behind the one before it, so the cascade is not
    // one long chain of dependent operations per sample.
    void processBlock(float* samples, uint32_t count);

    // Biquad::flushNonFiniteState on every filter.
    void flushNonFiniteState();
};
