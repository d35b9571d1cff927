/*
 * Encodes code points and Latin-1 text as UTF-8 and checks single sequences. latin1ToUtf8 measures
 * first and then fills through encodeUtf8, so both must agree that two bytes start at 0x80. The
 * checker is stricter than the encoder, which also writes surrogates and values above 0x10FFFF.
 */
#include "base/Utf8Util.h"

uint32_t latin1ToUtf8(const char* latin1, std::string& out)
{
    size_t length = 0;
    for (const char* p = latin1; *p != '\0'; ++p)
        length += static_cast<unsigned char>(*p) < 0x80 ? 1 : 2;

    // The string is sized once before it is filled, so latin1 must not point into out.
    out.resize(length);
    size_t at = 0;
    for (const char* p = latin1; *p != '\0'; ++p)
        at += encodeUtf8(static_cast<unsigned char>(*p), &out[at]);
    return static_cast<uint32_t>(length);
}

// The caller provides room for up to four bytes; no NUL is added. 0x20AC becomes E2 82 AC.
uint32_t encodeUtf8(uint32_t codePoint, char* out)
{
    if (codePoint < 0x80)
    {
        out[0] = static_cast<char>(codePoint);
        return 1;
    }
    if (codePoint < 0x800)
    {
        out[0] = static_cast<char>(0xC0 | (codePoint >> 6));
        out[1] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 2;
    }
    if (codePoint < 0x10000)
    {
        out[0] = static_cast<char>(0xE0 | (codePoint >> 12));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 3;
    }
    if (codePoint <= 0x1FFFFF)
    {
        out[0] = static_cast<char>(0xF0 | (codePoint >> 18));
        out[1] = static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out[2] = static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out[3] = static_cast<char>(0x80 | (codePoint & 0x3F));
        return 4;
    }
    return 0;
}

namespace
{
bool inRange(unsigned char byte, unsigned char low, unsigned char high)
{
    return byte >= low && byte <= high;
}
} // namespace

// Returns 0 for a malformed sequence. A NUL fails the continuation test, so a sequence cut off by
// the terminator is rejected there. The NUL itself has length 1, so callers must test for the end
// themselves.
uint32_t utf8SequenceLength(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    const unsigned char lead = bytes[0];
    if (lead < 0x80)
        return 1;

    // The well-formed ranges of the second byte depend on the lead byte; they
    // exclude overlong forms, surrogates and code points above 0x10FFFF.
    uint32_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (inRange(lead, 0xC2, 0xDF))
    {
        length = 2;
    }
    else if (inRange(lead, 0xE0, 0xEF))
    {
        length = 3;
        // E0 80 80 would be an overlong zero, and ED A0 80 the surrogate 0xD800.
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    }
    else if (inRange(lead, 0xF0, 0xF4))
    {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    }
    else
    {
        return 0;
    }

    // Bytes are checked one at a time so nothing past the first bad byte is read.
    if (!inRange(bytes[1], low, high))
        return 0;
    for (uint32_t i = 2; i < length; ++i)
    {
        if (!inRange(bytes[i], 0x80, 0xBF))
            return 0;
    }
    return length;
}
