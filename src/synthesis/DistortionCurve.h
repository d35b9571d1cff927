#pragma once

#include <cstdint>

// One waveshaper of the band distortion. type indexes DistortionTypeNames (0..8);
// 9 is accepted and leaves the signal unshaped, like 7 ("CUBIC_FULL").
struct DistortionCurve
{
    int32_t type = 0;
    float drive = 0.0f;  // 0..1
    float param = 0.0f;  // the shape's parameter, derived from drive by update

    // Derives param from drive for the current type; false, with nothing changed, for a
    // type outside 0..9 or a drive <= 0.
    bool update();

    // Shapes one sample; unchanged when drive is 0 or the type is above 8.
    void apply(float& x) const;
    // apply on every sample of a block, with what only depends on param worked out once.
    void applyBlock(float* samples, uint32_t count) const;
};
