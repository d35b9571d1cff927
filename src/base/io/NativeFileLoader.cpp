/*
 * Maps requested paths to native ones and serves opens, listings and existence checks from the
 * result. Those three calls go through mapPath first, and a path it declines gives null, no added
 * entries or false. replaceRoot changes the prefix that later mappings use.
 */
#include "base/io/NativeFileLoader.h"

#include "base/PathUtil.h"
#include "base/io/FileUtil.h"
#include "base/io/NativeFile.h"

#include <cstring>

NativeFileLoader::NativeFileLoader(int loaderPriority, const std::string& rootPath, const std::string& mountTargetPath,
                                   const std::string& prefix)
    : IFileLoader(loaderPriority), root(rootPath), mountTarget(mountTargetPath), relativePrefix(prefix)
{
}

bool NativeFileLoader::mapPath(const char* path, bool isAbsolute, std::string& out) const
{
    if (mountTarget.empty())
    {
        // The strings are joined without a separator, so root "data/" and path "a.xml" give
        // "data/a.xml".
        out = isAbsolute ? std::string(path) : root + path;
        return true;
    }
    if (isAbsolute)
    {
        // An empty root would match every absolute path, so it declines instead. With root
        // "/game/" and mount target "/mnt/", "/game/a.xml" becomes "/mnt/a.xml".
        if (root.empty() || strncmp(path, root.c_str(), root.size()) != 0)
            return false;
        out = mountTarget + (path + root.size());
        return true;
    }
    // An empty prefix accepts every relative path and strips nothing from it.
    if (!relativePrefix.empty() && strncmp(path, relativePrefix.c_str(), relativePrefix.size()) != 0)
        return false;
    out = mountTarget + (path + relativePrefix.size());
    return true;
}

File* NativeFileLoader::open(const char* path, int mode, bool isAbsolute, bool async)
{
    std::string mapped;
    if (!mapPath(path, isAbsolute, mapped))
        return nullptr;
    // No asynchronous queue exists on this platform; nothing asks for one.
    if (async)
        return nullptr;
    NativeFile* file = new NativeFile();
    if (!file->open(mapped.c_str(), mode, true))
    {
        delete file;
        return nullptr;
    }
    return file;
}

void NativeFileLoader::listDirectory(const char* path, std::vector<DirEntry>& entries)
{
    std::string mapped;
    if (!mapPath(path, isAbsolutePath(path), mapped))
        return;
    if (entries.empty())
    {
        ::listDirectory(mapped.c_str(), entries);
        return;
    }

    std::vector<DirEntry> listed;
    ::listDirectory(mapped.c_str(), listed);
    // Names are compared only with the entries that came in, not with those appended here; on a
    // clash the earlier entry stays.
    size_t known = entries.size();
    for (DirEntry& entry : listed)
    {
        bool present = false;
        for (size_t i = 0; i < known && !present; ++i)
            present = entries[i].name == entry.name;
        if (!present)
            entries.push_back(std::move(entry));
    }
}

bool NativeFileLoader::exists(const char* path, bool isAbsolute)
{
    std::string mapped;
    if (!mapPath(path, isAbsolute, mapped))
        return false;
    return getPathType(mapped.c_str()) == 1;
}

void NativeFileLoader::replaceRoot(const char* oldRoot, const char* newRoot)
{
    if (root == oldRoot)
        root = newRoot;
}
