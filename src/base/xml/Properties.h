#pragma once

#include <cstdint>

// A value store addressed by path strings ("root.list.item(2)#name").
class Properties
{
public:
    virtual ~Properties() = default;
    // The text, or null.
    virtual const char* get(const char* path, bool emptyIfMissing) = 0;
    // Stores the text, creating what is missing.
    virtual void set(const char* path, const char* value) = 0;
    virtual void addComment(const char* path, const char* text) = 0;
    virtual bool has(const char* path, bool* elementExists) = 0;
    virtual bool remove(const char* path) = 0;
    virtual bool save() = 0;

    // A float only when the whole text parses; otherwise the default.
    float getFloat(const char* path, float defaultValue);
    // An integer when parsing stops at the end of the text or at a '.'; otherwise the default.
    int getInt(const char* path, int defaultValue);
    // "true" or "false" in any case; anything else keeps the current value.
    bool getBool(const char* path, bool current);
    // Nothing is stored when the formatted number does not fit.
    void setFloat(const char* path, float value, uint32_t decimals);
    void setInt(const char* path, int value);
    void setBool(const char* path, bool value);
};

class AttributedProperties : public Properties
{
};
