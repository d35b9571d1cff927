#include "sonovar/update/logic/StopSignal.h"

void StopSignal::request()
{
    // Set under the lock, so a waiter cannot test the flag and then miss the wake-up.
    std::lock_guard<std::mutex> guard(m_lock);
    m_requested = true;
    m_changed.notify_all();
}

bool StopSignal::waitFor(std::chrono::milliseconds time)
{
    const auto deadline = std::chrono::steady_clock::now() + time;
    std::unique_lock<std::mutex> guard(m_lock);
    return m_changed.wait_until(guard, deadline, [this] { return m_requested.load(); });
}
