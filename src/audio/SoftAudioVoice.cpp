/*
 * Fills the mixer's buffers from a reader's blocks, which may be shorter or longer than a request.
 * The current block and the position in it survive between getAudio calls, and a used-up block
 * goes back to the reader before the next is fetched.
 */
#include "audio/SoftAudioVoice.h"

#include "audio/SoftAudioSource.h"

#include <algorithm>
#include <cstring>

SoftAudioVoice::SoftAudioVoice(SoftAudioSource* source, ISoftAudioReader* reader) : m_reader(reader), m_source(source)
{
}

SoftAudioVoice::~SoftAudioVoice()
{
    // The core empties the slot before it deletes the voice, so the handle is rebuilt
    // from the voice's own slot and play index.
    const SoLoud::handle own = (mPlayIndex << 12) | (mVoiceIndex + 1);
    // The play index sits above the low 12 bits, which hold the slot plus one: play index 5 in
    // slot 2 gives 5 * 4096 + 3 = 20483.
    m_source->voiceEnded(own);
    // Must happen in the destructor body, while m_reader still exists to take the block back.
    releaseBlock();
}

void SoftAudioVoice::releaseBlock()
{
    if (m_block.data != nullptr)
        m_reader->releaseBlock(m_block);
    m_block = ReaderBlock();
    m_blockPosition = 0;
}

unsigned int SoftAudioVoice::getAudio(float* aBuffer, unsigned int aSamplesToRead, unsigned int aBufferSize)
{
    const unsigned int channels = mChannels;
    const unsigned int blockChannels = std::min(channels, m_reader->getChannels());
    unsigned int written = 0;
    while (!m_ended && written < aSamplesToRead)
    {
        if (m_blockPosition >= m_block.frames)
        {
            releaseBlock();
            // mLoopCount goes in by reference, so the reader advances it when a play finishes.
            if (!m_reader->readBlock(m_block, mLoopCount, mPlayLimit))
            {
                m_block = ReaderBlock();
                m_ended = true;
                break;
            }
            // Nothing ready yet: the rest becomes silence, and as position and frames are both 0,
            // the next call reads again.
            if (m_block.frames == 0)
                break;
        }
        const unsigned int count =
            std::min({m_block.frames - m_blockPosition, aSamplesToRead - written, m_block.capacity - m_blockPosition});
        for (unsigned int c = 0; c < blockChannels; ++c)
            std::memcpy(aBuffer + static_cast<size_t>(c) * aBufferSize + written,
                        m_block.data + static_cast<size_t>(c) * m_block.capacity + m_blockPosition,
                        count * sizeof(float));
        m_blockPosition += count;
        written += count;
        if (count == 0)
            break;
    }
    for (unsigned int c = 0; c < channels; ++c)
    {
        // Channels the reader lacks are silent from the start, the others from where copying
        // stopped.
        const unsigned int from = c < blockChannels ? written : 0;
        std::memset(aBuffer + static_cast<size_t>(c) * aBufferSize + from, 0,
                    (aSamplesToRead - from) * sizeof(float));
    }
    return aSamplesToRead;
}

SoLoud::result SoftAudioVoice::seek(double, float*, unsigned int)
{
    // Replaces the base version, which would reach a position by pulling and discarding audio.
    return SoLoud::NOT_IMPLEMENTED;
}

SoLoud::result SoftAudioVoice::rewind()
{
    // The held block belongs to the old position and would otherwise be played out before the
    // reader starts again.
    releaseBlock();
    m_reader->rewind();
    mStreamTime = 0.0;
    m_ended = false;
    return SoLoud::SO_NO_ERROR;
}

float SoftAudioVoice::getInfo(unsigned int aInfoKey)
{
    const double length = m_reader->getLengthFrames();
    // With length 1000, 2 plays done, a block starting at frame 300 and 50 frames used, 2350 are
    // played; a limit of 3 leaves 650.
    const double played =
        length * mLoopCount + static_cast<double>(m_blockPosition) + static_cast<double>(m_block.startFrame);
    const double total = length * mPlayLimit;
    const bool counted = mPlayLimit != 0 && total >= played;
    switch (aInfoKey)
    {
    case 0:
        return static_cast<float>(played);
    case 1:
        return counted ? static_cast<float>(mDelaySamples + (total - played)) : 0.0f;
    case 2:
        return counted ? static_cast<float>(total - played) : 0.0f;
    case 3:
        return static_cast<float>(mDelaySamples);
    default:
        return 0.0f;
    }
}
