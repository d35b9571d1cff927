/*
 * Runs tables of text and numbers through parseFloat, parseInt and formatFloat. The parsers are
 * judged twice per row: by the value they store and by the pointer they return, which marks where
 * reading stopped. The formatter is judged by its exact text, by a null result when the printed
 * text is too long, and by a round trip through parseFloat. Out-of-range input is covered in both
 * directions: floats go to infinity or zero, ints are clamped.
 */
#include "base/NumberUtil.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

namespace
{
// `consumed` is the distance from the start of the text to the returned pointer, so 0 means that
// nothing was read.
struct FloatCase
{
    const char* text;
    float value;
    size_t consumed;
};

TEST(NumberUtilTest, ParseFloatValueAndStopPosition)
{
    // In "   -1.5e2x" the three spaces, the sign, "1.5" and "e2" make 9 characters, and reading
    // stops at the x. A capital 'E' does not open an exponent, so "1E3" is 1 with one character
    // read. Leading spaces are skipped but a tab or '+' is not: such text stores 0 and reads
    // nothing.
    const FloatCase cases[] = {
        {"   -1.5e2x", -150.0f, 9},
        {"1E3", 1.0f, 1},
        {"+1", 0.0f, 0},
        {"\t1", 0.0f, 0},
        {" 7", 7.0f, 2},
        {"0.25", 0.25f, 4},
        {"12", 12.0f, 2},
        {"1.", 1.0f, 2},
        {".5", 0.5f, 2},
        {"2e+3", 2000.0f, 4},
        {"1e10", 1e10f, 4},
        {"3e-1", 3.0f / 10.0f, 4},
        // The 'e' and its sign are consumed even without exponent digits.
        {"1e", 1.0f, 2},
        {"1e-", 1.0f, 3},
        {"1e+x", 1.0f, 3},
        {"--1", -0.0f, 1},
        {"4294967295", 4294967295.0f, 10},
    };
    for (const FloatCase& c : cases)
    {
        // No row expects 123, so a parser that stored nothing would fail even where 0 is the right
        // answer.
        float value = 123.0f;
        const char* end = parseFloat(c.text, &value);
        EXPECT_EQ(value, c.value) << "parseFloat(\"" << c.text << "\")";
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << "parseFloat(\"" << c.text << "\") stop";
    }
}

TEST(NumberUtilTest, ParseFloatOfALoneMinusIsNegativeZero)
{
    float value = 1.0f;
    const char* text = "-";
    EXPECT_EQ(parseFloat(text, &value), text + 1);
    EXPECT_EQ(value, 0.0f);
    // -0.0f and 0.0f compare equal, so the line above cannot see the sign; signbit can.
    EXPECT_TRUE(std::signbit(value));
}

TEST(NumberUtilTest, ParseFloatExponentBeyondFloatRangeGivesInfinityOrZero)
{
    // Float ends near 3.4e38 and its smallest nonzero value is near 1.4e-45, so 1e40 and 1e-50
    // fall outside. Even an exponent too long for a 64-bit integer is consumed to its last digit.
    const FloatCase cases[] = {
        {"1e40", INFINITY, 4},
        {"-1e40", -INFINITY, 5},
        {"1e-50", 0.0f, 5},
        // Would loop for about 10^8 steps, or overflow the exponent, if computed naively.
        {"1e999999999", INFINITY, 11},
        {"1e-999999999", 0.0f, 12},
        {"2.5e99999999999999999999999999", INFINITY, 30},
    };
    for (const FloatCase& c : cases)
    {
        float value = 123.0f;
        const char* end = parseFloat(c.text, &value);
        EXPECT_EQ(value, c.value) << "parseFloat(\"" << c.text << "\")";
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << "parseFloat(\"" << c.text << "\") stop";
    }
}

TEST(NumberUtilTest, ParseFloatLongIntegerPartDoesNotWrap)
{
    const char* text = "99999999999999999999999999";
    float value = 0.0f;
    EXPECT_EQ(parseFloat(text, &value), text + std::strlen(text));
    EXPECT_TRUE(std::isfinite(value));
    // A sum kept in 32 bits could not pass 4294967295, so a larger result proves that it did not
    // wrap. The exact value is left open.
    EXPECT_GT(value, 4294967295.0f) << "the integer part wrapped around";
}

TEST(NumberUtilTest, FormattedFloatsParseBackExactly)
{
    // These values are exact in binary and need no more decimals than given, so printing loses
    // nothing. 70368744177664 is 2^46.
    const struct
    {
        float value;
        uint32_t decimals;
    } cases[] = {
        {-0.25f, 2}, {123456.5f, 1}, {1e10f, 2}, {70368744177664.0f, 0}, {-3.0f, 4}, {0.0f, 3},
    };
    for (const auto& c : cases)
    {
        char text[16];
        // Stops the test on null, since `text` may then hold nothing that parseFloat could read.
        ASSERT_NE(formatFloat(c.value, text, c.decimals), nullptr) << c.value;
        float parsed = 0.0f;
        EXPECT_EQ(*parseFloat(text, &parsed), '\0') << text;
        EXPECT_EQ(parsed, c.value) << "round trip of \"" << text << "\"";
    }
}

struct IntCase
{
    const char* text;
    int value;
    size_t consumed;
};

TEST(NumberUtilTest, ParseIntValueAndStopPosition)
{
    // A prefix letter is consumed even with no digit after it: "0o8" is 0 after 2 characters.
    // Digits end at the first one outside the base, so "0b102" is binary 10, or 2, after 4. A
    // plain leading zero does not mean octal, and leading spaces are not skipped here, unlike in
    // parseFloat.
    const IntCase cases[] = {
        {"0x1F", 31, 4},
        {"0XfF", 255, 4},
        {"-0b101", -5, 6},
        {"0B11", 3, 4},
        {"0o17", 15, 4},
        {"0b102", 2, 4},
        {"0o8", 0, 2},
        {"0z", 0, 1},
        {"0x", 0, 2},
        {"0", 0, 1},
        {"007", 7, 3},
        {"42abc", 42, 2},
        {"12 ", 12, 2},
        {"-17", -17, 3},
        {"+5", 0, 0},
        {" 5", 0, 0},
        {"-", 0, 1},
        {"", 0, 0},
    };
    for (const IntCase& c : cases)
    {
        int value = 123;
        const char* end = parseInt(c.text, &value);
        EXPECT_EQ(value, c.value) << "parseInt(\"" << c.text << "\")";
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << "parseInt(\"" << c.text << "\") stop";
    }
}

TEST(NumberUtilTest, ParseIntClampsOutOfRangeValuesAndConsumesAllDigits)
{
    // Both int limits are paired with the value one beyond. In the row ending in ';' the stop must
    // come after all 23 digits, not where the value first overflowed.
    const IntCase cases[] = {
        {"2147483647", INT_MAX, 10},
        {"-2147483648", INT_MIN, 11},
        {"2147483648", INT_MAX, 10},
        {"-2147483649", INT_MIN, 11},
        {"99999999999999999999999;", INT_MAX, 23},
        {"-99999999999999999999999", INT_MIN, 24},
        {"0xFFFFFFFFFFFF", INT_MAX, 14},
        {"0x7FFFFFFF", INT_MAX, 10},
    };
    for (const IntCase& c : cases)
    {
        int value = 123;
        const char* end = parseInt(c.text, &value);
        EXPECT_EQ(value, c.value) << "parseInt(\"" << c.text << "\")";
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.consumed) << "parseInt(\"" << c.text << "\") stop";
    }
}

TEST(NumberUtilTest, FormatFloatDropsTrailingZerosAndNegativeZero)
{
    // -0.001 with 2 decimals rounds to a negative zero, which loses its zeros and its sign and
    // gives "0". Zeros before the point must stay: 100 with 0 decimals is "100".
    const struct
    {
        float value;
        uint32_t decimals;
        const char* expected;
    } cases[] = {
        {1.5f, 2, "1.5"},
        {2.0f, 2, "2"},
        {100.0f, 0, "100"},
        {1000.0f, 3, "1000"},
        {10.0f, 1, "10"},
        {0.1f, 3, "0.1"},
        {-1.25f, 2, "-1.25"},
        {-0.001f, 2, "0"},
        {-0.4f, 0, "0"},
        {-0.0f, 0, "0"},
        {-0.0f, 3, "0"},
        // %.0f rounds halfway cases to even.
        {2.5f, 0, "2"},
        {3.5f, 0, "4"},
        {0.125f, 2, "0.12"},
    };
    for (const auto& c : cases)
    {
        char out[16];
        EXPECT_EQ(formatFloat(c.value, out, c.decimals), out) << c.value << " with " << c.decimals;
        EXPECT_STREQ(out, c.expected) << c.value << " with " << c.decimals;
    }
}

TEST(NumberUtilTest, FormatFloatRefusesPrintedTextLongerThan15Characters)
{
    // The limit applies to the text as printed, before trailing zeros go.
    const struct
    {
        float value;
        uint32_t decimals;
        // Null means refusal. 1.0 with 13 decimals prints 15 characters and passes as "1"; with 14
        // it prints 16 and is refused. 140737488355328 has 15 digits, so a minus sign alone tips
        // it over.
        const char* expected;
    } cases[] = {
        {140737488355328.0f, 0, "140737488355328"},
        {1125899906842624.0f, 0, nullptr},
        {-140737488355328.0f, 0, nullptr},
        {-70368744177664.0f, 0, "-70368744177664"},
        {70368744177664.0f, 1, nullptr},
        {1.0f, 13, "1"},
        {1.0f, 14, nullptr},
        {INFINITY, 2, "inf"},
    };
    for (const auto& c : cases)
    {
        char out[16];
        char* result = formatFloat(c.value, out, c.decimals);
        if (c.expected == nullptr)
        {
            EXPECT_EQ(result, nullptr) << c.value << " with " << c.decimals << " gave \"" << out << "\"";
        }
        else
        {
            ASSERT_EQ(result, out) << c.value << " with " << c.decimals;
            EXPECT_STREQ(out, c.expected) << c.value << " with " << c.decimals;
        }
    }
}
} // namespace
