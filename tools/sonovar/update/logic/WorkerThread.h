#pragma once

#include "platform/PlatformThread.h"
#include "sonovar/update/logic/StopSignal.h"

#include <string>

// A short-lived worker: its routine, the routine's argument, the request to
// stop that the routine watches, the name it shows in debuggers, and the
// thread. Made by its owner, started once, and always joined before it goes.
struct WorkerThread
{
    using Routine = void (*)(void* argument, StopSignal& stopRequested);

    WorkerThread(Routine routine, void* argument, const std::string& name)
        : routine(routine), argument(argument), name(name)
    {
    }
    // Joins a thread that is still running.
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    Routine routine;
    void* argument;
    StopSignal stopRequested;
    std::string name;
    PlatformThread thread;
};

// Stack of a worker thread.
constexpr size_t kWorkerStackBytes = 0x80000;

// Starts the routine on its own thread with the worker stack, named after the
// record when it has a name. False when the thread cannot be made.
bool startThread(WorkerThread& worker);
// Asks the routine to stop and waits, without a time limit, until it has.
void joinThread(WorkerThread& worker);
