#pragma once

#include "base/ILogSink.h"

#include <mutex>
#include <string>

// Writes every message to a log file with CR LF line ends. The file is
// truncated by the first message of the sink, then appended to; it is
// opened and closed for every message so each one is on disk at return.
// A log file that is a link is never written (nor its target truncated).
class FileLogSink : public ILogSink
{
public:
    explicit FileLogSink(const std::string& path);

    void log(const char* text, uint32_t length) override;
    bool clear() override;

private:
    bool m_firstOpen = true;
    std::string m_path;
    std::mutex m_lock;
};
