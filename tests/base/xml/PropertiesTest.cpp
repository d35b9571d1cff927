/*
 * Checks which texts the typed getters of DomXMLFile accept as numbers or booleans, and what text
 * the setters store. The table tests call hold() for each row, which creates the document again
 * before placing the text, so a row doesn't depend on the one before. A refused text shows up as
 * the fallback handed to the getter. The setter tests read the stored text with get(), and the
 * last test sends values through both directions.
 */
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

namespace
{

// A document whose element "r.v" holds the given text (or is absent for null).
class PropertiesTest : public ::testing::Test
{
protected:
    // ASSERT_TRUE leaves only this helper, so after a failed create() the calling loop still runs
    // on. A null text skips set(), which keeps "absent" apart from the empty string.
    void hold(const char* text)
    {
        ASSERT_TRUE(file.create("r"));
        if (text != nullptr)
            file.set("r.v", text);
    }

    DomXMLFile file;
};

TEST_F(PropertiesTest, GetFloatNeedsTheWholeText)
{
    // No accepted row has the value -9, so that result always means the fallback. An uppercase
    // exponent, a leading plus and a trailing blank are each enough to refuse the text.
    const struct
    {
        const char* text;
        float expected;
    } cases[] = {
        {"1.5", 1.5f},   {"-2.25", -2.25f}, {"1e3", 1000.0f}, {"2.5e-1", 0.25f}, {"7", 7.0f},
        {"1.5x", -9.0f}, {"1E3", -9.0f},    {"+1", -9.0f},    {"", -9.0f},       {"1.5 ", -9.0f},
        {"abc", -9.0f},  {nullptr, -9.0f},
        // Beyond the float range: no value to give back.
        {"1e39", -9.0f}, {"-1e400", -9.0f}, {"3.4e38", 3.4e38f},
    };
    for (const auto& c : cases)
    {
        hold(c.text);
        EXPECT_FLOAT_EQ(file.getFloat("r.v", -9.0f), c.expected) << (c.text ? c.text : "(absent)");
    }
}

TEST_F(PropertiesTest, GetIntStopsAtTheEndOrAPoint)
{
    // A point ends the number and the rest is dropped without rounding, so "3.9" gives 3, while
    // the "x" in "3x" refuses the text. The prefixes select the base: 0x1F is 31 and 0b101 is 5.
    const struct
    {
        const char* text;
        int expected;
    } cases[] = {
        {"42", 42},   {"-7", -7}, {"3.9", 3}, {"3.", 3},   {"0x1F", 31}, {"0b101", 5},
        {"3x", -9},   {"1e3", -9}, {"", -9},  {" 5", -9},  {"five", -9}, {nullptr, -9},
    };
    for (const auto& c : cases)
    {
        hold(c.text);
        EXPECT_EQ(file.getInt("r.v", -9), c.expected) << (c.text ? c.text : "(absent)");
    }
}

TEST_F(PropertiesTest, GetBoolTakesOnlyTrueAndFalse)
{
    const struct
    {
        const char* text;
        int expected;  // -1: the current value stays
    } cases[] = {
        {"true", 1}, {"TRUE", 1},  {"True", 1},  {"false", 0}, {"FALSE", 0}, {"fAlSe", 0},
        {"1", -1},   {"0", -1},    {"yes", -1},  {"", -1},     {" true", -1}, {"truex", -1},
        {nullptr, -1},
    };
    for (const auto& c : cases)
    {
        hold(c.text);
        // Both current values are tried, because a getter returning a constant for refused texts
        // would pass with one of them by chance.
        for (bool current : {false, true})
        {
            const bool expected = c.expected == -1 ? current : c.expected == 1;
            EXPECT_EQ(file.getBool("r.v", current), expected) << (c.text ? c.text : "(absent)") << " current " << current;
        }
    }
}

TEST_F(PropertiesTest, TypedGettersReadAttributes)
{
    hold(nullptr);
    file.set("r.v#f", "0.5");
    file.set("r.v#i", "12");
    file.set("r.v#b", "TRUE");
    EXPECT_FLOAT_EQ(file.getFloat("r.v#f", 0.0f), 0.5f);
    EXPECT_EQ(file.getInt("r.v#i", 0), 12);
    EXPECT_TRUE(file.getBool("r.v#b", false));
    // Attribute names are case sensitive: if "#F" matched "#f", the text "0.5" would read as 0,
    // not as the fallback 3.
    EXPECT_EQ(file.getInt("r.v#F", 3), 3);
}

TEST_F(PropertiesTest, SettersFormatTheText)
{
    hold(nullptr);
    const struct
    {
        // The decimals are an upper bound: trailing zeros and a bare point go, and -0.001 at two
        // decimals becomes "0" without a sign. -3.25 is exact in binary, so one decimal is a true
        // tie, which goes to the even digit.
        float value;
        uint32_t decimals;
        const char* expected;
    } floats[] = {
        {1.5f, 2, "1.5"}, {2.0f, 2, "2"}, {100.0f, 0, "100"}, {-0.001f, 2, "0"}, {0.125f, 3, "0.125"},
        {-3.25f, 1, "-3.2"},
    };
    for (const auto& c : floats)
    {
        file.setFloat("r.v", c.value, c.decimals);
        EXPECT_STREQ(file.get("r.v", false), c.expected) << c.value << " with " << c.decimals;
    }

    // A number too long for its text stores nothing.
    file.set("r.v", "kept");
    // 1e20 has 21 digits before the point. The refusal has to leave the earlier text in place, not
    // an empty or cut one.
    file.setFloat("r.v", 1e20f, 2);
    EXPECT_STREQ(file.get("r.v", false), "kept");

    // The magnitude of INT_MIN doesn't fit into an int, so formatting by negating first would
    // overflow.
    file.setInt("r.v#i", INT_MIN);
    EXPECT_STREQ(file.get("r.v#i", false), "-2147483648");
    file.setInt("r.v#i", 42);
    EXPECT_STREQ(file.get("r.v#i", false), "42");
    file.setBool("r.v#b", true);
    EXPECT_STREQ(file.get("r.v#b", false), "true");
    file.setBool("r.v#b", false);
    EXPECT_STREQ(file.get("r.v#b", false), "false");
}

TEST_F(PropertiesTest, WrittenNumbersReadBack)
{
    hold(nullptr);
    file.setFloat("r.f", 0.1f, 6);
    file.setInt("r.i", -123456);
    file.setBool("r.b", true);
    EXPECT_FLOAT_EQ(file.getFloat("r.f", 9.0f), 0.1f);
    EXPECT_EQ(file.getInt("r.i", 0), -123456);
    EXPECT_TRUE(file.getBool("r.b", false));
}

} // namespace
