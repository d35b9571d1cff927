#pragma once

#include <atomic>
#include <cstdint>

struct pollfd;

// Something besides signal() that can make a wait on an event return: a device whose
// own descriptors become ready. Used by the thread that waits on the event.
class IEventPollSource
{
public:
    virtual ~IEventPollSource() = default;

    // Fills at most maxCount descriptors to poll with the event and sets *timeoutUs to the
    // longest the poll may sleep before asking again (left alone: no limit); sets
    // *readyNow instead when the wait should end at once.
    virtual int preparePoll(pollfd* fds, int maxCount, bool* readyNow, int64_t* timeoutUs) = 0;
    // Whether the polled descriptors end the wait.
    virtual bool pollReady(pollfd* fds, int count) = 0;
};

// An auto-reset event on an eventfd: signal() makes the next wait or tryWait() return
// true once, however often it was signalled before.
class PlatformEvent
{
public:
    PlatformEvent();
    ~PlatformEvent();
    PlatformEvent(const PlatformEvent&) = delete;
    PlatformEvent& operator=(const PlatformEvent&) = delete;

    // False when the descriptor could not be created.
    bool isValid() const { return m_fd >= 0; }
    int fd() const { return m_fd; }

    void signal();
    // Takes a pending signal without waiting.
    bool tryWait();
    // Whether a signal is pending, without taking it.
    bool isSignalled() const;
    // Waits on the event alone, for at most timeoutMs (negative: for ever).
    bool wait(int timeoutMs);

    void setPollSource(IEventPollSource* source) { m_pollSource.store(source); }
    IEventPollSource* pollSource() const { return m_pollSource.load(); }
    // Detaches the source only if it is still the one attached.
    void clearPollSource(IEventPollSource* source);

private:
    int m_fd = -1;
    std::atomic<IEventPollSource*> m_pollSource{nullptr};
};
