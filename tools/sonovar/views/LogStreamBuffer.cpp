/*
 * Passes stream output straight to the sink: single characters arrive through overflow, runs of
 * text through xsputn.
 */
#include "sonovar/views/LogStreamBuffer.h"

#include "base/ILogSink.h"

#include <algorithm>
#include <cstdint>

LogStreamBuffer::int_type LogStreamBuffer::overflow(int_type c)
{
    // An end-of-file value carries no character, so nothing is logged and a non-failure value goes
    // back.
    if (traits_type::eq_int_type(c, traits_type::eof()))
        return traits_type::not_eof(c);
    const char text = traits_type::to_char_type(c);
    m_sink.log(&text, 1);
    return c;
}

std::streamsize LogStreamBuffer::xsputn(const char* text, std::streamsize count)
{
    std::streamsize written = 0;
    // The sink's length has 32 bits, so a longer run is split.
    while (written < count)
    {
        const auto length = static_cast<uint32_t>(std::min<std::streamsize>(count - written, UINT32_MAX));
        m_sink.log(text + written, length);
        written += length;
    }
    return count;
}
