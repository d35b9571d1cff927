/*
 * Reads the steady clock, which never runs backwards, in nanoseconds; one shared counter is
 * created on first use.
 */
#include "platform/PerformanceCounter.h"

#include <chrono>

uint64_t SteadyPerformanceCounter::now() const
{
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

PerformanceCounter& steadyPerformanceCounter()
{
    static SteadyPerformanceCounter counter;
    return counter;
}
