#pragma once

#include <cstdint>
#include <string>
#include <utility>

class IStreamedAudioData;

// The description of a sound: filled by the loaders, given to the device to
// make a buffer from.
//
// The record owns its data and formatBlock arrays (new[]) and frees them when
// it is destroyed or released. A holder takes the arrays over by copying the
// pointers and then setting them to null. Copying is not allowed, because two
// records would free the same arrays; moving hands the arrays on and leaves
// the source empty.
struct AudioFileInfo
{
    uint32_t format = 0;        // AudioFormat
    // true: the frames of all channels follow one another; false: planar, one
    // channel after the other. 8- and 16-bit data count as interleaved anyway.
    bool interleaved = false;
    uint32_t sampleRate = 0;
    uint32_t channels = 0;
    uint32_t frames = 0;
    uint8_t* formatBlock = nullptr;  // XMA2 only: the 52-byte WAV format chunk
    uint32_t formatBlockSize = 0;
    std::string name;                // the path the sound was loaded from
    uint8_t* data = nullptr;         // samples, or the encoded file
    uint32_t dataBytes = 0;
    float gain = 1.0f;               // kept for the holder; the audio engine does not read it
    IStreamedAudioData* stream = nullptr;  // not owned

    AudioFileInfo() = default;
    ~AudioFileInfo() { release(); }

    AudioFileInfo(const AudioFileInfo&) = delete;
    AudioFileInfo& operator=(const AudioFileInfo&) = delete;

    AudioFileInfo(AudioFileInfo&& other) noexcept { moveFrom(other); }
    AudioFileInfo& operator=(AudioFileInfo&& other) noexcept
    {
        if (this != &other)
        {
            release();
            moveFrom(other);
        }
        return *this;
    }

    // Frees data and formatBlock and clears their pointers and sizes; the
    // other fields stay as they are.
    void release()
    {
        delete[] data;
        data = nullptr;
        dataBytes = 0;
        delete[] formatBlock;
        formatBlock = nullptr;
        formatBlockSize = 0;
    }

private:
    void moveFrom(AudioFileInfo& other)
    {
        format = other.format;
        interleaved = other.interleaved;
        sampleRate = other.sampleRate;
        channels = other.channels;
        frames = other.frames;
        formatBlock = other.formatBlock;
        formatBlockSize = other.formatBlockSize;
        name = std::move(other.name);
        data = other.data;
        dataBytes = other.dataBytes;
        gain = other.gain;
        stream = other.stream;
        other.formatBlock = nullptr;
        other.formatBlockSize = 0;
        other.data = nullptr;
        other.dataBytes = 0;
    }
};
