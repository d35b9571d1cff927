#pragma once

#include <atomic>
#include <cstdint>

// A monotonic tick counter and its fixed frequency.
class PerformanceCounter
{
public:
    virtual ~PerformanceCounter() = default;

    virtual uint64_t now() const = 0;
    // Ticks per second.
    virtual uint64_t frequency() const = 0;
};

// The process's steady clock, in nanoseconds.
class SteadyPerformanceCounter : public PerformanceCounter
{
public:
    uint64_t now() const override;
    uint64_t frequency() const override { return 1000000000; }
};

// A counter that moves only when told to, so that a test decides how much time passes.
class SteppedPerformanceCounter : public PerformanceCounter
{
public:
    explicit SteppedPerformanceCounter(uint64_t ticksPerSecond = 1000000000) : m_frequency(ticksPerSecond) {}

    uint64_t now() const override { return m_now.load(std::memory_order_relaxed); }
    uint64_t frequency() const override { return m_frequency; }

    void step(uint64_t ticks) { m_now.fetch_add(ticks, std::memory_order_relaxed); }
    void stepMilliseconds(double ms) { step(static_cast<uint64_t>(ms * 0.001 * static_cast<double>(m_frequency) + 0.5)); }

private:
    const uint64_t m_frequency;
    std::atomic<uint64_t> m_now{0};
};

// The steady counter every user shares unless it is given another.
PerformanceCounter& steadyPerformanceCounter();
