#pragma once

#include "audio/core/CoreTypes.h"
#include "audio/core/Fader.h"

#include <memory>

namespace SoLoud
{
// One filter as it runs on one voice (or on the core's output), with its fadable
// parameters. Parameter 0 is the wet mix.
class FilterInstance
{
public:
    FilterInstance();
    // aNumParams parameters (the wet mix 1, the others 0) and as many idle faders;
    // OUT_OF_MEMORY when memory runs out.
    virtual result initParams(int aNumParams);
    // Every parameter with a running fader takes its value and is marked changed.
    virtual void updateParams(double aTime);
    // filterChannel for each channel; channel c's samples start at c * aSamples.
    virtual void filter(float* aBuffer, unsigned int aSamples, unsigned int aChannels, float aSamplerate, double aTime);
    virtual void filterChannel(float* aBuffer, unsigned int aSamples, float aSamplerate, double aTime,
                               unsigned int aChannel, unsigned int aChannels);
    // 0 for an index out of range.
    virtual float getFilterParameter(unsigned int aAttributeId);
    // Stops the parameter's fader and stores the value; out-of-range indices are ignored.
    virtual void setFilterParameter(unsigned int aAttributeId, float aValue);
    // A ramp from the current value; ignored for a bad index, a time <= 0 or no change.
    virtual void fadeFilterParameter(unsigned int aAttributeId, float aTo, double aTime, double aStartTime);
    // An oscillation between the bounds; ignored for a bad index, a period <= 0 or equal bounds.
    virtual void oscillateFilterParameter(unsigned int aAttributeId, float aFrom, float aTo, double aTime,
                                          double aStartTime);
    virtual ~FilterInstance();

    unsigned int mNumParams = 0;
    unsigned int mParamChanged = 0;  // one bit per parameter
    std::unique_ptr<float[]> mParam;
    std::unique_ptr<Fader[]> mParamFader;
};

// A filter definition; each voice (or the core's output) gets its own instance.
class Filter
{
public:
    virtual FilterInstance* createInstance() = 0;
    virtual ~Filter();
};
}
