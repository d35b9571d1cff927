/*
 * Measures loudness by filtering and squaring samples, then summing the squares into a ring of
 * bins that spans three seconds. Each full bin makes completeBin refresh the short-term and
 * momentary values, and every 100 ms it calls gate, which files the latest 400 ms block in the
 * histogram and has integrate work out the integrated value from it. prepare fixes the filters and
 * bin sizes that process relies on; the constructor runs it once for 44100 Hz. Results leave
 * through relaxed atomics, while the other state belongs to the processing thread.
 */
#include "audio/loudness/LoudnessMeter.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace
{
// K-weighting of ITU-R BS.1770 at 48 kHz, in single precision.
constexpr float kPreB0 = 1.5351249f;
constexpr float kPreB1 = -2.6916962f;
constexpr float kPreB2 = 1.1983929f;
constexpr float kPreA1 = -1.6906593f;
constexpr float kPreA2 = 0.73248076f;
// The numerator 1, -2, 1 sums to zero, so a constant offset in the signal fades out of the result.
// adaptBiquad keeps this ratio, since vb and vl come out as 0.
constexpr float kRlbB0 = 1.0f;
constexpr float kRlbB1 = -2.0f;
constexpr float kRlbB2 = 1.0f;
constexpr float kRlbA1 = -1.9900475f;
constexpr float kRlbA2 = 0.99007225f;

constexpr uint32_t kBlockCapacity = 2048;
constexpr int32_t kHistogramSize = LoudnessMeter::kMaxHistogramKey - LoudnessMeter::kMinHistogramKey + 1;
// The lowest key whose loudness (key * 0.1) lies above the absolute gate of -70 LUFS.
constexpr int32_t kFirstKeyAboveAbsoluteGate = -699;

// Mean square of each histogram key's loudness: 10^((key * 0.1 + 0.691) * 0.1).
const std::array<double, kHistogramSize>& keyMeanSquares()
{
    // Built once, on the first call. Each entry inverts loudnessOf: key -230 is -23 LUFS, a mean
    // square of about 0.00588.
    static const std::array<double, kHistogramSize> table = [] {
        std::array<double, kHistogramSize> values{};
        for (int32_t i = 0; i < kHistogramSize; ++i)
        {
            const int32_t key = i + LoudnessMeter::kMinHistogramKey;
            values[static_cast<size_t>(i)] = std::pow(10.0, (key * 0.1 + 0.691) * 0.1);
        }
        return values;
    }();
    return table;
}

// LUFS of a mean square; -300 for silence and never below it.
float loudnessOf(double meanSquare)
{
    // The negated test also sends NaN to -300. A mean square of 1 gives -0.691 LUFS.
    if (!(meanSquare > 0.0))
        return -300.0f;
    return std::max(-300.0f, static_cast<float>(10.0 * std::log10(meanSquare) - 0.691));
}

void setCoefficients(LoudnessMeter::Biquad& filter, const LoudnessMeter::BiquadCoefficients& c)
{
    filter.b0 = c.b0;
    filter.b1 = c.b1;
    filter.b2 = c.b2;
    filter.a1 = c.a1;
    filter.a2 = c.a2;
}

void clearState(LoudnessMeter::Biquad& filter)
{
    filter.y1 = filter.y2 = filter.x1 = filter.x2 = 0.0f;
}

// Load and store are separate steps, which is enough because only the processing thread writes;
// readers just see the old or the new maximum.
void raiseTo(std::atomic<float>& maximum, float value)
{
    if (value > maximum.load(std::memory_order_relaxed))
        maximum.store(value, std::memory_order_relaxed);
}
}

LoudnessMeter::LoudnessMeter()
    : filteredBlock(kBlockCapacity, 0.0f), loudnessHistogram(static_cast<size_t>(kHistogramSize), 0)
{
    // Builds the table now, so that the first gating block does not have to do it inside process.
    keyMeanSquares();
    prepare(44100.0);
}

LoudnessMeter::BiquadCoefficients LoudnessMeter::adaptBiquad(float sourceRate, float b0, float b1, float b2, float a1,
                                                             float a2, float targetRate)
{
    BiquadCoefficients out;
    // Equal rates return the coefficients bit for bit, free of the rounding of the round trip.
    if (targetRate == sourceRate)
    {
        out.b0 = b0;
        out.b1 = b1;
        out.b2 = b2;
        out.a1 = a1;
        out.a2 = a2;
        return out;
    }
    // Back to the analog prototype (pre-warped gain K, quality Q and the high, band and
    // low gains VH, VB, VL), then forward again with K pre-warped for the target rate.
    const float k = std::sqrt((a1 + a2 + 1.0f) / (a2 - a1 + 1.0f));
    const float q = k / ((2.0f - 2.0f * a2) / (a2 - a1 + 1.0f));
    // vh is the filter's gain at half the sample rate and vl its gain at 0 Hz. For the first stage
    // they are about 1.585 (+4 dB) and 1.
    const float vh = (b0 - b1 + b2) / (a2 - a1 + 1.0f);
    const float vb = (b0 - b2) / (1.0f - a2);
    const float vl = (b0 + b1 + b2) / (a1 + a2 + 1.0f);
    // atan(k) is the corner's angle at the source rate; the same frequency at 44100 Hz instead of
    // 48000 Hz has an angle 1.088 times as large.
    const float kt = std::tan(std::atan(k) * sourceRate / targetRate);
    const float kt2 = kt * kt;
    // Scales the result so that the leading denominator coefficient is 1, which is why
    // filterAndSquare has no a0.
    const float c = 1.0f / (1.0f + kt / q + kt2);
    out.b0 = (vh + vb * kt / q + vl * kt2) * c;
    out.b1 = 2.0f * (vl * kt2 - vh) * c;
    out.b2 = (vh - vb * kt / q + vl * kt2) * c;
    out.a1 = 2.0f * (kt2 - 1.0f) * c;
    out.a2 = (1.0f - kt / q + kt2) * c;
    return out;
}

// Resizes bins, so unlike process and reset it may allocate, and it must not overlap with either.
void LoudnessMeter::prepare(double sampleRate)
{
    const float rate = static_cast<float>(sampleRate);
    setCoefficients(preFilter, adaptBiquad(48000.0f, kPreB0, kPreB1, kPreB2, kPreA1, kPreA2, rate));
    setCoefficients(rlbFilter, adaptBiquad(48000.0f, kRlbB0, kRlbB1, kRlbB2, kRlbA1, kRlbA2, rate));

    // Bins of 1/expectedRequestRate seconds: a multiple of 10 Hz that divides the rate,
    // so that 100 ms and 400 ms are whole numbers of bins.
    const int32_t integerRate = static_cast<int32_t>(sampleRate);
    // 20 bins a second suit 44100 Hz: 2205 samples per bin, 60 bins in the ring, 2 per 100 ms and
    // 8 per 400 ms.
    int32_t expectedRequestRate = 20;
    if (integerRate % 20 != 0)
    {
        // 22050 Hz is no multiple of 20 but is one of 30, giving bins of 735 samples. An odd rate
        // such as 11025 Hz has no match, so the search ends at half the rate and falls back to 10.
        for (expectedRequestRate = 30;; expectedRequestRate += 10)
        {
            if (expectedRequestRate > integerRate / 2)
            {
                std::printf("Not possible to make expectedRequestRate a multiple of 10 and a divisor of the samplerate.");
                std::fflush(stdout);
                expectedRequestRate = 10;
                break;
            }
            if (integerRate % expectedRequestRate == 0)
                break;
        }
    }

    numberOfBins = 3 * expectedRequestRate;
    samplesPerBin = static_cast<int32_t>(sampleRate / static_cast<double>(expectedRequestRate));
    samplesInAllBins = numberOfBins * samplesPerBin;
    binsFor100ms = static_cast<int32_t>(0.1 * expectedRequestRate);
    binsFor400ms = static_cast<int32_t>(0.4 * expectedRequestRate);
    samplesIn400ms = binsFor400ms * samplesPerBin;
    binsSinceLastGate = 1;
    gatingBlockCount = 0;
    bins.assign(static_cast<size_t>(numberOfBins), 0.0);
    currentBin = 0;
    samplesInCurrentBin = 0;
    shortTermMeanSquare = 0.0;
    momentaryMeanSquare = 0.0;
    reset();
}

void LoudnessMeter::reset()
{
    clearState(preFilter);
    clearState(rlbFilter);
    // Only the sums are cleared: currentBin and samplesInCurrentBin keep their place in the ring.
    std::fill(bins.begin(), bins.end(), 0.0);
    shortTermMeanSquare = 0.0;
    momentaryMeanSquare = 0.0;
    relativeThreshold = -70.0;
    binsSinceLastGate = 1;
    gatingBlockCount = 0;
    blocksAboveAbsoluteGate = 0;
    sumAboveAbsoluteGate = 0.0;
    // Blocks lie only between the lowest and highest key, so clearing that span empties the
    // histogram. With no blocks the two keys mean nothing and must not be used.
    if (histogramBlocks > 0)
    {
        std::fill(loudnessHistogram.begin() + (lowestHistogramKey - kMinHistogramKey),
                  loudnessHistogram.begin() + (highestHistogramKey - kMinHistogramKey + 1), 0);
        histogramBlocks = 0;
    }
    integratedLoudness.store(-300.0f, std::memory_order_relaxed);
    shortTermLoudness.store(-300.0f, std::memory_order_relaxed);
    maxShortTermLoudness.store(-300.0f, std::memory_order_relaxed);
    momentaryLoudness.store(-300.0f, std::memory_order_relaxed);
    maxMomentaryLoudness.store(-300.0f, std::memory_order_relaxed);
}

void LoudnessMeter::process(const float* samples, uint32_t n)
{
    // The working block bounds one piece; any n is taken in pieces of it.
    const uint32_t capacity = static_cast<uint32_t>(filteredBlock.size());
    while (n > 0)
    {
        const uint32_t piece = std::min(n, capacity);
        filterAndSquare(samples, piece);
        uint32_t done = 0;
        while (done < piece)
        {
            // completeBin sets the count back to 0 when a bin fills, so there is always room and
            // the loop advances. With bins of 2205 samples, a second piece of 2048 first gives 157
            // to the open bin, then 1891 to the next.
            const uint32_t room = static_cast<uint32_t>(samplesPerBin - samplesInCurrentBin);
            const uint32_t take = std::min(room, piece - done);
            double sum = bins[static_cast<size_t>(currentBin)];
            for (uint32_t i = done; i < done + take; ++i)
                sum += filteredBlock[i];
            bins[static_cast<size_t>(currentBin)] = sum;
            samplesInCurrentBin += static_cast<int32_t>(take);
            done += take;
            if (samplesInCurrentBin >= samplesPerBin)
                completeBin();
        }
        samples += piece;
        n -= piece;
    }
}

// Both K-weighting stages (direct form I) and the square, into filteredBlock.
void LoudnessMeter::filterAndSquare(const float* samples, uint32_t n)
{
    // The filters run on local copies, which are written back after the loop so that the next
    // piece continues without a break.
    Biquad p = preFilter;
    Biquad r = rlbFilter;
    float* out = filteredBlock.data();
    for (uint32_t i = 0; i < n; ++i)
    {
        const float x = samples[i];
        const float y = p.b0 * x + p.b1 * p.x1 + p.b2 * p.x2 - p.a1 * p.y1 - p.a2 * p.y2;
        p.x2 = p.x1;
        p.x1 = x;
        p.y2 = p.y1;
        p.y1 = y;
        const float z = r.b0 * y + r.b1 * r.x1 + r.b2 * r.x2 - r.a1 * r.y1 - r.a2 * r.y2;
        // The second stage takes the first stage's output y as its input. Older values shift
        // before newer ones overwrite them.
        r.x2 = r.x1;
        r.x1 = y;
        r.y2 = r.y1;
        r.y1 = z;
        out[i] = z * z;
    }
    preFilter = p;
    rlbFilter = r;
}

void LoudnessMeter::completeBin()
{
    // Summed afresh for each bin rather than kept as a running total, so rounding errors do not
    // build up.
    double all = 0.0;
    for (double bin : bins)
        all += bin;
    // Divides by the full three seconds even while the ring is filling, so bins not yet reached
    // count as silence.
    shortTermMeanSquare = all / samplesInAllBins;
    const float shortTerm = loudnessOf(shortTermMeanSquare);
    shortTermLoudness.store(shortTerm, std::memory_order_relaxed);
    raiseTo(maxShortTermLoudness, shortTerm);

    double recent = 0.0;
    // Steps back from the bin just completed; adding numberOfBins keeps the index from going
    // negative: bin 2 less 5 is bin 57 of 60.
    for (int32_t j = 0; j < binsFor400ms; ++j)
        recent += bins[static_cast<size_t>((currentBin - j + numberOfBins) % numberOfBins)];
    momentaryMeanSquare = recent / samplesIn400ms;
    const float momentary = loudnessOf(momentaryMeanSquare);
    momentaryLoudness.store(momentary, std::memory_order_relaxed);
    raiseTo(maxMomentaryLoudness, momentary);

    // The count starts at 1 and so includes the bin just completed: with 2 bins per 100 ms, every
    // second one calls gate.
    if (binsSinceLastGate == binsFor100ms)
        gate();
    else
        ++binsSinceLastGate;

    // Moves on to the oldest bin and empties it for reuse, so it has to come after both window
    // sums.
    currentBin = (currentBin + 1) % numberOfBins;
    bins[static_cast<size_t>(currentBin)] = 0.0;
    samplesInCurrentBin = 0;
}

// One gating block: the 400 ms window that ends with the completed bin.
void LoudnessMeter::gate()
{
    binsSinceLastGate = 1;
    ++gatingBlockCount;
    // Digital silence gives minus infinity here, which fails both tests below, so the block enters
    // neither the mean nor the histogram.
    const double blockLoudness = 10.0 * std::log10(momentaryMeanSquare) - 0.691;
    if (blockLoudness > -70.0)
    {
        ++blocksAboveAbsoluteGate;
        sumAboveAbsoluteGate += momentaryMeanSquare;
        // 10.691 is the 0.691 offset plus the 10 LU gate: a mean of 0.01 sets the threshold to
        // -30.691. Until a block passes -70 it keeps its starting value.
        relativeThreshold = 10.0 * std::log10(sumAboveAbsoluteGate / blocksAboveAbsoluteGate) - 10.691;
    }
    if (blockLoudness > -100.0)
    {
        // Capped before rounding, so the key stays inside the histogram: -23.04 LUFS gives key
        // -230, index 770. Blocks between -100 and -70 are filed too, but integrate starts above
        // them.
        const int32_t key =
            static_cast<int32_t>(std::lround(std::min(10.0 * blockLoudness, static_cast<double>(kMaxHistogramKey))));
        ++loudnessHistogram[static_cast<size_t>(key - kMinHistogramKey)];
        if (histogramBlocks == 0)
        {
            lowestHistogramKey = key;
            highestHistogramKey = key;
        }
        lowestHistogramKey = std::min(lowestHistogramKey, key);
        highestHistogramKey = std::max(highestHistogramKey, key);
        ++histogramBlocks;
    }
    integrate();
}

// Integrated loudness: the energy mean of the blocks that pass both gates. The walk
// starts at the relative threshold's key, but never below the absolute gate: early in a
// measurement, or after a loud start, the relative threshold can lie below -70 LUFS.
void LoudnessMeter::integrate()
{
    // With no block louder than the relative threshold, the last published value stands.
    if (histogramBlocks == 0 || !(relativeThreshold < 0.1 * highestHistogramKey))
        return;
    // Truncation moves a negative threshold up to the next key: -30.691 starts at -306, since key
    // -307 lies below it.
    int32_t start = std::max(static_cast<int32_t>(std::trunc(10.0 * relativeThreshold)), kFirstKeyAboveAbsoluteGate);
    start = std::max(start, lowestHistogramKey);
    const std::array<double, kHistogramSize>& meanSquares = keyMeanSquares();
    int64_t total = 0;
    double sum = 0.0;
    for (int32_t key = start; key <= highestHistogramKey; ++key)
    {
        const size_t index = static_cast<size_t>(key - kMinHistogramKey);
        const int32_t count = loudnessHistogram[index];
        if (count == 0)
            continue;
        total += count;
        // Every block counts with its key's energy, not its exact one: three at key -230 and one
        // at -260 average to about -23.58 LUFS.
        sum += count * meanSquares[index];
    }
    // total can be 0: a lone block at -69.98 LUFS passes the absolute gate but rounds to key -700,
    // just below the start.
    const float value = total == 0 ? -300.0f : static_cast<float>(10.0 * std::log10(sum / static_cast<double>(total)) - 0.691);
    integratedLoudness.store(value, std::memory_order_relaxed);
}
