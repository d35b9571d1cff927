#pragma once

#include <cstdint>

// A receiver of log messages. `length` counts the bytes of the text without its NUL.
class ILogSink
{
public:
    virtual ~ILogSink() = default;
    virtual void log(const char* text, uint32_t length) = 0;
    virtual void warning(const char* text, uint32_t length) { log(text, length); }
    virtual void error(const char* text, uint32_t length) { log(text, length); }
    virtual bool clear() { return true; }
    virtual void flush() {}
};
