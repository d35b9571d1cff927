#pragma once

#include "base/ILogSink.h"
#include "base/Logger.h"
#include "base/io/FileSystem.h"
#include "base/io/NativeFileLoader.h"

#include <dirent.h>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Collects everything logged while it exists, split by channel.
class CapturedLog : public ILogSink
{
public:
    CapturedLog() { Logger::instance()->addSink(this); }
    ~CapturedLog() override { Logger::instance()->removeSink(this); }

    void log(const char* text, uint32_t length) override { logged.append(text, length); }
    void error(const char* text, uint32_t length) override { errors.append(text, length); }

    std::string logged;
    std::string errors;
};

// Collects the reports of the process-wide file system while it exists.
class CapturedFileErrors : public IFileErrorListener
{
public:
    CapturedFileErrors() { FileSystem::instance().addErrorListener(this); }
    ~CapturedFileErrors() override { FileSystem::instance().removeErrorListener(this); }

    void onFileError(const char* path, int code) override { reports.emplace_back(path, code); }

    std::vector<std::pair<std::string, int>> reports;
};

// The process-wide file system serves native paths, as after start-up.
inline void registerNativeLoaderOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { FileSystem::instance().addFileLoader(new NativeFileLoader(-1, "", "", "")); });
}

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
