#pragma once

#include <atomic>
#include <cstdint>

// A change that the GUI thread asks of a stream and that the thread reading the stream
// carries out at the start of its next read, so that the two never work on the same
// state at once. Requests are numbered; one is pending until the reader has caught up
// with the last number, and the GUI can ask whether it still is, to read the state as
// it will be after the change.
class StreamRequest
{
public:
    // GUI thread.
    void request() { m_requested.fetch_add(1, std::memory_order_acq_rel); }
    bool isPending() const
    {
        return m_requested.load(std::memory_order_acquire) != m_served.load(std::memory_order_acquire);
    }

    // Reader: true when a request waits; carry it out, then call done with the ticket.
    bool take(uint32_t& ticket) const
    {
        ticket = m_requested.load(std::memory_order_acquire);
        return ticket != m_served.load(std::memory_order_relaxed);
    }
    void done(uint32_t ticket) { m_served.store(ticket, std::memory_order_release); }

private:
    std::atomic<uint32_t> m_requested{0};
    std::atomic<uint32_t> m_served{0};
};
