#pragma once

#include <cstddef>

// A thread of our own, started with a chosen stack size. The handle is opaque to
// callers; it is valid from a successful start until the join.
struct PlatformThread
{
    unsigned long handle = 0;
    bool running = false;
};

// The system keeps at most this many bytes of a thread's name; longer names are cut.
constexpr size_t kPlatformThreadNameBytes = 15;

// Starts entry(argument) on a new thread with a stack of stackBytes. A name that
// is not empty is given to the thread (for debuggers and system tools) before
// entry runs. False, with nothing started, when the system refuses.
bool platformStartThread(PlatformThread& thread, size_t stackBytes, const char* name, void (*entry)(void*),
                         void* argument);

// Waits, without a time limit, until the thread has ended; the thread is then
// no longer running. Does nothing for a thread that is not running.
void platformJoinThread(PlatformThread& thread);
