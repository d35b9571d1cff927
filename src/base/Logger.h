#pragma once

#include <cstdint>

class ILogSink;

#if defined(__GNUC__)
#define SONOVAR_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define SONOVAR_PRINTF(fmt, args)
#endif

// Process-wide registry of up to six sinks; messages fan out to every sink
// in registration order. The logger never owns or deletes its sinks.
class Logger
{
public:
    static constexpr uint32_t kMaxSinks = 6;

    static Logger* instance();

    // False when the registry is full.
    bool addSink(ILogSink* sink);
    void removeSink(ILogSink* sink);

    void log(const char* format, ...) SONOVAR_PRINTF(2, 3);
    void warning(const char* format, ...) SONOVAR_PRINTF(2, 3);
    void error(const char* format, ...) SONOVAR_PRINTF(2, 3);

    void logText(const char* text, uint32_t length);
    void errorText(const char* text, uint32_t length);

    uint32_t sinkCount() const { return count; }

private:
    Logger() = default;

    uint32_t count = 0;
    ILogSink* sinks[kMaxSinks] = {};
};
