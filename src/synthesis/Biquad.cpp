#include "synthesis/Biquad.h"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define SONOVAR_BIQUAD_SSE2 1
#endif

namespace
{
// 2 * pi / 44100: radians per Hz at the fixed sample rate.
constexpr float kRadiansPerHz = 0.00014247585f;

bool allFinite(float a, float b, float c, float d, float e)
{
    return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d) && std::isfinite(e);
}
}  // namespace

void Biquad::computeCoefficients()
{
    if (type == None)
    {
        enabled = false;
        return;
    }
    if (type < LowPass || type > Peaking)
        return;

    // A frequency at or beyond half the sample rate, or at or below 0, and a quality
    // factor at or below 0, come only from damaged settings: they would put a pole on or
    // outside the unit circle, or divide by zero.
    float designFrequency = frequency;
    if (!(designFrequency >= kMinFrequency))
        designFrequency = kMinFrequency;
    else if (designFrequency > kMaxFrequency)
        designFrequency = kMaxFrequency;
    const float designQ = q >= kMinQuality ? q : kMinQuality;

    const float w0 = kRadiansPerHz * designFrequency;
    const float cosW0 = std::cos(w0);
    const float alpha = std::sin(w0) / (2.0f * designQ);

    float nb0 = 0.0f, nb1 = 0.0f, nb2 = 0.0f, na0 = 1.0f + alpha, na1 = -2.0f * cosW0, na2 = 1.0f - alpha;
    switch (type)
    {
    case LowPass:
        nb1 = 1.0f - cosW0;
        nb0 = nb1 / 2.0f;
        nb2 = nb0;
        break;
    case HighPass:
        nb0 = (1.0f + cosW0) / 2.0f;
        nb1 = -(1.0f + cosW0);
        nb2 = nb0;
        break;
    case BandPassSkirt:
        nb0 = designQ * alpha;
        nb2 = -designQ * alpha;
        break;
    case BandPassPeak:
        nb0 = alpha;
        nb2 = -alpha;
        break;
    case Peaking:
    {
        const float a = std::pow(10.0f, gainDb / 40.0f);
        nb0 = 1.0f + alpha * a;
        nb1 = -2.0f * cosW0;
        nb2 = 1.0f - alpha * a;
        na0 = 1.0f + alpha / a;
        na2 = 1.0f - alpha / a;
        break;
    }
    default:
        break;
    }

    b0 = nb0 / na0;
    b1 = nb1 / na0;
    b2 = nb2 / na0;
    a1 = na1 / na0;
    a2 = na2 / na0;
    // A gain far out of range (or not a number) still gives no usable design: let the
    // signal through rather than feed NaN into the chain for as long as the value stays.
    if (!allFinite(b0, b1, b2, a1, a2))
    {
        b0 = 1.0f;
        b1 = b2 = a1 = a2 = 0.0f;
    }
}

bool Biquad::flushNonFiniteState()
{
    if (allFinite(x1, x2, y1, y2, 0.0f))
        return false;
    x1 = x2 = y1 = y2 = 0.0f;
    return true;
}

void Biquad::resizeChain(std::vector<Biquad>& chain, uint64_t count)
{
    chain.resize(static_cast<size_t>(count));
}

void Equalizer::flushNonFiniteState()
{
    for (Biquad& f : filters)
        f.flushNonFiniteState();
}

#if SONOVAR_BIQUAD_SSE2
namespace
{
constexpr size_t kLanes = 4;
constexpr size_t kMaxGroups = 16;

// Four neighbouring filters of the cascade, one per lane. The last two inputs and
// outputs sit in two slots each whose roles alternate from step to step (slot parity
// holds the latest), which saves moving the older value along at every step.
struct LaneGroup
{
    __m128 b0, b1, b2, a1, a2;
    __m128 x[2];
    __m128 y[2];
};

__m128 select(__m128 mask, __m128 chosen, __m128 other)
{
    return _mm_or_ps(_mm_and_ps(mask, chosen), _mm_andnot_ps(mask, other));
}

// The input of each lane: the output lane k-1 produced in the step before.
inline __m128 laneInputs(__m128 before, __m128 outputs)
{
    // [before[3], outputs[0], outputs[1], outputs[2]]
    const __m128 edge = _mm_shuffle_ps(before, outputs, _MM_SHUFFLE(0, 0, 3, 3));
    return _mm_shuffle_ps(edge, outputs, _MM_SHUFFLE(2, 1, 2, 0));
}

inline __m128 sectionOutputs(const LaneGroup& l, __m128 in, __m128 x1, __m128 x2, __m128 y1, __m128 y2)
{
    return _mm_sub_ps(_mm_sub_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(l.b0, in), _mm_mul_ps(l.b1, x1)), _mm_mul_ps(l.b2, x2)),
                                 _mm_mul_ps(l.a1, y1)),
                      _mm_mul_ps(l.a2, y2));
}

// One step of the skewed cascade: the filter in lane k takes the output that lane k-1
// produced in the step before, so every filter works on its own sample and all of them
// can run at once. Groups go from last to first so that each one still sees the outputs
// of its predecessor from the step before.
template <int Parity>
inline void cascadeStep(LaneGroup* groups, size_t groupCount, float input)
{
    constexpr int older = 1 - Parity;
    for (size_t g = groupCount; g-- > 0;)
    {
        LaneGroup& l = groups[g];
        const __m128 before = g > 0 ? groups[g - 1].y[Parity] : _mm_set1_ps(input);
        const __m128 in = laneInputs(before, l.y[Parity]);
        const __m128 out = sectionOutputs(l, in, l.x[Parity], l.x[older], l.y[Parity], l.y[older]);
        l.x[older] = in;
        l.y[older] = out;
    }
}

// A step while the cascade fills or drains: lanes whose sample lies outside the block
// keep their state.
inline void maskedCascadeStep(LaneGroup* groups, size_t groupCount, float input, int parity, int32_t n, int32_t count)
{
    const int older = 1 - parity;
    for (size_t g = groupCount; g-- > 0;)
    {
        LaneGroup& l = groups[g];
        const __m128 before = g > 0 ? groups[g - 1].y[parity] : _mm_set1_ps(input);
        const __m128 x1 = l.x[parity], x2 = l.x[older], y1 = l.y[parity], y2 = l.y[older];
        const __m128 in = laneInputs(before, y1);
        const __m128 out = sectionOutputs(l, in, x1, x2, y1, y2);
        const int32_t first = static_cast<int32_t>(g * kLanes);
        const __m128i lane = _mm_set_epi32(first + 3, first + 2, first + 1, first);
        // Lane k works on sample n - k: inside the block when n - count < k <= n.
        const __m128i valid = _mm_andnot_si128(_mm_cmpgt_epi32(lane, _mm_set1_epi32(n)),
                                               _mm_cmpgt_epi32(lane, _mm_set1_epi32(n - count)));
        const __m128 mask = _mm_castsi128_ps(valid);
        // The slots swap roles after the step: a kept lane swaps its values with them.
        l.x[older] = select(mask, in, x1);
        l.x[parity] = select(mask, x1, x2);
        l.y[older] = select(mask, out, y1);
        l.y[parity] = select(mask, y1, y2);
    }
}

// Up to kLanes * kMaxGroups enabled filters over a block, in place.
void processSegment(Biquad* filters, size_t filterCount, float* samples, uint32_t count)
{
    const size_t groupCount = (filterCount + kLanes - 1) / kLanes;
    LaneGroup groups[kMaxGroups];
    for (size_t g = 0; g < groupCount; ++g)
    {
        // Lanes past the last filter pass their input on; their output is never used.
        alignas(16) float v[9][kLanes] = {};
        for (size_t k = 0; k < kLanes; ++k)
        {
            const size_t j = g * kLanes + k;
            if (j >= filterCount)
            {
                v[0][k] = 1.0f;
                continue;
            }
            const Biquad& f = filters[j];
            v[0][k] = f.b0;
            v[1][k] = f.b1;
            v[2][k] = f.b2;
            v[3][k] = f.a1;
            v[4][k] = f.a2;
            v[5][k] = f.x1;
            v[6][k] = f.x2;
            v[7][k] = f.y1;
            v[8][k] = f.y2;
        }
        LaneGroup& l = groups[g];
        l.b0 = _mm_load_ps(v[0]);
        l.b1 = _mm_load_ps(v[1]);
        l.b2 = _mm_load_ps(v[2]);
        l.a1 = _mm_load_ps(v[3]);
        l.a2 = _mm_load_ps(v[4]);
        l.x[0] = _mm_load_ps(v[5]);
        l.x[1] = _mm_load_ps(v[6]);
        l.y[0] = _mm_load_ps(v[7]);
        l.y[1] = _mm_load_ps(v[8]);
    }

    // Step n feeds sample n into the first filter and takes sample n - (filterCount - 1)
    // out of the last one; outputs are written behind the inputs still to be read.
    const int32_t m = static_cast<int32_t>(count);
    const int32_t lag = static_cast<int32_t>(filterCount) - 1;
    const int32_t steps = m + lag;
    LaneGroup& last = groups[lag / static_cast<int32_t>(kLanes)];
    const size_t lastLane = static_cast<size_t>(lag) % kLanes;
    alignas(16) float outputs[kLanes];
    auto emit = [&](int32_t step, int parity) {
        _mm_store_ps(outputs, last.y[parity]);
        samples[step - lag] = outputs[lastLane];
    };
    int parity = 0;
    int32_t n = 0;
    for (; n < lag; ++n, parity ^= 1)
        maskedCascadeStep(groups, groupCount, n < m ? samples[n] : 0.0f, parity, n, m);
    if (parity == 1 && n < m)
    {
        cascadeStep<1>(groups, groupCount, samples[n]);
        parity = 0;
        emit(n++, parity);
    }
    for (; n + 1 < m; n += 2)
    {
        cascadeStep<0>(groups, groupCount, samples[n]);
        emit(n, 1);
        cascadeStep<1>(groups, groupCount, samples[n + 1]);
        emit(n + 1, 0);
    }
    for (; n < steps; ++n)
    {
        if (n < m)
            cascadeStep<0>(groups, groupCount, samples[n]);  // parity is 0 here
        else
            maskedCascadeStep(groups, groupCount, 0.0f, parity, n, m);
        parity ^= 1;
        emit(n, parity);
    }

    for (size_t g = 0; g < groupCount; ++g)
    {
        alignas(16) float v[4][kLanes];
        _mm_store_ps(v[0], groups[g].x[parity]);
        _mm_store_ps(v[1], groups[g].x[parity ^ 1]);
        _mm_store_ps(v[2], groups[g].y[parity]);
        _mm_store_ps(v[3], groups[g].y[parity ^ 1]);
        for (size_t k = 0; k < kLanes && g * kLanes + k < filterCount; ++k)
        {
            Biquad& f = filters[g * kLanes + k];
            f.x1 = v[0][k];
            f.x2 = v[1][k];
            f.y1 = v[2][k];
            f.y2 = v[3][k];
        }
    }
}
}  // namespace
#endif

void Equalizer::processBlock(float* samples, uint32_t count)
{
    if (filters.empty() || count == 0)
        return;
#if SONOVAR_BIQUAD_SSE2
    const bool allEnabled = std::all_of(filters.begin(), filters.end(), [](const Biquad& f) { return f.enabled; });
    if (allEnabled)
    {
        for (size_t first = 0; first < filters.size(); first += kLanes * kMaxGroups)
        {
            const size_t segment = std::min(filters.size() - first, kLanes * kMaxGroups);
            processSegment(filters.data() + first, segment, samples, count);
        }
        return;
    }
#endif
    for (uint32_t n = 0; n < count; ++n)
        process(samples[n]);
}
