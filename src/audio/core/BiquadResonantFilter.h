#pragma once

#include "audio/core/CoreTypes.h"
#include "audio/core/Filter.h"

namespace SoLoud
{
class BiquadResonantFilter;

// A resonant low-, high- or band-pass biquad on up to 8 channels. Parameters: 0 wet,
// 1 sample rate the coefficients are computed for, 2 frequency (Hz), 3 resonance.
class BiquadResonantFilterInstance : public FilterInstance
{
public:
    explicit BiquadResonantFilterInstance(BiquadResonantFilter* aParent);
    void filterChannel(float* aBuffer, unsigned int aSamples, float aSamplerate, double aTime, unsigned int aChannel,
                       unsigned int aChannels) override;

    struct ChannelState
    {
        float mX1 = 0.0f;
        float mX2 = 0.0f;
        float mY1 = 0.0f;
        float mY2 = 0.0f;
    };

    ChannelState mState[MAX_CHANNELS];
    float mA0 = 0.0f;
    float mA1 = 0.0f;
    float mA2 = 0.0f;
    float mB1 = 0.0f;
    float mB2 = 0.0f;
    int mFilterType = 0;
    bool mActive = false;
    BiquadResonantFilter* mParent;

private:
    void calcBQRParams();
};

class BiquadResonantFilter : public Filter
{
public:
    enum FILTERTYPE
    {
        NONE = 0,
        LOWPASS = 1,
        HIGHPASS = 2,
        BANDPASS = 3
    };
    enum FILTERATTRIBUTE
    {
        WET = 0,
        SAMPLERATE = 1,
        FREQUENCY = 2,
        RESONANCE = 3
    };

    FilterInstance* createInstance() override;
    // A low-pass with these values; INVALID_PARAMETER when any is <= 0.
    result setParams(float aSampleRate, float aFrequency, float aResonance);

    int mFilterType = LOWPASS;
    float mSampleRate = 44100.0f;
    float mFrequency = 1000.0f;
    float mResonance = 2.0f;
};
}
