#pragma once

#include <cstdint>
#include <memory>
#include <string>

class KvtByteWriter;

// A start, alternative start or stop sound. Exactly one buffer holds the sound, and it
// holds `bytes` bytes: Ogg Vorbis data for format 1, 16-bit PCM samples otherwise.
class StaticSoundRuntimeSettings
{
public:
    StaticSoundRuntimeSettings() = default;
    ~StaticSoundRuntimeSettings() = default;
    StaticSoundRuntimeSettings(const StaticSoundRuntimeSettings& other);
    StaticSoundRuntimeSettings& operator=(const StaticSoundRuntimeSettings& other);
    StaticSoundRuntimeSettings(StaticSoundRuntimeSettings&&) = default;
    StaticSoundRuntimeSettings& operator=(StaticSoundRuntimeSettings&&) = default;

    void print() const;

    // ---- Runtime file (.kvt) section ----
    // Reads the section of a file of the given version at `section`, which lies at `offset`
    // in a file of `fileSize` bytes. Bytes consumed, or -1.
    int64_t readKvt(const uint8_t* section, uint64_t offset, uint64_t fileSize, uint32_t version);
    // Appends the section in the current layout.
    void writeKvt(KvtByteWriter& out) const;
    // ---- end of runtime file section ----

    std::string name;  // sound file path; empty when there is no sound
    std::unique_ptr<uint8_t[]> oggData;
    std::unique_ptr<int16_t[]> pcmData;
    int format = 0;  // 1 Ogg Vorbis, otherwise 16-bit PCM
    uint32_t bytes = 0;
    uint32_t numSamples = 0;
    float gain = 1.0f;  // linear
    int fadeMs = 0;     // crossfade between the sound and the engine
    int rpm = 0;        // RPM at which the engine takes over from a start sound
    bool useEqualPowerFade = false;
};
