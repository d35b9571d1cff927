/*
 * Builds an auto-reset event on a non-blocking eventfd counter: signal() adds one, and tryWait()
 * reads the counter, which returns it to zero. wait() alternates between that read and poll until
 * it takes a signal, the deadline passes or poll fails.
 */
#include "platform/PlatformEvent.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

PlatformEvent::PlatformEvent()
{
    m_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

PlatformEvent::~PlatformEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void PlatformEvent::signal()
{
    uint64_t one = 1;
    // The counter cannot overflow in practice; EAGAIN would mean it is already set.
    while (write(m_fd, &one, sizeof(one)) < 0 && errno == EINTR)
    {
    }
}

bool PlatformEvent::tryWait()
{
    uint64_t count = 0;
    for (;;)
    {
        // After three signals this read takes the count of 3 at once, and the next read fails with
        // EAGAIN.
        if (read(m_fd, &count, sizeof(count)) == sizeof(count))
            return true;
        if (errno != EINTR)
            return false;
    }
}

bool PlatformEvent::isSignalled() const
{
    pollfd fd = {m_fd, POLLIN, 0};
    return poll(&fd, 1, 0) == 1 && (fd.revents & POLLIN) != 0;
}

bool PlatformEvent::wait(int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;)
    {
        if (tryWait())
            return true;
        int remaining = -1;
        if (timeoutMs >= 0)
        {
            // Rounded up, so that 0.4 ms left sleeps for 1 ms instead of counting as expired.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            remaining = static_cast<int>(left);
        }
        // Readiness is not ownership: another waiter may take the signal first, so the loop
        // returns to tryWait().
        pollfd fd = {m_fd, POLLIN, 0};
        if (poll(&fd, 1, remaining) < 0 && errno != EINTR)
            return false;
    }
}

void PlatformEvent::clearPollSource(IEventPollSource* source)
{
    m_pollSource.compare_exchange_strong(source, nullptr);
}
