/*
 * Splits a signal into low, middle and high bands with two crossover filters, runs each band
 * through its own stage and sums the results. The middle band is the input minus the other two, so
 * bands left unchanged by their stages add up to the input again, apart from rounding. Samples can
 * go through one at a time or in blocks; the block path keeps filter history in the crossovers
 * between calls, so blocks must arrive in stream order.
 */
#include "synthesis/BandDistortion.h"

#include <algorithm>

BandDistortion::BandDistortion()
{
    lowCrossover.type = Biquad::LowPass;
    // Becomes a high-pass filter once the settings give it a frequency.
    highCrossover.type = Biquad::None;
}

void BandDistortion::process(float& x)
{
    const float lo = lowCrossover.frequency;
    const float hi = highCrossover.frequency;
    // Unset or crossed frequencies leave the sample as it is and do not advance the filters; equal
    // frequencies are accepted.
    if (lo > hi || lo <= 0.0f || hi <= 0.0f)
        return;

    // A disabled crossover gives its band the whole input, and the middle band makes up for it:
    // with both off, 0.5 splits into 0.5, 0.5 and -0.5, which still sum to 0.5.
    float lowBand = lowCrossover.enabled ? lowCrossover.filter(x) : x;
    float highBand = highCrossover.enabled ? highCrossover.filter(x) : x;
    float midBand = x - (lowBand + highBand);
    low.apply(lowBand);
    mid.apply(midBand);
    high.apply(highBand);
    x = midBand + lowBand + highBand;
}

void BandDistortion::flushNonFiniteState()
{
    lowCrossover.flushNonFiniteState();
    highCrossover.flushNonFiniteState();
}

namespace
{
// A section over a block with its state held in locals.
struct SectionRun
{
    explicit SectionRun(const Biquad& f)
        : b0(f.b0), b1(f.b1), b2(f.b2), a1(f.a1), a2(f.a2), x1(f.x1), x2(f.x2), y1(f.y1), y2(f.y2)
    {
    }

    float filter(float x)
    {
        const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        // The older values must shift before x1 and y1 are overwritten, or a step of history would
        // be lost.
        x2 = x1;
        y2 = y1;
        x1 = x;
        y1 = y;
        return y;
    }

    // Without this call the history gained during the run is lost, and the next block would start
    // from stale state.
    void store(Biquad& f) const
    {
        f.x1 = x1;
        f.x2 = x2;
        f.y1 = y1;
        f.y2 = y2;
    }

    const float b0, b1, b2, a1, a2;
    float x1, x2, y1, y2;
};

void filterBlock(Biquad& f, const float* in, float* out, uint32_t count)
{
    SectionRun run(f);
    for (uint32_t n = 0; n < count; ++n)
        out[n] = run.filter(in[n]);
    run.store(f);
}

// Both crossovers in one pass: their feedback chains are independent and overlap.
void filterBlockPair(Biquad& first, Biquad& second, const float* in, float* out1, float* out2, uint32_t count)
{
    SectionRun run1(first);
    SectionRun run2(second);
    for (uint32_t n = 0; n < count; ++n)
    {
        out1[n] = run1.filter(in[n]);
        out2[n] = run2.filter(in[n]);
    }
    run1.store(first);
    run2.store(second);
}
}  // namespace

void BandDistortion::processBlock(float* samples, uint32_t count)
{
    const float lo = lowCrossover.frequency;
    const float hi = highCrossover.frequency;
    if (lo > hi || lo <= 0.0f || hi <= 0.0f)
        return;

    // Bounds the stack buffers for any count: 600 samples run as 256, 256 and 88, with filter
    // history carried across the joins.
    constexpr uint32_t kChunk = 256;
    float lowBand[kChunk];
    float midBand[kChunk];
    float highBand[kChunk];
    while (count > 0)
    {
        const uint32_t m = count < kChunk ? count : kChunk;
        if (lowCrossover.enabled && highCrossover.enabled)
        {
            filterBlockPair(lowCrossover, highCrossover, samples, lowBand, highBand, m);
        }
        else
        {
            if (lowCrossover.enabled)
                filterBlock(lowCrossover, samples, lowBand, m);
            else
                std::copy(samples, samples + m, lowBand);
            if (highCrossover.enabled)
                filterBlock(highCrossover, samples, highBand, m);
            else
                std::copy(samples, samples + m, highBand);
        }
        // Must come before the stages run, since they change the low and high bands in place and
        // the remainder needs the unprocessed ones.
        for (uint32_t n = 0; n < m; ++n)
            midBand[n] = samples[n] - (lowBand[n] + highBand[n]);
        low.applyBlock(lowBand, m);
        mid.applyBlock(midBand, m);
        high.applyBlock(highBand, m);
        for (uint32_t n = 0; n < m; ++n)
            samples[n] = midBand[n] + lowBand[n] + highBand[n];
        samples += m;
        count -= m;
    }
}
