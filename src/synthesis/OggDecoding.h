#pragma once

#include <cstdint>

// Decodes frames frames of the in-memory Ogg Vorbis file into out as
// interleaved 16-bit samples of the given channel count (out holds
// frames * channels samples). True only when exactly that many frames were
// decoded; samples that could not be decoded are left 0.
bool decodeOggToShort(const uint8_t* bytes, uint32_t byteCount, uint32_t frames, uint32_t channels, int16_t* out);
