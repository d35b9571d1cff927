#pragma once

#include <atomic>
#include <cstdint>

// A device statistic and the highest value it has reached. The output thread changes
// some of them (voices that end free their readers' memory and leave the playing
// list) while the GUI thread changes and reads them, so both are atomic; nothing here
// allocates or blocks.
class AudioStatistic
{
public:
    void add(uint32_t amount)
    {
        const uint32_t value = m_value.fetch_add(amount, std::memory_order_acq_rel) + amount;
        uint32_t highest = m_maximum.load(std::memory_order_relaxed);
        while (value > highest && !m_maximum.compare_exchange_weak(highest, value, std::memory_order_relaxed))
        {
        }
    }

    // Never below 0.
    void subtract(uint32_t amount)
    {
        uint32_t value = m_value.load(std::memory_order_relaxed);
        while (!m_value.compare_exchange_weak(value, value > amount ? value - amount : 0, std::memory_order_acq_rel,
                                              std::memory_order_relaxed))
        {
        }
    }

    uint32_t value() const { return m_value.load(std::memory_order_acquire); }
    uint32_t maximum() const { return m_maximum.load(std::memory_order_relaxed); }

private:
    std::atomic<uint32_t> m_value{0};
    std::atomic<uint32_t> m_maximum{0};
};
