#include "base/xml/Properties.h"

#include "base/NumberUtil.h"

#include <cmath>
#include <cstdio>
#include <strings.h>

float Properties::getFloat(const char* path, float defaultValue)
{
    const char* text = get(path, false);
    if (text == nullptr || *text == '\0')
        return defaultValue;
    float value = 0.0f;
    const char* end = parseFloat(text, &value);
    // A number beyond the float range ("1e400") has no value a writer could give back:
    // it is refused like any other text that does not parse.
    return *end == '\0' && std::isfinite(value) ? value : defaultValue;
}

int Properties::getInt(const char* path, int defaultValue)
{
    const char* text = get(path, false);
    if (text == nullptr || *text == '\0')
        return defaultValue;
    int value = 0;
    const char* end = parseInt(text, &value);
    // A stored float such as "3.0" still reads as its integer part.
    return (*end == '\0' || *end == '.') ? value : defaultValue;
}

bool Properties::getBool(const char* path, bool current)
{
    const char* text = get(path, false);
    if (text == nullptr)
        return current;
    if (strcasecmp(text, "true") == 0)
        return true;
    if (strcasecmp(text, "false") == 0)
        return false;
    return current;
}

void Properties::setFloat(const char* path, float value, uint32_t decimals)
{
    char text[16];
    if (formatFloat(value, text, decimals) != nullptr)
        set(path, text);
}

void Properties::setInt(const char* path, int value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "%d", value);
    set(path, text);
}

void Properties::setBool(const char* path, bool value)
{
    set(path, value ? "true" : "false");
}
