/*
 * Lends out the samples of a decoded sound in place: a read gives everything from the position to
 * the end, and the read after it counts the play and starts again from frame 0.
 */
#include "audio/SoftAudioStaticReader.h"

#include "audio/ReaderSeek.h"

#include <algorithm>

SoftAudioStaticReader::SoftAudioStaticReader(float* samples, uint32_t frames, uint32_t channels, float sampleRate)
    : m_samples(samples), m_frames(frames), m_channels(channels), m_sampleRate(sampleRate)
{
}

bool SoftAudioStaticReader::readBlock(ReaderBlock& out, uint32_t& playsDone, uint32_t playCount)
{
    const int seek = m_pendingSeek.exchange(-1, std::memory_order_acq_rel);
    if (seek >= 0)
    {
        // Never beyond the samples: a seek past the end lands on it.
        m_position = std::min(static_cast<uint32_t>(seek), m_frames);
        m_ended = false;
    }
    if (m_ended)
        return false;
    if (m_position < m_frames)
    {
        // With 1000 frames and position 300 this gives 700 frames at capacity 1000, so the second
        // channel is found at sample 1300, its own frame 300.
        out = {m_samples + m_position, m_frames, m_frames - m_position, m_position};
        m_position = m_frames;
        return true;
    }
    ++playsDone;
    // A sound without frames ends here even when playCount is 0, meaning endless.
    if ((playCount == 0 || playsDone != playCount) && m_frames > 0)
    {
        out = {m_samples, m_frames, m_frames, 0};
        m_position = m_frames;
        return true;
    }
    m_ended = true;
    return false;
}

void SoftAudioStaticReader::seek(float seconds)
{
    m_pendingSeek.store(secondsToFrame(seconds, m_sampleRate), std::memory_order_release);
}
