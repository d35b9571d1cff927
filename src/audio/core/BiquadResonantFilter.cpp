#include "audio/core/BiquadResonantFilter.h"

#include <algorithm>
#include <cmath>

namespace SoLoud
{
namespace
{
// The design frequency stays below half the rate the coefficients are computed for: at
// or above it the filter has no stable design (every source carries a 5000 Hz low-pass
// set up for the output rate, which may be 8000 Hz).
constexpr float kMaxFrequencyOfRate = 0.49f;
}

BiquadResonantFilterInstance::BiquadResonantFilterInstance(BiquadResonantFilter* aParent) : mParent(aParent)
{
    initParams(4);
    if (mNumParams == 4)
    {
        mParam[BiquadResonantFilter::SAMPLERATE] = aParent->mSampleRate;
        mParam[BiquadResonantFilter::FREQUENCY] = aParent->mFrequency;
        mParam[BiquadResonantFilter::RESONANCE] = aParent->mResonance;
    }
    mFilterType = aParent->mFilterType;
    calcBQRParams();
}

// Coefficients of the resonant biquad (y = a0 x + a1 x1 + a2 x2 - b1 y1 - b2 y2) for
// the type, frequency (Hz), sample rate and resonance parameters.
void BiquadResonantFilterInstance::calcBQRParams()
{
    mActive = mFilterType != BiquadResonantFilter::NONE && mNumParams == 4;
    if (!mActive)
        return;
    const float sampleRate = mParam[BiquadResonantFilter::SAMPLERATE];
    const float frequency = std::min(mParam[BiquadResonantFilter::FREQUENCY], kMaxFrequencyOfRate * sampleRate);
    const float omega = static_cast<float>(6.28318530718 * frequency / sampleRate);
    const float sinOmega = std::sin(omega);
    const float cosOmega = std::cos(omega);
    const float alpha = sinOmega / (2.0f * mParam[BiquadResonantFilter::RESONANCE]);
    const float scalar = 1.0f / (1.0f + alpha);
    switch (mFilterType)
    {
    case BiquadResonantFilter::LOWPASS:
        mA0 = 0.5f * (1.0f - cosOmega) * scalar;
        mA1 = (1.0f - cosOmega) * scalar;
        mA2 = mA0;
        break;
    case BiquadResonantFilter::HIGHPASS:
        mA0 = 0.5f * (1.0f + cosOmega) * scalar;
        mA1 = -(1.0f + cosOmega) * scalar;
        mA2 = mA0;
        break;
    case BiquadResonantFilter::BANDPASS:
    default:
        mA0 = alpha * scalar;
        mA1 = 0.0f;
        mA2 = -mA0;
        break;
    }
    mB1 = -2.0f * cosOmega * scalar;
    mB2 = (1.0f - alpha) * scalar;
}

void BiquadResonantFilterInstance::filterChannel(float* aBuffer, unsigned int aSamples, float, double aTime,
                                                 unsigned int aChannel, unsigned int)
{
    if (!mActive || aChannel >= MAX_CHANNELS)
        return;
    if (aChannel == 0)
    {
        updateParams(aTime);
        const unsigned int coefficientParams = (1u << BiquadResonantFilter::SAMPLERATE) |
                                               (1u << BiquadResonantFilter::FREQUENCY) |
                                               (1u << BiquadResonantFilter::RESONANCE);
        if (mParamChanged & coefficientParams)
            calcBQRParams();
        mParamChanged = 0;
    }
    ChannelState& state = mState[aChannel];
    const float wet = mParam[BiquadResonantFilter::WET];
    if (wet == 0.0f)
    {
        // A dry filter leaves the signal exactly as it is and starts afresh when wet again.
        state = ChannelState();
        return;
    }
    float x1 = state.mX1;
    float x2 = state.mX2;
    float y1 = state.mY1;
    float y2 = state.mY2;
    for (unsigned int i = 0; i < aSamples; ++i)
    {
        const float x = aBuffer[i];
        const float y = mA0 * x + mA1 * x1 + mA2 * x2 - mB1 * y1 - mB2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        aBuffer[i] = x + (y - x) * wet;
    }
    state.mX1 = x1;
    state.mX2 = x2;
    state.mY1 = y1 + 1e-26f;  // keeps the state out of the subnormal range
    state.mY2 = y2;
}

FilterInstance* BiquadResonantFilter::createInstance()
{
    return new BiquadResonantFilterInstance(this);
}

result BiquadResonantFilter::setParams(float aSampleRate, float aFrequency, float aResonance)
{
    if (aSampleRate <= 0.0f || aFrequency <= 0.0f || aResonance <= 0.0f)
        return INVALID_PARAMETER;
    mFilterType = LOWPASS;
    mSampleRate = aSampleRate;
    mFrequency = aFrequency;
    mResonance = aResonance;
    return SO_NO_ERROR;
}
}
