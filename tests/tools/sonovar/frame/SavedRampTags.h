/*
 * Loads a saved project back through the XML reader and flattens one ramp's tags into a single
 * string that a test can compare in one step.
 */
#pragma once

#include "base/xml/DomXMLFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

// A ramp's tags in a saved project file, as "sample:frequency " for each tag.
inline std::string savedRampTags(const std::string& bytes, const char* ramp)
{
    DomXMLFile document;
    EXPECT_TRUE(document.loadFromMemory(bytes.data(), static_cast<uint32_t>(bytes.size()), "KVTP data"));
    const std::string key = std::string("korvelSonovar.source.") + ramp + ".tags.tag";
    std::string text;
    for (uint32_t i = 0; i < document.count(key.c_str()); ++i)
    {
        char sample[160];
        std::snprintf(sample, sizeof sample, "%s(%u)#sample", key.c_str(), i);
        char frequency[160];
        std::snprintf(frequency, sizeof frequency, "%s(%u)#frequency", key.c_str(), i);
        // Two tags give "a:b c:d " with a space after the last one too; a ramp without tags gives
        // an empty string.
        text += std::string(document.get(sample, false)) + ":" + document.get(frequency, false) + " ";
    }
    return text;
}
