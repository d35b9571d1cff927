/*
 * Serves opens and existence checks by asking the registered loaders in turn until one succeeds.
 * Each thread's opens are also noted in a ring of its own, and reported errors go to the
 * registered listeners. Loaders, listeners and histories have separate mutexes. Loaders and
 * listeners are called with their mutex held, so they must not call back into a method that takes
 * the same one.
 */
#include "base/io/FileSystem.h"

#include "base/PathUtil.h"
#include "base/io/File.h"
#include "base/io/IFileLoader.h"

#include <algorithm>

FileSystem& FileSystem::instance()
{
    static FileSystem fileSystem;
    return fileSystem;
}

FileSystem::~FileSystem()
{
    // Loaders are owned and deleted here; listeners still belong to whoever added them.
    for (IFileLoader* loader : loaders)
        delete loader;
    loaders.clear();
}

void FileSystem::addFileLoader(IFileLoader* loader)
{
    if (loader == nullptr)
        return;
    std::lock_guard<std::mutex> guard(loaderLock);
    // The stable sort keeps loaders of equal priority in the order they were added. Priorities 5,
    // -1 and 0 end up as 0, 5, -1, since -1 compares as 4294967295.
    loaders.push_back(loader);
    // Compared as unsigned, so that a loader of priority -1 comes after every other one.
    std::stable_sort(loaders.begin(), loaders.end(), [](const IFileLoader* a, const IFileLoader* b) {
        return static_cast<uint32_t>(a->getPriority()) < static_cast<uint32_t>(b->getPriority());
    });
}

File* FileSystem::openFile(const char* path, int mode)
{
    if (path == nullptr)
        return nullptr;
    // Recorded before a loader is asked, so failed opens appear in the history too.
    recordOpen(path, mode);

    std::lock_guard<std::mutex> guard(loaderLock);
    bool absolute = isAbsolutePath(path);
    for (IFileLoader* loader : loaders)
    {
        File* file = loader->open(path, mode, absolute, false);
        if (file != nullptr)
            return file;
    }
    return nullptr;
}

bool FileSystem::fileExists(const char* path)
{
    if (path == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(loaderLock);
    bool absolute = isAbsolutePath(path);
    for (IFileLoader* loader : loaders)
    {
        if (loader->exists(path, absolute))
            return true;
    }
    return false;
}

void FileSystem::reportError(const char* path, int code)
{
    std::lock_guard<std::mutex> guard(listenerLock);
    for (IFileErrorListener* listener : listeners)
        listener->onFileError(path, code);
}

void FileSystem::recordOpen(const char* path, int mode)
{
    std::lock_guard<std::mutex> mapGuard(historyLock);
    std::unique_ptr<ThreadFileHistory>& record = histories[std::this_thread::get_id()];
    if (!record)
        record = std::make_unique<ThreadFileHistory>();

    std::lock_guard<std::recursive_mutex> recordGuard(record->lock);
    // The slot after the newest entry. With head 0 and count 100 it is (0 + 100) % 100 = 0, the
    // oldest entry; count then returns to 100 and head moves to 1.
    ThreadFileHistory::Entry& entry = record->ring[(record->head + record->count) % record->capacity];
    entry.path = path;
    entry.mode = mode;
    record->count += 1;
    if (record->count > record->capacity)
    {
        // The ring is full: the oldest entry was just overwritten.
        record->count = record->capacity;
        record->head = (record->head + 1) % record->capacity;
    }
    record->totalOpens += 1;
}

void FileSystem::addErrorListener(IFileErrorListener* listener)
{
    if (listener == nullptr)
        return;
    std::lock_guard<std::mutex> guard(listenerLock);
    listeners.push_back(listener);
}

void FileSystem::removeErrorListener(IFileErrorListener* listener)
{
    std::lock_guard<std::mutex> guard(listenerLock);
    // Removes one entry per call, so a listener added twice must be removed twice.
    auto found = std::find(listeners.begin(), listeners.end(), listener);
    if (found != listeners.end())
        listeners.erase(found);
}

std::vector<ThreadFileHistory::Entry> FileSystem::getThreadHistory(uint32_t* totalOpens) const
{
    std::vector<ThreadFileHistory::Entry> entries;
    if (totalOpens != nullptr)
        *totalOpens = 0;

    std::lock_guard<std::mutex> mapGuard(historyLock);
    auto found = histories.find(std::this_thread::get_id());
    if (found == histories.end())
        return entries;
    ThreadFileHistory& record = *found->second;
    // Locked in the same order as in recordOpen, the map first and then the record, so the two
    // cannot deadlock.
    std::lock_guard<std::recursive_mutex> recordGuard(record.lock);
    for (uint32_t i = 0; i < record.count; ++i)
        entries.push_back(record.ring[(record.head + i) % record.capacity]);
    if (totalOpens != nullptr)
        *totalOpens = record.totalOpens;
    return entries;
}
