#include "base/Logger.h"

#include "base/ILogSink.h"
#include "base/StringBuffer.h"

#include <cstdarg>

namespace
{
enum class Channel
{
    Log,
    Warning,
    Error
};

void fanOut(ILogSink* const* sinks, uint32_t count, Channel channel, const char* text, uint32_t length)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        switch (channel)
        {
        case Channel::Log: sinks[i]->log(text, length); break;
        case Channel::Warning: sinks[i]->warning(text, length); break;
        case Channel::Error: sinks[i]->error(text, length); break;
        }
    }
}

void formatAndFanOut(ILogSink* const* sinks, uint32_t count, Channel channel, const char* format, va_list args)
{
    StringBuffer buffer;
    buffer.reserve(1);
    buffer.vformat(format, args);
    fanOut(sinks, count, channel, buffer.text(), buffer.size() - 1);
}
}

Logger* Logger::instance()
{
    static Logger logger;
    return &logger;
}

bool Logger::addSink(ILogSink* sink)
{
    if (count >= kMaxSinks)
        return false;
    sinks[count++] = sink;
    return true;
}

void Logger::removeSink(ILogSink* sink)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (sinks[i] != sink)
            continue;
        for (uint32_t j = i + 1; j < count; ++j)
            sinks[j - 1] = sinks[j];
        sinks[--count] = nullptr;
        return;
    }
}

void Logger::log(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatAndFanOut(sinks, count, Channel::Log, format, args);
    va_end(args);
}

void Logger::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatAndFanOut(sinks, count, Channel::Warning, format, args);
    va_end(args);
}

void Logger::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatAndFanOut(sinks, count, Channel::Error, format, args);
    va_end(args);
}

void Logger::logText(const char* text, uint32_t length)
{
    fanOut(sinks, count, Channel::Log, text, length);
}

void Logger::errorText(const char* text, uint32_t length)
{
    fanOut(sinks, count, Channel::Error, text, length);
}
