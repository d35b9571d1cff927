/*
 * Drives a filter's parameters and splits a multi-channel buffer into per-channel calls.
 * initParams has to succeed first: while mNumParams is 0, updateParams does nothing and the
 * setters ignore their index. Fades and oscillations only arm a Fader; the value in mParam moves
 * when updateParams next samples it.
 */
#include "audio/core/Filter.h"

#include <new>

namespace SoLoud
{
FilterInstance::FilterInstance() = default;

FilterInstance::~FilterInstance() = default;

result FilterInstance::initParams(int aNumParams)
{
    // Stays 0 until both arrays exist, so a failed allocation leaves an instance without
    // parameters instead of indices into null arrays.
    mNumParams = 0;
    mParam.reset(new (std::nothrow) float[aNumParams]);
    mParamFader.reset(new (std::nothrow) Fader[aNumParams]);
    if (!mParam || !mParamFader)
    {
        mParam.reset();
        mParamFader.reset();
        return OUT_OF_MEMORY;
    }
    mNumParams = static_cast<unsigned int>(aNumParams);
    for (unsigned int i = 0; i < mNumParams; ++i)
        mParam[i] = 0.0f;
    if (mNumParams > 0)
        mParam[0] = 1.0f;  // wet
    return SO_NO_ERROR;
}

void FilterInstance::updateParams(double aTime)
{
    for (unsigned int i = 0; i < mNumParams; ++i)
    {
        // A finished ramp has mActive -1, set by the same get call that returned its target, so
        // the target is stored once and later updates skip the parameter.
        if (mParamFader[i].mActive > 0)
        {
            mParamChanged |= 1u << i;
            mParam[i] = mParamFader[i].get(aTime);
        }
    }
}

void FilterInstance::filter(float* aBuffer, unsigned int aSamples, unsigned int aChannels, float aSamplerate,
                            double aTime)
{
    for (unsigned int c = 0; c < aChannels; ++c)
        filterChannel(aBuffer + c * aSamples, aSamples, aSamplerate, aTime, c, aChannels);
}

void FilterInstance::filterChannel(float*, unsigned int, float, double, unsigned int, unsigned int)
{
}

float FilterInstance::getFilterParameter(unsigned int aAttributeId)
{
    if (aAttributeId >= mNumParams)
        return 0.0f;
    return mParam[aAttributeId];
}

void FilterInstance::setFilterParameter(unsigned int aAttributeId, float aValue)
{
    if (aAttributeId >= mNumParams)
        return;
    // A fader left running would overwrite the new value at the next updateParams.
    mParamFader[aAttributeId].mActive = 0;
    mParam[aAttributeId] = aValue;
    mParamChanged |= 1u << aAttributeId;
}

void FilterInstance::fadeFilterParameter(unsigned int aAttributeId, float aTo, double aTime, double aStartTime)
{
    if (aAttributeId >= mNumParams || aTime <= 0.0 || aTo == mParam[aAttributeId])
        return;
    mParamFader[aAttributeId].set(mParam[aAttributeId], aTo, aTime, aStartTime);
}

void FilterInstance::oscillateFilterParameter(unsigned int aAttributeId, float aFrom, float aTo, double aTime,
                                              double aStartTime)
{
    if (aAttributeId >= mNumParams || aTime <= 0.0 || aFrom == aTo)
        return;
    mParamFader[aAttributeId].lfo(aFrom, aTo, aTime, aStartTime);
}

Filter::~Filter() = default;
}
