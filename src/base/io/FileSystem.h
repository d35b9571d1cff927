#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class File;
class IFileLoader;

// Told about read failures on corrupt media (code 0) and writes that found the disk full (code 1).
class IFileErrorListener
{
public:
    virtual ~IFileErrorListener() = default;
    virtual void onFileError(const char* path, int code) = 0;
};

// The last opens of one thread, for diagnosis.
struct ThreadFileHistory
{
    struct Entry
    {
        std::string path;
        int mode = 0;
    };

    std::recursive_mutex lock;
    std::vector<Entry> ring = std::vector<Entry>(100);
    uint32_t count = 0;
    uint32_t head = 0;
    uint32_t capacity = 100;
    uint32_t totalOpens = 0;
};

// The process-wide file system: asks its loaders in priority order to open a path.
class FileSystem
{
public:
    static FileSystem& instance();

    FileSystem() = default;
    ~FileSystem();
    FileSystem(const FileSystem&) = delete;
    FileSystem& operator=(const FileSystem&) = delete;

    // Takes ownership; the list stays sorted by priority compared as unsigned.
    void addFileLoader(IFileLoader* loader);
    // The caller owns the result; null when no loader opens the path.
    File* openFile(const char* path, int mode);
    bool fileExists(const char* path);
    void reportError(const char* path, int code);
    void recordOpen(const char* path, int mode);

    void addErrorListener(IFileErrorListener* listener);
    void removeErrorListener(IFileErrorListener* listener);

    // A copy of the calling thread's open history, oldest first (for diagnosis and tests).
    std::vector<ThreadFileHistory::Entry> getThreadHistory(uint32_t* totalOpens) const;

private:
    std::vector<IFileLoader*> loaders;
    std::vector<IFileErrorListener*> listeners;
    std::mutex loaderLock;
    std::mutex listenerLock;
    mutable std::mutex historyLock;
    std::map<std::thread::id, std::unique_ptr<ThreadFileHistory>> histories;
};
