/*
 * Checks string splitting and the UTF-8 helpers: sequence length, encoding of code points and
 * conversion from Latin-1. The UTF-8 tables sit on the boundaries where the number of bytes or the
 * validity changes. One test then runs the encoder and the length check against each other over
 * all scalar values.
 */
#include "base/StringUtil.h"
#include "base/Utf8Util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace
{
TEST(TextUtilTest, SplitString)
{
    struct Case
    {
        const char* text;
        const char* separator;
        bool keepLeading;
        std::vector<std::string> parts;
        // The count is the number of parts added, except for empty text, which adds one empty part
        // and returns 0.
        uint32_t count;
    };
    // In ";;;" split at ";;" the hit at 0 makes an empty part, the search goes on at 2, and the
    // single ';' left becomes the second part.
    const Case cases[] = {
        {"a;;b", ";", false, {"a", "", "b"}, 3},
        {"", ";", false, {""}, 0},
        {"abc", ";", false, {"abc"}, 1},
        {";a;", ";", false, {"", "a", ""}, 3},
        // With keepLeading a separator at the very start stays in the first part.
        {";a;", ";", true, {";a", ""}, 2},
        {";", ";", true, {";"}, 1},
        {"a;b", ";", true, {"a", "b"}, 2},
        {"a::b::c", "::", false, {"a", "b", "c"}, 3},
        // Each search resumes one separator length after the previous hit.
        {";;;", ";;", false, {"", ";"}, 2},
        {"a", "", false, {"a"}, 1},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> parts;
        EXPECT_EQ(splitString(c.text, c.separator, parts, c.keepLeading), c.count)
            << "splitString(\"" << c.text << "\", \"" << c.separator << "\", " << c.keepLeading << ")";
        EXPECT_EQ(parts, c.parts) << "splitString(\"" << c.text << "\", \"" << c.separator << "\", "
                                  << c.keepLeading << ")";
    }
}

TEST(TextUtilTest, SplitStringAppendsToExistingParts)
{
    std::vector<std::string> parts = {"old"};
    // 2 and not 3: parts that were there before are not counted.
    EXPECT_EQ(splitString("x;y", ";", parts, false), 2u);
    EXPECT_EQ(parts, (std::vector<std::string>{"old", "x", "y"}));
}

TEST(TextUtilTest, Utf8SequenceLength)
{
    struct Case
    {
        const char* bytes;
        uint32_t length;
    };
    // Several rows differ by one step across a limit. E0 9F BF would be an overlong form while E0
    // A0 80 is U+0800; ED A0 80 would be the surrogate D800; F4 90 80 80 would be 0x110000, one
    // past the last code point. A terminator counts as one byte.
    const Case cases[] = {
        {"A", 1},
        {"", 1},
        {"\x7F", 1},
        {"\xC2\x80", 2},
        {"\xDF\xBF", 2},
        {"\xC0\x80", 0},
        {"\xC1\xBF", 0},
        {"\xC2\x41", 0},
        {"\x80", 0},
        {"\xBF", 0},
        {"\xE0\x80\x80", 0},
        {"\xE0\x9F\xBF", 0},
        {"\xE0\xA0\x80", 3},
        {"\xE1\x80\x80", 3},
        {"\xE1\x80\x41", 0},
        {"\xEC\xBF\xBF", 3},
        {"\xED\x9F\xBF", 3},
        {"\xED\xA0\x80", 0},
        {"\xEE\x80\x80", 3},
        {"\xEF\xBF\xBF", 3},
        {"\xF0\x8F\xBF\xBF", 0},
        {"\xF0\x90\x80\x80", 4},
        {"\xF1\x80\x80\x80", 4},
        {"\xF3\xBF\xBF\xBF", 4},
        {"\xF1\x80\x80\x41", 0},
        {"\xF4\x8F\xBF\xBF", 4},
        {"\xF4\x90\x80\x80", 0},
        {"\xF5\x80\x80\x80", 0},
        {"\xFF", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(utf8SequenceLength(c.bytes), c.length) << "bytes \"" << testing::PrintToString(c.bytes) << "\"";
    }
}

TEST(TextUtilTest, Utf8SequenceLengthReadsNothingPastTheBreakingByte)
{
    // Each buffer ends exactly at the byte that breaks the sequence; the
    // sanitizer build reports any read beyond it.
    const std::vector<std::vector<unsigned char>> buffers = {
        {0xE0, 0x80}, {0xE1, 0x80, 0x41}, {0xF0, 0x90, 0x00}, {0xF4, 0x90}, {0xC2, 0xC2},
    };
    for (const std::vector<unsigned char>& bytes : buffers)
    {
        // Allocated to the exact size so that the next byte lies outside the block. F0 announces
        // four bytes, but in F0 90 00 the zero already breaks the sequence, and a look at the
        // fourth would be reported.
        std::unique_ptr<char[]> exact(new char[bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), exact.get());
        EXPECT_EQ(utf8SequenceLength(exact.get()), 0u);
    }
}

TEST(TextUtilTest, EncodeUtf8AtEachLengthBoundary)
{
    struct Case
    {
        uint32_t codePoint;
        std::string bytes;
    };
    // The first row needs the counted constructor, as a literal "\0" would make an empty string.
    // D800 and 0x1FFFFF show that the encoder goes by size alone and does not reject values that
    // are no valid characters.
    const Case cases[] = {
        {0x00, std::string(1, '\0')},
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xD800, "\xED\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0x1FFFFF, "\xF7\xBF\xBF\xBF"},
    };
    for (const Case& c : cases)
    {
        char out[4] = {'#', '#', '#', '#'};
        const uint32_t written = encodeUtf8(c.codePoint, out);
        EXPECT_EQ(std::string(out, written), c.bytes) << std::hex << "U+" << c.codePoint;
    }
}

TEST(TextUtilTest, EncodeUtf8WritesNothingAbove0x1FFFFF)
{
    // The '#' filling shows whether a refused value still touched the buffer.
    char out[4] = {'#', '#', '#', '#'};
    EXPECT_EQ(encodeUtf8(0x200000, out), 0u);
    EXPECT_EQ(encodeUtf8(0xFFFFFFFF, out), 0u);
    EXPECT_EQ(std::string(out, 4), "####");
}

TEST(TextUtilTest, EveryScalarValueEncodesToAWellFormedSequence)
{
    for (uint32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint)
    {
        // Surrogates are skipped because the encoder writes them but utf8SequenceLength answers 0
        // for them.
        if (codePoint >= 0xD800 && codePoint <= 0xDFFF)
            continue;
        // The fifth byte keeps a zero after the longest sequence, so the length check finds an end
        // inside the buffer.
        char out[5] = {};
        const uint32_t written = encodeUtf8(codePoint, out);
        ASSERT_EQ(utf8SequenceLength(out), written) << std::hex << "U+" << codePoint;
    }
}

TEST(TextUtilTest, Latin1ToUtf8)
{
    struct Case
    {
        const char* latin1;
        std::string utf8;
    };
    // Bytes from 0x80 up become two: E9 gives C0 + (E9 >> 6) = C3 and 80 + (E9 & 3F) = A9. The
    // three characters of the third row therefore return a length of 5.
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},
        {"\x80\xFF", "\xC2\x80\xC3\xBF"},
        {"\x7F\xA0", "\x7F\xC2\xA0"},
    };
    for (const Case& c : cases)
    {
        std::string out = "previous contents";
        EXPECT_EQ(latin1ToUtf8(c.latin1, out), c.utf8.size()) << testing::PrintToString(c.latin1);
        EXPECT_EQ(out, c.utf8) << testing::PrintToString(c.latin1);
    }
}
} // namespace
