#pragma once

#include "base/ILogSink.h"

// Console sink: errors to the standard error stream, everything else to the standard output.
class StdOutLogSink : public ILogSink
{
public:
    void log(const char* text, uint32_t length) override;
    void warning(const char* text, uint32_t length) override;
    void error(const char* text, uint32_t length) override;
};
