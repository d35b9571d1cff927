#pragma once

#include <streambuf>

class ILogSink;

// A stream buffer without a buffer of its own: every write to the stream
// becomes one message of the sink, on the writing thread. A single `<<` of a
// string is one message; a number or character is formatted piece by piece.
class LogStreamBuffer : public std::streambuf
{
public:
    explicit LogStreamBuffer(ILogSink& sink) : m_sink(sink) {}

protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;

private:
    ILogSink& m_sink;
};
