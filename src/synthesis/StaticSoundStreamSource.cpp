/*
 * Feeds a player's samples to the audio device. Each read carries out the pending requests before
 * it pulls samples, and a short read raises the end flag that isEnded reports.
 */
#include "synthesis/StaticSoundStreamSource.h"

#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StreamDescription.h"

uint32_t StaticSoundStreamSource::read(uint32_t bytes, void* buffer, bool* ended)
{
    uint32_t ticket = 0;
    if (m_clearEnded.take(ticket))
    {
        m_ended.store(false, std::memory_order_relaxed);
        // Marked done only after the flag is false: isEnded treats a pending request as not ended,
        // so it cannot see the old end.
        m_clearEnded.done(ticket);
    }
    if (m_rewind.take(ticket))
    {
        if (m_player != nullptr)
            m_player->rewind();
        m_rewind.done(ticket);
    }
    if (m_player == nullptr)
    {
        m_ended.store(true, std::memory_order_release);
        *ended = true;
        return 0;
    }
    const uint32_t n = bytes / sizeof(float);
    const uint32_t got = m_player->read(n, static_cast<float*>(buffer));
    if (got < n)
    {
        m_ended.store(true, std::memory_order_release);
        *ended = true;
    }
    return got * static_cast<uint32_t>(sizeof(float));
}

void StaticSoundStreamSource::describe(AudioFileInfo& info)
{
    describeStream(info, this, kStreamName);
}

bool StaticSoundStreamSource::isEnded() const
{
    return !m_clearEnded.isPending() && m_ended.load(std::memory_order_acquire);
}
