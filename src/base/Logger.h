#pragma once

#include "base/LogBacklog.h"

#include <cstdint>

class ILogSink;

#if defined(__GNUC__)
#define SONOVAR_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define SONOVAR_PRINTF(fmt, args)
#endif

// Process-wide registry of up to six sinks; messages fan out to every sink
// in registration order. The logger never owns or deletes its sinks. What is
// logged before the first sink is kept and handed to each sink as it is added,
// until a message reaches a sink (LogBacklog).
class Logger
{
public:
    static constexpr uint32_t kMaxSinks = 6;

    static Logger* instance();

    // The process uses instance(); tests may build their own.
    Logger() = default;
    Logger(const Logger&) = delete;
    Logger& operator=(const Logger&) = delete;

    // False when the registry is full.
    bool addSink(ILogSink* sink);
    void removeSink(ILogSink* sink);

    void log(const char* format, ...) SONOVAR_PRINTF(2, 3);
    void warning(const char* format, ...) SONOVAR_PRINTF(2, 3);
    void error(const char* format, ...) SONOVAR_PRINTF(2, 3);

    void logText(const char* text, uint32_t length);
    void errorText(const char* text, uint32_t length);

    uint32_t sinkCount() const { return count; }

    // Start-up is over: what was kept is dropped, and a message logged while no
    // sink is registered reaches nobody from now on.
    void endStartUp() { m_backlog.close(); }

private:
    void fanOut(LogBacklog::Channel channel, const char* text, uint32_t length);

    uint32_t count = 0;
    ILogSink* sinks[kMaxSinks] = {};
    LogBacklog m_backlog;
};
