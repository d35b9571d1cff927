/*
 * Replaces the global allocation operators with versions over malloc and posix_memalign that bump
 * a per-thread tally while that thread's flag is set. Every form of new ends in one of two
 * counting helpers, and every form of delete ends in free, which leaves the tally alone. A counter
 * notes the tally when made, raises the flag, and reports the difference. Counters on one thread
 * may nest if they are destroyed in reverse order.
 */
#include "support/AllocationCounter.h"

#include <cstdlib>
#include <new>

namespace
{
// Plain thread-locals with constant initialisation: reading them from operator new
// needs no allocation of its own.
thread_local bool t_counting = false;
// Never reset, since enclosing counters hold earlier values of it as their start.
thread_local uint64_t t_allocations = 0;

void* allocate(std::size_t size)
{
    // Counted before the attempt, so a request that fails counts too.
    if (t_counting)
        ++t_allocations;
    // malloc(0) may return null, which callers would take for exhausted memory.
    return std::malloc(size == 0 ? 1 : size);
}

void* allocateAligned(std::size_t size, std::align_val_t alignment)
{
    if (t_counting)
        ++t_allocations;
    std::size_t align = static_cast<std::size_t>(alignment);
    // posix_memalign rejects alignments below the size of a pointer: with 8-byte pointers, a
    // request for 4 becomes 8.
    if (align < sizeof(void*))
        align = sizeof(void*);
    void* memory = nullptr;
    if (posix_memalign(&memory, align, size == 0 ? 1 : size) != 0)
        return nullptr;
    return memory;
}

void* allocateOrThrow(std::size_t size)
{
    void* memory = allocate(size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment)
{
    void* memory = allocateAligned(size, alignment);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}
}

AllocationCounter::AllocationCounter() : m_start(t_allocations), m_wasCounting(t_counting)
{
    t_counting = true;
}

AllocationCounter::~AllocationCounter()
{
    // Restoring rather than clearing keeps an outer counter running after an inner one ends.
    t_counting = m_wasCounting;
}

uint64_t AllocationCounter::count() const
{
    // With nesting, 2 allocations, then an inner counter and 3 more give 3 inside and 5 outside.
    return t_allocations - m_start;
}

void* operator new(std::size_t size)
{
    return allocateOrThrow(size);
}

void* operator new[](std::size_t size)
{
    return allocateOrThrow(size);
}

// Must not use the throwing helper: an exception leaving a noexcept function terminates the
// program.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new(std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return allocateAlignedOrThrow(size, alignment);
}

void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocateAligned(size, alignment);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

// Memory from posix_memalign is released by plain free, so the alignment is not needed.
void operator delete(void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept
{
    std::free(memory);
}
