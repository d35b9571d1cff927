#pragma once

#include <cstdint>

// A source that the audio engine pulls samples from block by block, instead
// of holding them in a buffer. Samples come in the format of the buffer that
// carries the stream.
class IStreamedAudioData
{
public:
    virtual ~IStreamedAudioData() = default;

    // Bytes the engine asks for per read.
    virtual uint32_t getBlockSize() = 0;
    // Called once when a reader is made over the stream.
    virtual void start() = 0;
    // Called when that reader is destroyed.
    virtual void stop() = 0;
    // Bytes written to buffer; 0 without *ended means nothing is ready yet.
    virtual uint32_t read(uint32_t bytes, void* buffer, bool* ended) = 0;
    // Before a replay and on a rewind or seek.
    virtual void reset() = 0;
};
