#pragma once

#include <cstdint>

// PCM to float conversion of whole sample runs; plain loops that the compiler
// vectorises, giving exactly the scalar result. out and in must not overlap.

// Signed 16-bit x becomes x * 2^-15, so -32768 maps to -1 and 32767 to just below 1.
void convertPcm16ToFloat(float* out, const int16_t* in, uint32_t count);

// Unsigned 8-bit x becomes (x - 128) * 2^-7.
void convertPcm8ToFloat(float* out, const uint8_t* in, uint32_t count);
