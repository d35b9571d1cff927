#pragma once

#include "support/SoundFixtures.h"

#include <cstdint>
#include <string>
#include <vector>

// Sound files made by the audio tests; the WAV and Ogg writers are shared.

// Writes a FLAC file of the interleaved 16-bit samples with the given block
// size and Vorbis comments ("KEY=value" byte strings).
bool writeFlac(const std::string& path, const std::vector<int16_t>& samples, uint32_t channels,
               uint32_t sampleRate, uint32_t blockSize, const std::vector<std::string>& comments = {});

// A constant-bitrate MP3 of the interleaved samples, with its LAME tag.
std::string encodeMp3(const std::vector<int16_t>& samples, uint32_t channels, uint32_t sampleRate);

// Frequency in Hz estimated from the rising zero crossings of one channel of
// a planar or interleaved signal (stride between successive frames).
double estimateFrequency(const float* samples, size_t frames, size_t stride, uint32_t sampleRate);
double rootMeanSquare(const float* samples, size_t frames, size_t stride);
