#pragma once

#include <cstdint>

// A block of planar samples a reader hands to a voice: channel c starts at
// data + c * capacity.
struct ReaderBlock
{
    float* data = nullptr;
    uint32_t capacity = 0;    // frames per channel plane
    uint32_t frames = 0;      // valid frames
    uint32_t startFrame = 0;  // position of the first frame since the last rewind
};

// Where one voice of a software source takes its samples from. readBlock, releaseBlock
// and the destructor run on the output thread (or on the GUI thread with the audio
// mutex held); rewind and seek only leave a request that the next readBlock carries out.
class ISoftAudioReader
{
public:
    virtual ~ISoftAudioReader() = default;

    virtual uint32_t getChannels() const = 0;
    // 0 for streams.
    virtual uint32_t getLengthFrames() const = 0;
    // The next block. At the end of the sound playsDone rises by one, and the sound
    // starts again unless playCount (0: endless) is reached: then false.
    virtual bool readBlock(ReaderBlock& out, uint32_t& playsDone, uint32_t playCount) = 0;
    // The voice is done with a block that had data.
    virtual void releaseBlock(ReaderBlock& block) = 0;
    virtual void rewind() = 0;
    virtual void seek(float seconds) = 0;
};
