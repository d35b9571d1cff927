/*
 * Declares a loader that rewrites each path by a root, a mount target and a prefix before the file
 * system sees it.
 */
#pragma once

#include "base/io/IFileLoader.h"

#include <string>

// Serves paths of the native file system.
class NativeFileLoader : public IFileLoader
{
public:
    NativeFileLoader(int priority, const std::string& root, const std::string& mountTarget,
                     const std::string& relativePrefix);

    File* open(const char* path, int mode, bool isAbsolute, bool async) override;
    void listDirectory(const char* path, std::vector<DirEntry>& entries) override;
    bool exists(const char* path, bool isAbsolute) override;
    void replaceRoot(const char* oldRoot, const char* newRoot) override;

    // False only with a mount target set and the path outside it; out is then unchanged.
    bool mapPath(const char* path, bool isAbsolute, std::string& out) const;

private:
    std::string root;
    std::string mountTarget;
    std::string relativePrefix;
};
