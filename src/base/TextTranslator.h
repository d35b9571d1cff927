#pragma once

#include <string>
#include <unordered_map>

// Maps an English user-interface message to its text in the current language.
class TextTranslator
{
public:
    using Table = std::unordered_map<std::string, std::unordered_map<int, const char*>>;

    static TextTranslator& instance();

    // The process-wide translator has language 0 and an empty table.
    explicit TextTranslator(int language = 0, Table messages = {});

    const char* translate(const char* message) const;

private:
    int language;
    Table messages;
};
