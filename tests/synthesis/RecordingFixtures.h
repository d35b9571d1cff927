#pragma once

#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <string>
#include <vector>

// Recordings written into a test's folder; each returns the file's path.

inline std::string writeWav(const TempDir& dir, const std::string& name, const std::vector<int16_t>& samples,
                            uint16_t channels = 1, uint32_t sampleRate = 44100)
{
    const std::string path = dir.file(name);
    writeFileBytes(path, pcm16Wav(samples, channels, sampleRate));
    return path;
}

// A mono 44100 Hz WAV of frames samples counting up from 0 (wrapping at 16 bits).
inline std::string writeRampWav(const TempDir& dir, const std::string& name, uint32_t frames)
{
    std::vector<int16_t> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = static_cast<int16_t>(static_cast<uint16_t>(i));
    return writeWav(dir, name, samples);
}

// An Ogg Vorbis file of a 440 Hz sine at half scale, mono 44100 Hz unless told.
inline std::string writeSineOgg(const TempDir& dir, const std::string& name, uint32_t frames,
                                uint32_t channels = 1, uint32_t sampleRate = 44100)
{
    const std::string path = dir.file(name);
    std::vector<double> frequencies(channels, 440.0);
    writeFileBytes(path, encodeOgg(sineFrames(frames, sampleRate, frequencies, 0.5), channels, sampleRate));
    return path;
}

// Replaces every "%p" in text with path.
inline std::string withPath(std::string text, const std::string& path)
{
    for (size_t at = text.find("%p"); at != std::string::npos; at = text.find("%p", at + path.size()))
        text.replace(at, 2, path);
    return text;
}
