#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Sound files made by the tests themselves: WAV byte by byte, Ogg Vorbis
// through libvorbisenc (link PkgConfig::VORBISENC).

// Little-endian fields and RIFF chunks, byte by byte.
std::string le16(uint16_t value);
std::string le32(uint32_t value);
// id, size, payload and, for an odd size, the pad byte.
std::string riffChunk(const std::string& id, const std::string& payload);
// "RIFF", the size of what follows, "WAVE", then the chunks.
std::string riffWave(const std::string& chunks);
// A 16-byte WAVE format chunk payload; blockAlign 0 means channels * bits / 8.
std::string formatPayload(uint16_t tag, uint16_t channels, uint32_t sampleRate, uint16_t bits,
                          uint16_t blockAlign = 0);
// A whole 16-bit PCM WAV of the given interleaved samples.
std::string pcm16Wav(const std::vector<int16_t>& samples, uint16_t channels, uint32_t sampleRate);
std::string pcm16Bytes(const std::vector<int16_t>& samples);

// frames * channels interleaved samples; channel c is a sine of
// frequencies[c] Hz with the given amplitude (full scale 1).
std::vector<float> sineFrames(uint32_t frames, uint32_t sampleRate, const std::vector<double>& frequencies,
                              double amplitude);
std::vector<int16_t> toPcm16(const std::vector<float>& samples);

// An Ogg Vorbis file of the interleaved samples. headerBytes, when given,
// receives the size of the header pages (the file up to the first audio page);
// comments ("KEY=value") go into the comment header.
std::string encodeOgg(const std::vector<float>& samples, uint32_t channels, uint32_t sampleRate,
                      size_t* headerBytes = nullptr, const std::vector<std::string>& comments = {});
