#pragma once

#include <cstdint>

// Counts the global operator new calls (every form) that the current thread makes while
// a counter is alive, so a test can prove that a render path allocates nothing. The
// replacement operators live in AllocationCounter.cpp, the one place of this test
// executable that replaces them; other threads are never counted. Keep assertions out
// of the counted scope: the test framework allocates.
class AllocationCounter
{
public:
    AllocationCounter();
    ~AllocationCounter();
    AllocationCounter(const AllocationCounter&) = delete;
    AllocationCounter& operator=(const AllocationCounter&) = delete;

    // Allocations this thread made since the counter was made.
    uint64_t count() const;

private:
    uint64_t m_start = 0;
    bool m_wasCounting = false;
};
