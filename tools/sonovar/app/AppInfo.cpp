/*
 * Formats the version text once into a static buffer, so the returned pointer stays valid, and
 * builds the title from it.
 */
#include "sonovar/app/AppInfo.h"

#include <cstdio>

const char* getVersionString()
{
    static const struct Version
    {
        char text[12];
        Version() { std::snprintf(text, sizeof(text), "%d.%d.%d", kVersionMajor, kVersionMinor, kVersionPatch); }
    } version;
    return version.text;
}

std::string makeAppTitle()
{
    return std::string(kAppTitle) + " " + getVersionString();
}
