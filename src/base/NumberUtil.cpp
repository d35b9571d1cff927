#include "base/NumberUtil.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace
{
bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Value of a digit in bases up to 36, or -1 for anything else.
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    return -1;
}
} // namespace

const char* parseFloat(const char* text, float* out)
{
    const char* p = text;
    while (*p == ' ')
        ++p;
    const bool negative = *p == '-';
    if (negative)
        ++p;

    // Accumulated in 64 bits and saturated, so a long digit string cannot wrap
    // into a small value; everything formatFloat writes stays exact here.
    uint64_t integerPart = 0;
    for (; isDigit(*p); ++p)
    {
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        if (integerPart > (std::numeric_limits<uint64_t>::max() - digit) / 10)
            integerPart = std::numeric_limits<uint64_t>::max();
        else
            integerPart = integerPart * 10 + digit;
    }
    float value = static_cast<float>(integerPart);

    if (*p == '.')
    {
        ++p;
        double fraction = 0.0;
        double weight = 0.1;
        for (; isDigit(*p); ++p)
        {
            fraction += (*p - '0') * weight;
            weight *= 0.1;
        }
        value += static_cast<float>(fraction);
    }

    if (*p == 'e')
    {
        ++p;
        bool negativeExponent = false;
        if (*p == '-' || *p == '+')
        {
            negativeExponent = *p == '-';
            ++p;
        }
        // Saturated: any exponent this large already drives the factor to infinity.
        int64_t exponent = 0;
        for (; isDigit(*p); ++p)
        {
            exponent = exponent * 10 + (*p - '0');
            if (exponent > std::numeric_limits<int32_t>::max())
                exponent = std::numeric_limits<int32_t>::max();
        }

        // Once the factor is infinite more steps change nothing, so stop there.
        float factor = 1.0f;
        for (int64_t i = 0; i < exponent / 8 && !std::isinf(factor); ++i)
            factor *= 1e8f;
        for (int64_t i = 0; i < exponent % 8 && !std::isinf(factor); ++i)
            factor *= 10.0f;
        if (negativeExponent)
            value /= factor;
        else
            value *= factor;
    }

    *out = negative ? -value : value;
    return p;
}

const char* parseInt(const char* text, int* out)
{
    const char* p = text;
    const bool negative = *p == '-';
    if (negative)
        ++p;

    int base = 10;
    if (p[0] == '0')
    {
        const char prefix = p[1];
        if (prefix == 'b' || prefix == 'B')
            base = 2;
        else if (prefix == 'o' || prefix == 'O')
            base = 8;
        else if (prefix == 'x' || prefix == 'X')
            base = 16;
        if (base != 10)
            p += 2;
    }

    // The magnitude saturates just past the int range so every digit is still
    // consumed; the signed result is clamped below.
    constexpr int64_t kMagnitudeLimit = static_cast<int64_t>(std::numeric_limits<int>::max()) + 1;
    int64_t value = 0;
    for (;; ++p)
    {
        const int digit = digitValue(*p);
        if (digit < 0 || digit >= base)
            break;
        value = value * base + digit;
        if (value > kMagnitudeLimit)
            value = kMagnitudeLimit;
    }
    if (negative)
        value = -value;
    if (value > std::numeric_limits<int>::max())
        value = std::numeric_limits<int>::max();
    *out = static_cast<int>(value);
    return p;
}

char* formatFloat(float value, char out[16], uint32_t decimals)
{
    char format[16];
    std::snprintf(format, sizeof(format), "%%.%uf", decimals);
    const int length = std::snprintf(out, 16, format, static_cast<double>(value));
    if (length < 0 || length > 15)
        return nullptr;

    if (std::strchr(out, '.') != nullptr)
    {
        size_t end = static_cast<size_t>(length);
        while (end > 0 && out[end - 1] == '0')
            --end;
        if (end > 0 && out[end - 1] == '.')
            --end;
        out[end] = '\0';
    }
    if (std::strcmp(out, "-0") == 0)
        std::strcpy(out, "0");
    return out;
}
