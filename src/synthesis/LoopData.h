#pragma once

#include <cstdint>
#include <memory>
#include <string>

// One steady loop: a recording of the engine held at `rpmRoot`, played between
// `rpmMin` and `rpmMax`. Exactly one buffer holds the sound, and it holds `bytes` bytes;
// a loop of a project whose recording did not load has its name and values and no
// sound, and plays silent.
struct LoopData
{
    LoopData() = default;
    ~LoopData() = default;
    LoopData(const LoopData& other);
    LoopData& operator=(const LoopData& other);
    LoopData(LoopData&&) = default;
    LoopData& operator=(LoopData&&) = default;

    // Samples and the buffer of its format.
    bool hasSound() const;

    std::string name;  // file path
    float rpmMin = 0.0f;
    float rpmMax = 0.0f;
    float rpmRoot = 0.0f;
    float gain = 1.0f;        // linear
    float curveAlpha = 0.0f;  // shape of the crossfade to the next loop
    std::unique_ptr<uint8_t[]> oggData;
    std::unique_ptr<int16_t[]> pcmData;
    int format = 0;  // 1 Ogg Vorbis, 0 16-bit PCM
    uint32_t bytes = 0;
    uint32_t numSamples = 0;
};
