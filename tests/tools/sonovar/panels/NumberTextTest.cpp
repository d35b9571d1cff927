/*
 * Checks which texts isInteger accepts: an optional sign, then at least one decimal digit and
 * nothing else, with no limit on size, as the twenty-digit case shows.
 */
#include "sonovar/panels/NumberText.h"

#include <gtest/gtest.h>

TEST(IsIntegerTest, AcceptsOnlyAWholeSignedDecimalInteger)
{
    const struct
    {
        const char* text;
        bool expected;
    } cases[] = {
        {"-5", true},  {"+7", true},   {"007", true},  {"0", true},   {"99999999999999999999", true},
        {"", false},   {"+", false},   {"-", false},   {" 1", false}, {"1 ", false},
        {"1.5", false}, {"1e3", false}, {"abc", false}, {"12a", false}, {"0x10", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isInteger(c.text), c.expected) << "\"" << c.text << "\"";
}
