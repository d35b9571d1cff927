#pragma once

#include <cstdint>
#include <string>

// Size of the header that writeSoundFile puts before raw samples.
constexpr uint32_t kWavHeaderBytes = 44;

// The header of a WAV file of sampleCount 16-bit mono samples at 44100 Hz.
std::string makeWavHeader(uint32_t sampleCount);

// Writes one sound of an imported runtime file. Ogg Vorbis data and complete
// WAV images (data that begins with "RIFF") are written as they are, byteCount
// bytes; raw 16-bit samples get a WAV header before their sampleCount samples.
// A path that is a link is refused, never written through.
// The file is replaced only once every byte is written; a full disk is also
// reported to the file system. False, with the reason logged, when the file
// could not be written.
bool writeSoundFile(bool isOgg, const void* data, uint32_t sampleCount, uint32_t byteCount, const std::string& path);
