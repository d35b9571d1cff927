#pragma once

#include <cstdint>
#include <string>
#include <vector>

class File;

// One directory entry.
struct DirEntry
{
    std::string name;            // UTF-8
    int type = 0;                // 1 file, 2 directory
    uint64_t size = 0;           // bytes
    uint64_t lastWriteTime = 0;  // last write, seconds since the epoch on this platform
};

// A source of files, asked by the file system in priority order.
class IFileLoader
{
public:
    virtual ~IFileLoader() = default;
    // The open file, or null when the loader does not serve the path or the open fails.
    virtual File* open(const char* path, int mode, bool isAbsolute, bool async) = 0;
    virtual void listDirectory(const char* path, std::vector<DirEntry>& entries) = 0;
    virtual void reserved() {}
    virtual bool exists(const char* path, bool isAbsolute) = 0;
    virtual void replaceRoot(const char* oldRoot, const char* newRoot) = 0;
    virtual bool reservedQuery1() { return false; }
    virtual bool reservedQuery2() { return false; }

    int getPriority() const { return priority; }

protected:
    explicit IFileLoader(int loaderPriority) : priority(loaderPriority) {}

    int priority;
};
