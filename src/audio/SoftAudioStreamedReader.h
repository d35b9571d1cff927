#pragma once

#include "audio/ISoftAudioReader.h"

#include <atomic>
#include <cstdint>
#include <memory>

class IStreamedAudioData;
class SoftAudioBuffer;

// Pulls a stream for one voice into four fixed block buffers, one stream read per
// block. The stream is started when the reader is made and stopped when it goes;
// reads and resets run on the output thread.
class SoftAudioStreamedReader : public ISoftAudioReader
{
public:
    static constexpr uint32_t kBlockCount = 4;

    SoftAudioStreamedReader(SoftAudioBuffer* buffer, IStreamedAudioData* stream, uint32_t bytesPerFrame,
                            uint32_t channels);
    ~SoftAudioStreamedReader() override;
    SoftAudioStreamedReader(const SoftAudioStreamedReader&) = delete;
    SoftAudioStreamedReader& operator=(const SoftAudioStreamedReader&) = delete;

    uint32_t getChannels() const override { return m_channels; }
    uint32_t getLengthFrames() const override { return 0; }
    // A read that brings nothing without the stream ending gives an empty block: the
    // voice plays silence and asks again.
    bool readBlock(ReaderBlock& out, uint32_t& playsDone, uint32_t playCount) override;
    void releaseBlock(ReaderBlock& block) override;
    // Both start the stream again from its beginning (a stream has no positions).
    void rewind() override { m_pendingReset.store(0, std::memory_order_release); }
    void seek(float) override { m_pendingReset.store(0, std::memory_order_release); }

private:
    float* takeFreeBlock();
    void putFreeBlock(float* block);
    // One stream read into block; the bytes read.
    uint32_t readInto(float* block, bool& streamEnded);
    void deliver(ReaderBlock& out, float* block, uint32_t bytes);

    SoftAudioBuffer* m_buffer;
    IStreamedAudioData* m_stream;
    uint32_t m_framesDelivered = 0;
    std::unique_ptr<uint8_t[]> m_scratch;  // blockSize bytes, for formats that need converting
    std::unique_ptr<float[]> m_blocks;     // kBlockCount blocks of channels * blockFrames floats
    // The free blocks, a ring in the order they came back.
    float* m_free[kBlockCount] = {};
    uint32_t m_freeFirst = 0;
    uint32_t m_freeCount = 0;
    uint32_t m_blockSize;
    uint32_t m_blockFrames;
    uint32_t m_memoryBytes;
    uint32_t m_bytesPerFrame;
    uint32_t m_channels;
    bool m_direct;  // the stream writes planar floats straight into the blocks
    std::atomic<int> m_pendingReset{-1};
    bool m_ended = false;
};
