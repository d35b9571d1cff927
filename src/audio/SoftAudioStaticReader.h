#pragma once

#include "audio/ISoftAudioReader.h"

#include <atomic>
#include <cstdint>

// Hands a decoded sound to its voice as one block: the whole rest of the sound from
// where it stands, without copying.
class SoftAudioStaticReader : public ISoftAudioReader
{
public:
    SoftAudioStaticReader(float* samples, uint32_t frames, uint32_t channels, float sampleRate);

    uint32_t getChannels() const override { return m_channels; }
    uint32_t getLengthFrames() const override { return m_frames; }
    bool readBlock(ReaderBlock& out, uint32_t& playsDone, uint32_t playCount) override;
    void releaseBlock(ReaderBlock&) override {}
    void rewind() override { m_pendingSeek.store(0, std::memory_order_release); }
    // A position at or past the end ends the current play.
    void seek(float seconds) override;

private:
    float* m_samples;
    uint32_t m_frames;
    uint32_t m_channels;
    bool m_ended = false;
    uint32_t m_position = 0;
    float m_sampleRate;
    std::atomic<int> m_pendingSeek{-1};  // frame, -1 for none; set by the GUI thread
};
