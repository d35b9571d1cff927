/*
 * Evaluates a fade against the caller's clock: a setter stores the state, and get branches on
 * mActive to compute from it, updating it as time passes. Each setter replaces whatever fade was
 * running.
 */
#include "audio/core/Fader.h"

#include <algorithm>
#include <cmath>

namespace SoLoud
{
void Fader::set(float aFrom, float aTo, double aTime, double aStartTime)
{
    setWithLimit(aFrom, aTo, aFrom, aTime, aStartTime);
}

void Fader::setWithLimit(float aFrom, float aTo, float aLimit, double aTime, double aStartTime)
{
    mActive = 1;
    mFrom = aFrom;
    mDelta = aTo - aFrom;
    mLimit = aLimit;
    mTime = static_cast<float>(aTime);
    mStartTime = aStartTime;
    mEndTime = aStartTime + aTime;
    mLastTime = aStartTime;
}

void Fader::lfo(float aFrom, float aTo, double aTime, double aStartTime)
{
    mActive = 2;
    mDelta = std::fabs(aTo - aFrom) / 2.0f;
    mFrom = std::min(aFrom, aTo);
    mLimit = mFrom;
    mTime = static_cast<float>(aTime);
    mStartTime = aStartTime;
    mEndTime = 6.2831855f / aTime;
    mLastTime = aStartTime;
}

float Fader::get(double aCurrentTime)
{
    if (mActive == 2)
    {
        if (aCurrentTime < mStartTime)
            mStartTime = aCurrentTime;
        // From 2 to 6, mFrom and mDelta are both 2, so the value starts at 4 and swings between 2
        // and 6.
        return static_cast<float>(std::sin((aCurrentTime - mStartTime) * mEndTime) * mDelta + (mFrom + mDelta));
    }
    if (aCurrentTime < mStartTime)
    {
        // The time base went back: keep the progress made so far.
        mStartTime = aCurrentTime - (mLastTime - mStartTime);
        // With a start of 10, a last call at 13 and a clock now at 2, the start becomes -1 and 3
        // seconds still count as elapsed.
        mEndTime = mStartTime + mTime;
    }
    if (aCurrentTime > mEndTime || mTime <= 0.0f)
    {
        mActive = -1;
        return mFrom + mDelta;
    }
    mLastTime = aCurrentTime;
    const float value = mFrom + mDelta * static_cast<float>((aCurrentTime - mStartTime) / mTime);
    if (mDelta > 0.0f)
        return std::max(value, mLimit);
    return std::min(value, mLimit);
}
}
