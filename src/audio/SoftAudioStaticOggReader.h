#pragma once

#include "audio/ISoftAudioReader.h"

#include <atomic>
#include <cstdint>
#include <memory>

class OggVorbisDecoder;
class SoftAudioBuffer;

// Decodes an encoded Ogg Vorbis buffer for one voice, 4096 frames at a time, with a
// decoder taken from the buffer's pool and given back when the reader goes.
class SoftAudioStaticOggReader : public ISoftAudioReader
{
public:
    static constexpr uint32_t kBlockFrames = 4096;
    // Frames decoded per block handed out. The voice takes 512 frames at a time: a
    // smaller piece is still in the cache when the voice copies it, which tells with
    // many voices.
    static constexpr uint32_t kDecodeFrames = 1024;

    // decoder: taken from the buffer's pool, at the start of the sound.
    SoftAudioStaticOggReader(SoftAudioBuffer* buffer, OggVorbisDecoder* decoder, uint32_t channels,
                             uint32_t lengthFrames);
    ~SoftAudioStaticOggReader() override;
    SoftAudioStaticOggReader(const SoftAudioStaticOggReader&) = delete;
    SoftAudioStaticOggReader& operator=(const SoftAudioStaticOggReader&) = delete;

    uint32_t getChannels() const override { return m_channels; }
    uint32_t getLengthFrames() const override { return m_lengthFrames; }
    bool readBlock(ReaderBlock& out, uint32_t& playsDone, uint32_t playCount) override;
    void releaseBlock(ReaderBlock&) override {}
    void rewind() override { m_pendingSeek.store(0, std::memory_order_release); }
    void seek(float seconds) override;

private:
    // Frames decoded into the block from where the decoder stands.
    uint32_t decode();

    SoftAudioBuffer* m_buffer;
    OggVorbisDecoder* m_decoder;
    uint32_t m_channels;
    std::unique_ptr<float[]> m_block;  // channels * kBlockFrames, planar
    float* m_planes[2] = {nullptr, nullptr};
    uint32_t m_lengthFrames;
    uint32_t m_position = 0;
    bool m_ended = false;
    // A seek the decoder could not make leaves it at the end of the sound.
    bool m_atEnd = false;
    uint32_t m_memoryBytes;
    std::atomic<int> m_pendingSeek{-1};
};
