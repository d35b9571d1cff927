/*
 * Formats messages and passes them to the registered sinks or, while there are none, to the
 * start-up backlog. The printf-style methods and the raw text methods all end in fanOut, which
 * picks the sink method by channel. The sink array and its count have no lock here, so adding or
 * removing sinks must not overlap with logging.
 */
#include "base/Logger.h"

#include "base/ILogSink.h"
#include "base/StringBuffer.h"

#include <cstdarg>

using Channel = LogBacklog::Channel;

void Logger::fanOut(Channel channel, const char* text, uint32_t length)
{
    if (count == 0)
    {
        if (m_backlog.isOpen())
            m_backlog.keep(channel, text, length);
        return;
    }
    // Testing the flag first spares later messages the backlog's mutex.
    if (m_backlog.isOpen())
        m_backlog.close();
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

namespace
{
// Formats into a buffer on the stack (the heap only for long messages) and calls deliver.
template <typename Deliver>
void formatThen(const char* format, va_list args, Deliver deliver)
{
    StringBuffer buffer;
    buffer.reserve(1);
    buffer.vformat(format, args);
    // size() counts the NUL and a sink's length does not: "abc" has size 4 and is delivered with
    // length 3.
    deliver(buffer.text(), buffer.size() - 1);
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
    // handTo leaves the backlog as it was, so a second sink added before any new message gets the
    // same replay.
    if (sink != nullptr && m_backlog.isOpen())
        m_backlog.handTo(*sink);
    return true;
}

void Logger::removeSink(ILogSink* sink)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (sinks[i] != sink)
            continue;
        // Shifting keeps the registration order. Only the first match goes, so a sink added twice
        // stays registered once.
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
    formatThen(format, args, [this](const char* text, uint32_t length) { fanOut(Channel::Log, text, length); });
    va_end(args);
}

void Logger::warning(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatThen(format, args, [this](const char* text, uint32_t length) { fanOut(Channel::Warning, text, length); });
    va_end(args);
}

void Logger::error(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    formatThen(format, args, [this](const char* text, uint32_t length) { fanOut(Channel::Error, text, length); });
    va_end(args);
}

void Logger::logText(const char* text, uint32_t length)
{
    fanOut(Channel::Log, text, length);
}

void Logger::errorText(const char* text, uint32_t length)
{
    fanOut(Channel::Error, text, length);
}
