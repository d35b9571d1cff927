#pragma once

#include "base/io/FileSystem.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"

#include <dirent.h>
#include <string>
#include <utility>
#include <vector>

// Collects the reports of the process-wide file system while it exists.
class CapturedFileErrors : public IFileErrorListener
{
public:
    CapturedFileErrors() { FileSystem::instance().addErrorListener(this); }
    ~CapturedFileErrors() override { FileSystem::instance().removeErrorListener(this); }

    void onFileError(const char* path, int code) override { reports.emplace_back(path, code); }

    std::vector<std::pair<std::string, int>> reports;
};

// Open descriptors of this process, to show that a failed open leaves none behind.
inline int countOpenDescriptors()
{
    int count = 0;
    if (DIR* folder = opendir("/proc/self/fd"))
    {
        while (readdir(folder) != nullptr)
            ++count;
        closedir(folder);
    }
    return count;
}
