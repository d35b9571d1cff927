/*
 * Holds early messages with their channel under a mutex and replays them to a sink on request. The
 * atomic flag lets isOpen answer without the lock; the other methods test it again once they hold
 * it. Closing is final, as nothing here reopens the backlog.
 */
#include "base/LogBacklog.h"

#include "base/ILogSink.h"

#include <cstdio>

bool LogBacklog::isOpen() const
{
    return m_open.load(std::memory_order_acquire);
}

void LogBacklog::keep(Channel channel, const char* text, uint32_t length)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return;
    // Subtracting avoids overflow in a sum, and m_bytes never exceeds kMaxBytes. With 32000 bytes
    // held, 768 more fit and 769 do not.
    if (m_entries.size() >= kMaxMessages || length > kMaxBytes - m_bytes)
    {
        ++m_dropped;
        return;
    }
    m_entries.push_back(Entry{channel, std::string(text, length)});
    m_bytes += length;
}

void LogBacklog::handTo(ILogSink& sink) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return;
    for (const Entry& entry : m_entries)
    {
        const uint32_t length = static_cast<uint32_t>(entry.text.size());
        switch (entry.channel)
        {
        case Channel::Log: sink.log(entry.text.c_str(), length); break;
        case Channel::Warning: sink.warning(entry.text.c_str(), length); break;
        case Channel::Error: sink.error(entry.text.c_str(), length); break;
        }
    }
    if (m_dropped > 0)
    {
        char line[96];
        const int length =
            std::snprintf(line, sizeof(line), "Warning: start-up messages not kept: %u\n", m_dropped);
        sink.warning(line, static_cast<uint32_t>(length));
    }
}

void LogBacklog::close()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_open)
        return;
    m_open.store(false, std::memory_order_release);
    // Swapping with an empty vector frees the storage, which clear() would keep.
    std::vector<Entry>().swap(m_entries);
    m_bytes = 0;
    m_dropped = 0;
}
