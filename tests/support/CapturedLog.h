#pragma once

#include "base/ILogSink.h"
#include "base/Logger.h"

#include <string>

// Collects what reaches the process-wide logger while it exists, one text per channel.
class CapturedLog : public ILogSink
{
public:
    // What earlier tests logged while no sink was registered is not this test's.
    CapturedLog()
    {
        Logger::instance()->endStartUp();
        Logger::instance()->addSink(this);
    }
    ~CapturedLog() override { Logger::instance()->removeSink(this); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;

    void log(const char* text, uint32_t length) override { logged.append(text, length); }
    void warning(const char* text, uint32_t length) override { warned.append(text, length); }
    void error(const char* text, uint32_t length) override { errors.append(text, length); }

    bool hasLog(const std::string& text) const { return logged.find(text) != std::string::npos; }

    std::string logged;
    std::string warned;
    std::string errors;
};
