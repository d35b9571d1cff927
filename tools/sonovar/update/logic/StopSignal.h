#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

// A request to stop, set by one thread and seen by another: read as a plain
// flag (an HTTPS transfer's abort flag) or waited for with a time limit.
class StopSignal
{
public:
    void request();
    bool isRequested() const { return m_requested.load(); }
    // True as soon as a stop is requested, false once the time is up without one.
    bool waitFor(std::chrono::milliseconds time);
    std::atomic<bool>* flag() { return &m_requested; }

private:
    std::atomic<bool> m_requested{false};
    std::mutex m_lock;
    std::condition_variable m_changed;
};
