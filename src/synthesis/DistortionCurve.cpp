/*
 * Waveshaping for single samples or whole blocks. The update step turns drive into the one
 * parameter the current type's formula needs, and both shaping paths read that stored value
 * without checking that it is current. Update therefore has to run after a change of type or drive
 * and before more audio is shaped. No history is kept between samples.
 */
#include "synthesis/DistortionCurve.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kPi = 3.14159265f;
constexpr float kTwoOverPi = 0.63661975f;
}  // namespace

bool DistortionCurve::update()
{
    // The negated comparison also refuses a NaN drive, which a plain drive <= 0 test would let
    // through.
    if (type < 0 || type > 9 || !(drive > 0.0f))
        return false;
    switch (type)
    {
    case 0:  // SINUS: a whole period would make sin(p * pi) vanish
        // A drive of 1 becomes 0.9, so the divisor sin(0.9 * pi) is about 0.309 instead of nearly
        // 0.
        param = drive == std::trunc(drive) ? drive - 0.1f : drive;
        break;
    case 1:  // ARCTAN
        param = 9.0f * drive + 1.0f;
        break;
    case 2:  // HARDCLIP
    case 3:  // FUZZYMOUTH
        param = 1.0f - drive;
        // Full drive would give a threshold of 0, and HARDCLIP divides by it.
        if (param == 0.0f)
            param = 0.1f;
        break;
    case 4:  // INYOURFUZZ
    case 5:  // FUZZYBOOTS
    case 6:  // SMOOTH
        param = drive;
        break;
    case 8:  // CUBIC_DRIVE
        param = drive / 3.0f;
        break;
    default:  // 7 CUBIC_FULL and 9 keep their parameter
        break;
    }
    return true;
}

void DistortionCurve::apply(float& x) const
{
    // Update leaves the old param in place when drive is 0, so drive itself has to be tested here.
    if (drive == 0.0f || type > 8)
        return;
    const float p = param;
    switch (type)
    {
    case 0:
        x = x >= 1.0f / p ? 1.0f : std::sin(p * kPi * x) / std::sin(p * kPi);
        break;
    case 1:
        x = kTwoOverPi * std::atan(p * x);
        break;
    case 2:
        // Clips at p, then scales back to full level: drive 0.75 gives p = 0.25, so 0.1 becomes
        // 0.4 and 0.5 becomes 1.
        x = x >= 0.0f ? std::min(x, p) / p : std::max(x, -p) / p;
        break;
    case 3:
        x = x / (x * x + p);
        break;
    case 4:
        // Squaring drops the sign: with p = 0.5, both 0.4 and -0.4 give 0.08.
        x = p * x * x;
        break;
    case 5:
        x = x / (std::sin(p) + std::fabs(x));
        break;
    case 6:
    {
        // The cap keeps 1 - a above 0 at full drive. With p = 0.5, k is 2 and an input of 0.5
        // gives 0.75, while 1 stays 1.
        const float a = std::min(p, 0.999f);
        const float k = 2.0f * a / (1.0f - a);
        x = (1.0f + k) * x / (1.0f + k * std::fabs(x));
        break;
    }
    case 8:
        x = 3.0f * p * x - p * x * x * x;
        break;
    default:  // 7: unshaped
        break;
    }
}

// The formulas repeat those of apply, so a change to a curve has to be made in both.
void DistortionCurve::applyBlock(float* samples, uint32_t count) const
{
    if (drive == 0.0f || type > 8)
        return;
    const float p = param;
    switch (type)
    {
    case 0:
    {
        const float limit = 1.0f / p;
        const float scale = p * kPi;
        const float norm = std::sin(p * kPi);
        for (uint32_t n = 0; n < count; ++n)
        {
            const float x = samples[n];
            samples[n] = x >= limit ? 1.0f : std::sin(scale * x) / norm;
        }
        break;
    }
    case 1:
        for (uint32_t n = 0; n < count; ++n)
            samples[n] = kTwoOverPi * std::atan(p * samples[n]);
        break;
    case 2:
        for (uint32_t n = 0; n < count; ++n)
        {
            const float x = samples[n];
            samples[n] = x >= 0.0f ? std::min(x, p) / p : std::max(x, -p) / p;
        }
        break;
    case 3:
        for (uint32_t n = 0; n < count; ++n)
        {
            const float x = samples[n];
            samples[n] = x / (x * x + p);
        }
        break;
    case 4:
        for (uint32_t n = 0; n < count; ++n)
            samples[n] = p * samples[n] * samples[n];
        break;
    case 5:
    {
        // Depends on p alone, so one sine serves the whole block.
        const float offset = std::sin(p);
        for (uint32_t n = 0; n < count; ++n)
            samples[n] = samples[n] / (offset + std::fabs(samples[n]));
        break;
    }
    case 6:
    {
        const float a = std::min(p, 0.999f);
        const float k = 2.0f * a / (1.0f - a);
        const float onePlusK = 1.0f + k;
        for (uint32_t n = 0; n < count; ++n)
            samples[n] = onePlusK * samples[n] / (1.0f + k * std::fabs(samples[n]));
        break;
    }
    case 8:
        for (uint32_t n = 0; n < count; ++n)
        {
            const float x = samples[n];
            samples[n] = 3.0f * p * x - p * x * x * x;
        }
        break;
    default:  // 7: unshaped
        break;
    }
}
