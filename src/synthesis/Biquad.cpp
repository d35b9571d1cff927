#include "synthesis/Biquad.h"

#include <cmath>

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
