/*
 * Starts a pthread with a chosen stack size and name and joins it later. The start data travels in
 * a heap block: the starter frees it when no thread was created, otherwise runThread does, so
 * exactly one side deletes it.
 */
#include "platform/PlatformThread.h"

#include <pthread.h>

#include <cstring>
#include <new>
#include <string>
#include <type_traits>

namespace
{
static_assert(std::is_same<pthread_t, unsigned long>::value, "the handle is a pthread_t");

struct ThreadStart
{
    std::string name;
    void (*entry)(void*);
    void* argument;
};

void* runThread(void* parameter)
{
    ThreadStart* start = static_cast<ThreadStart*>(parameter);
    if (!start->name.empty())
        pthread_setname_np(pthread_self(), start->name.c_str());
    // Copied out first so that the block is gone before entry, which may run for the whole life of
    // the program.
    void (*entry)(void*) = start->entry;
    void* argument = start->argument;
    delete start;
    entry(argument);
    return nullptr;
}
}

bool platformStartThread(PlatformThread& thread, size_t stackBytes, const char* name, void (*entry)(void*),
                         void* argument)
{
    if (thread.running || entry == nullptr)
        return false;
    ThreadStart* start = new (std::nothrow) ThreadStart{std::string(), entry, argument};
    if (start == nullptr)
        return false;
    // pthread_setname_np refuses a name that is too long instead of cutting it, so the cut is made
    // here.
    if (name != nullptr)
        start->name = std::string(name).substr(0, kPlatformThreadNameBytes);

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
    {
        delete start;
        return false;
    }
    pthread_t handle = 0;
    // A stack size below the system's minimum fails here, before a thread exists.
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0 &&
                         pthread_create(&handle, &attributes, runThread, start) == 0;
    pthread_attr_destroy(&attributes);
    if (!started)
    {
        delete start;
        return false;
    }
    thread.handle = handle;
    thread.running = true;
    return true;
}

void platformJoinThread(PlatformThread& thread)
{
    if (!thread.running)
        return;
    pthread_join(thread.handle, nullptr);
    thread.running = false;
    thread.handle = 0;
}
