#pragma once

namespace SoLoud
{
// A time-driven parameter: a linear ramp (optionally held at a limit) or a sine
// oscillation. Times are seconds of the owner's stream time.
class Fader
{
public:
    // A ramp from aFrom to aTo over aTime seconds starting at aStartTime.
    void set(float aFrom, float aTo, double aTime, double aStartTime);
    // The same ramp, but a rising value never goes below aLimit and a falling one never
    // above it: a falling ramp from v * (d + f) / f to 0 over d + f, limited to v, holds v
    // for d seconds and then falls to 0 over f.
    void setWithLimit(float aFrom, float aTo, float aLimit, double aTime, double aStartTime);
    // An oscillation between aFrom and aTo with a period of aTime seconds.
    void lfo(float aFrom, float aTo, double aTime, double aStartTime);
    // The value at aCurrentTime; a ramp evaluated after its end returns its target and
    // reports itself finished (mActive -1).
    float get(double aCurrentTime);

    float mFrom = 0.0f;
    float mDelta = 0.0f;  // to - from; for an oscillation half the range
    float mLimit = 0.0f;
    float mTime = 0.0f;  // seconds; for an oscillation the period
    double mStartTime = 0.0;
    double mEndTime = 0.0;  // for an oscillation the angular frequency
    double mLastTime = 0.0;
    int mActive = 0;  // 0 off, 1 ramp, 2 oscillation, -1 finished
};
}
