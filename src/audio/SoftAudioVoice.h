#pragma once

#include "audio/ISoftAudioReader.h"
#include "audio/core/AudioSource.h"

#include <memory>

class SoftAudioSource;

// One playing of a software source: copies its reader's blocks into the mixer core's
// source blocks. The core's play limit is the play count, and its loop count the plays
// done, which the reader counts.
class SoftAudioVoice : public SoLoud::AudioSourceInstance
{
public:
    SoftAudioVoice(SoftAudioSource* source, ISoftAudioReader* reader);
    // Frees the source's voice handle (when it is still this voice's) and takes the
    // source off the playing list.
    ~SoftAudioVoice() override;
    SoftAudioVoice(const SoftAudioVoice&) = delete;
    SoftAudioVoice& operator=(const SoftAudioVoice&) = delete;

    // Always the frames asked for; what the reader does not fill is silence.
    unsigned int getAudio(float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize) override;
    bool hasEnded() override { return m_ended; }
    SoLoud::result seek(double aSeconds, float* aScratch, unsigned int aScratchSize) override;
    SoLoud::result rewind() override;
    // 0 frames played; 1 frames still to play with the pending delay; 2 the same without
    // it; 3 the pending delay. 1 and 2 are 0 for endless play.
    float getInfo(unsigned int aInfoKey) override;

    ISoftAudioReader& getReader() { return *m_reader; }

private:
    void releaseBlock();

    std::unique_ptr<ISoftAudioReader> m_reader;
    SoftAudioSource* m_source;
    ReaderBlock m_block;
    uint32_t m_blockPosition = 0;
    bool m_ended = false;
};
