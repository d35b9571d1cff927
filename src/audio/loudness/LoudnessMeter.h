#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

// EBU R128 / ITU-R BS.1770 loudness of a mono float signal: K-weighting, momentary
// (400 ms) and short-term (3 s) mean square, and integrated loudness over gated 400 ms
// blocks taken every 100 ms (absolute gate -70 LUFS, relative gate 10 LU below the
// absolute-gated mean). Values are in LUFS; -300 stands for "no value".
//
// The signal is summed per bin of 1/expectedRequestRate seconds (50 ms at 44100 Hz) and
// the results are updated once per completed bin, so they do not depend on how the
// signal is cut into calls of process. The integrated loudness comes from a histogram of
// block loudness in steps of 0.1 LU.
//
// Threads: process and reset run on one thread at a time (the caller serialises them);
// the five loudness values may be read from any thread without a lock. process and reset
// allocate nothing.
class LoudnessMeter
{
public:
    struct BiquadCoefficients
    {
        float b0 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float a1 = 0.0f;
        float a2 = 0.0f;
    };

    struct Biquad
    {
        float a1 = 0.0f;
        float a2 = 0.0f;
        float b0 = 0.0f;
        float b1 = 0.0f;
        float b2 = 0.0f;
        float y1 = 0.0f;
        float y2 = 0.0f;
        float x1 = 0.0f;
        float x2 = 0.0f;
    };

    LoudnessMeter();
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Sets up the K-weighting filters and the bin geometry for the rate, then resets.
    void prepare(double sampleRate);
    // Feeds n samples of any count; the caller's samples are not changed.
    void process(const float* samples, uint32_t n);
    // Starts a new measurement: every value reads -300 until the next completed bin.
    void reset();

    // The biquad with the same analog response at targetRate as (b0 .. a2) has at
    // sourceRate (single precision throughout).
    static BiquadCoefficients adaptBiquad(float sourceRate, float b0, float b1, float b2, float a1, float a2,
                                          float targetRate);

    // Histogram keys are block loudness * 10 (0.1 LU steps): blocks above -100 LUFS from
    // key -1000 up to kMaxHistogramKey (+100 LUFS; louder blocks count in the top key).
    static constexpr int32_t kMinHistogramKey = -1000;
    static constexpr int32_t kMaxHistogramKey = 1000;

    std::vector<float> filteredBlock;  // K-weighted squares of the piece being processed
    int32_t numberOfBins = 0;
    int32_t samplesPerBin = 0;
    int32_t samplesInAllBins = 0;
    int32_t binsFor400ms = 0;
    int32_t samplesIn400ms = 0;
    int32_t binsFor100ms = 0;
    int32_t binsSinceLastGate = 1;
    int32_t gatingBlockCount = 0;
    std::vector<double> bins;  // ring of per-bin sums of squares
    int32_t currentBin = 0;
    int32_t samplesInCurrentBin = 0;
    double shortTermMeanSquare = 0.0;
    double momentaryMeanSquare = 0.0;
    int32_t blocksAboveAbsoluteGate = 0;
    double sumAboveAbsoluteGate = 0.0;
    double relativeThreshold = -70.0;
    // Count of gating blocks per key, indexed by key - kMinHistogramKey; sized once.
    std::vector<int32_t> loudnessHistogram;
    int32_t lowestHistogramKey = 0;   // valid while histogramBlocks > 0
    int32_t highestHistogramKey = 0;  // valid while histogramBlocks > 0
    int32_t histogramBlocks = 0;
    std::atomic<float> integratedLoudness{-300.0f};
    std::atomic<float> shortTermLoudness{-300.0f};
    std::atomic<float> maxShortTermLoudness{-300.0f};
    std::atomic<float> momentaryLoudness{-300.0f};
    std::atomic<float> maxMomentaryLoudness{-300.0f};
    Biquad preFilter;  // K-weighting stage 1 (high shelf)
    Biquad rlbFilter;  // K-weighting stage 2 (high-pass)

private:
    void filterAndSquare(const float* samples, uint32_t n);
    void completeBin();
    void gate();
    void integrate();
};
