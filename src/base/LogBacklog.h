#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class ILogSink;

// The messages logged at start-up, before the first sink exists: kept (up to
// kMaxMessages and kMaxBytes, later ones counted only) and handed to each sink
// as it is added, until a message reaches a sink. From then on start-up is over,
// the backlog is dropped and a message with no sink reaches nobody.
class LogBacklog
{
public:
    static constexpr uint32_t kMaxMessages = 128;
    static constexpr uint32_t kMaxBytes = 32 * 1024;

    enum class Channel
    {
        Log,
        Warning,
        Error
    };

    bool isOpen() const;
    void keep(Channel channel, const char* text, uint32_t length);
    // Sends what is kept to the sink, in the order it was logged.
    void handTo(ILogSink& sink) const;
    void close();

private:
    struct Entry
    {
        Channel channel;
        std::string text;
    };

    mutable std::mutex m_mutex;
    std::atomic<bool> m_open{true};
    std::vector<Entry> m_entries;
    uint32_t m_bytes = 0;
    uint32_t m_dropped = 0;
};
