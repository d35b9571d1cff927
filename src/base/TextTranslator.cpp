/*
 * Looks up the message, then the language, and falls back to the caller's own pointer when there
 * is no usable text.
 */
#include "base/TextTranslator.h"

#include <cstring>
#include <utility>

TextTranslator& TextTranslator::instance()
{
    static TextTranslator translator;
    return translator;
}

TextTranslator::TextTranslator(int language, Table messages) : language(language), messages(std::move(messages))
{
}

const char* TextTranslator::translate(const char* message) const
{
    // The lookup builds a std::string key from message, so message must not be null.
    const auto entry = messages.find(message);
    if (entry == messages.end())
        return message;
    const auto text = entry->second.find(language);
    if (text == entry->second.end())
        return message;
    // A placeholder entry counts as missing.
    if (std::strcmp(text->second, "TODO") == 0)
        return message;
    return text->second;
}
