/*
 * Looks up messages in a table keyed by message text and then by language number, and checks that
 * a missing translation falls back to the message. Tables passed to the constructor are tested by
 * content, the fallback by pointer.
 */
#include "base/TextTranslator.h"

#include <gtest/gtest.h>

namespace
{
TEST(TextTranslatorTest, ProcessWideTranslatorReturnsItsArgument)
{
    TextTranslator& translator = TextTranslator::instance();
    EXPECT_EQ(&translator, &TextTranslator::instance());
    const char* message = "Download Now";
    EXPECT_EQ(translator.translate(message), message);
    // The std::string makes this compare text; two empty literals need not share an address.
    EXPECT_EQ(translator.translate(""), std::string(""));
}

TEST(TextTranslatorTest, LooksUpTheCurrentLanguageOnly)
{
    // "Elsewhere" exists only for language 1, so a translator for 0 must return the message, not
    // borrow "Ailleurs".
    const TextTranslator::Table table = {
        {"Hello", {{0, "Hallo"}, {1, "Bonjour"}}},
        {"Later", {{0, "TODO"}}},
        {"Almost", {{0, "TODO!"}}},
        {"Elsewhere", {{1, "Ailleurs"}}},
    };
    const TextTranslator german(0, table);

    const struct
    {
        const char* message;
        const char* expected;
    } cases[] = {
        {"Hello", "Hallo"},
        // A placeholder counts as missing, but only when it is exactly "TODO".
        {"Later", "Later"},
        {"Almost", "TODO!"},
        {"Elsewhere", "Elsewhere"},
        {"Missing", "Missing"},
        // Messages are compared byte for byte.
        {"hello", "hello"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(german.translate(c.message), c.expected) << c.message;

    const TextTranslator french(1, table);
    EXPECT_STREQ(french.translate("Hello"), "Bonjour");
    EXPECT_STREQ(french.translate("Elsewhere"), "Ailleurs");
    EXPECT_STREQ(french.translate("Later"), "Later");
}

TEST(TextTranslatorTest, UntranslatedMessageIsTheSamePointer)
{
    const TextTranslator translator(0, {{"Later", {{0, "TODO"}}}});
    const char* message = "Later";
    // Two char pointers are compared by address here, so a copy with equal text would fail.
    EXPECT_EQ(translator.translate(message), message);
}
} // namespace
