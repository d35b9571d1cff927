#pragma once

#include "audio/ReverbProperties.h"

#include <cstdint>
#include <vector>

// One reverb at one sample rate: shelving filters on the input, a main delay line with
// a tap for the early reflections (18 weighted taps of their own line) and a tap for the
// late reverb, four damped feedback lines mixed by a Householder matrix and fed through
// a decorrelation line, giving four output channels.
//
// update and process run on one thread (the audio output thread); process allocates
// nothing.
class ReverbProcessor
{
public:
    static constexpr uint32_t kEarlyTapCount = 18;
    static constexpr uint32_t kLateLineCount = 4;
    static constexpr uint32_t kDecorrelationTapCount = 3;
    static constexpr uint32_t kOutputChannels = 4;
    // Decay time and decay HF ratio are held at least at this (the smallest EFX decay
    // time): at 0 the damping would come out as 0/0.
    static constexpr float kMinDecay = 0.1f;

    explicit ReverbProcessor(float sampleRate);

    // Takes new values; only what depends on a changed value is recomputed.
    void update(const ReverbParameters& values);
    // frames mono samples in, frames frames of kOutputChannels interleaved samples out.
    void process(const float* input, float* output, uint32_t frames);

    // ---- Read-outs ----
    float getSampleRate() const { return m_sampleRate; }
    const ReverbParameters& getApplied() const { return m_applied; }
    uint32_t getReflectionsTap() const { return m_reflectionsTap; }
    uint32_t getLateTap() const { return m_lateTap; }
    float getLateInputGain() const { return m_lateInputGain; }
    float getFeedbackGain(uint32_t line) const { return m_late[line].feedback; }
    float getDampingCoefficient(uint32_t line) const { return m_late[line].damping; }
    // Length in samples of a late line.
    uint32_t getLateLineLength(uint32_t line) const { return m_late[line].line.length; }

private:
    // A delay line of `length` samples in a buffer whose size is a power of two, written
    // and read at the running sample counter masked to it.
    struct DelayLine
    {
        std::vector<float> buffer;
        uint32_t mask = 0;
        uint32_t length = 0;

        void init(float seconds, float sampleRate);
        // A tap of t seconds, in samples, at most length - 1.
        uint32_t tap(float seconds, float sampleRate) const;
        float read(uint32_t n, uint32_t delay) const { return buffer[(n - delay) & mask]; }
        void write(uint32_t n, float value) { buffer[n & mask] = value; }
        void clear();
    };

    // A shelving biquad, direct form I, coefficients divided by a0.
    struct Shelf
    {
        float b0 = 1.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
        float x1 = 0.0f;
        float x2 = 0.0f;
        float y1 = 0.0f;
        float y2 = 0.0f;

        // gain is linear (the shelf's gain, A squared); frequency at least 2 Hz.
        void set(bool high, float sampleRate, float frequency, float gain);
        float filter(float x)
        {
            const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    struct LateLine
    {
        DelayLine line;
        float feedback = 0.0f;
        float damping = 0.0f;
        float state = 0.0f;  // the one-pole filter's output
    };

    void apply(const ReverbParameters& values, bool all);
    void computeDecay(float decayTime, float decayHFRatio, float HFReference);

    float m_sampleRate;
    DelayLine m_main;
    uint32_t m_reflectionsTap = 0;
    uint32_t m_lateTap = 0;
    DelayLine m_early;
    uint32_t m_earlyTaps[kEarlyTapCount] = {};
    LateLine m_late[kLateLineCount];
    DelayLine m_decorrelation;
    uint32_t m_decorrelationTaps[kDecorrelationTapCount] = {};
    Shelf m_highShelf;
    Shelf m_lowShelf;
    ReverbParameters m_applied;
    float m_lateInputGain = 0.0f;
    uint32_t m_counter = 0;
};
