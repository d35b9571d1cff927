#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <vector>

// Times one rendered block per call and reports the blocks as fractions of the real time
// they stand for: mean, worst (wall clock and thread CPU time) and the 99.9th percentile,
// which a preemption here and there leaves alone.
class BlockTimer
{
public:
    explicit BlockTimer(double blockSeconds) : m_blockSeconds(blockSeconds) { m_times.reserve(1u << 21); }

    template <typename Render>
    void time(Render&& render)
    {
        const double cpuBegin = threadSeconds();
        const auto begin = std::chrono::steady_clock::now();
        render();
        const auto end = std::chrono::steady_clock::now();
        m_worstCpu = std::max(m_worstCpu, threadSeconds() - cpuBegin);
        benchmark::ClobberMemory();

        const double seconds = std::chrono::duration<double>(end - begin).count();
        m_total += seconds;
        m_worst = std::max(m_worst, seconds);
        if (m_times.size() < m_times.capacity())
            m_times.push_back(seconds);
        ++m_blocks;
    }

    void report(benchmark::State& state)
    {
        if (m_blocks == 0)
            return;
        state.counters["meanBlockOfRealTime"] = m_total / static_cast<double>(m_blocks) / m_blockSeconds;
        state.counters["worstBlockOfRealTime"] = m_worst / m_blockSeconds;
        state.counters["worstBlockCpuOfRealTime"] = m_worstCpu / m_blockSeconds;
        const size_t rank = m_times.size() * 999 / 1000;
        std::nth_element(m_times.begin(), m_times.begin() + static_cast<std::ptrdiff_t>(rank), m_times.end());
        state.counters["p999BlockOfRealTime"] = m_times[rank] / m_blockSeconds;
        state.counters["meanBlockMicroseconds"] = m_total / static_cast<double>(m_blocks) * 1e6;
    }

private:
    // CPU time of this thread: unlike the wall clock it leaves out the time the thread was
    // preempted, which on a loaded machine dominates the worst wall-clock block.
    static double threadSeconds()
    {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
    }

    double m_blockSeconds;
    double m_total = 0.0;
    double m_worst = 0.0;
    double m_worstCpu = 0.0;
    std::vector<double> m_times;
    int64_t m_blocks = 0;
};
