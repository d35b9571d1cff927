/*
 * Tests the first character, then lets strtol confirm that the number reaches the end of the text.
 */
#include "sonovar/panels/NumberText.h"

#include <cstdlib>

bool isInteger(const std::string& text)
{
    if (text.empty())
        return false;
    const char first = text[0];
    // strtol skips leading spaces, so " 1" has to be refused here.
    if (!(first >= '0' && first <= '9') && first != '-' && first != '+')
        return false;
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    return end == text.c_str() + text.size();
}
