/*
 * Writes messages unchanged to the console streams and flushes after each one, so that the text
 * does not wait in the stream's buffer.
 */
#include "base/StdOutLogSink.h"

#include <cstdio>

namespace
{
void writeTo(FILE* stream, const char* text, uint32_t length)
{
    std::fwrite(text, 1, length, stream);
    std::fflush(stream);
}
}

void StdOutLogSink::log(const char* text, uint32_t length)
{
    writeTo(stdout, text, length);
}

void StdOutLogSink::warning(const char* text, uint32_t length)
{
    writeTo(stdout, text, length);
}

void StdOutLogSink::error(const char* text, uint32_t length)
{
    writeTo(stderr, text, length);
}
