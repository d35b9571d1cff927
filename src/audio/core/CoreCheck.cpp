/*
 * Writes a failed check to standard error and flushes it before the program continues.
 */
#include "audio/core/CoreCheck.h"

#include <cstdio>

namespace SoLoud
{
void reportFailedCheck(const char* file, int line, const char* expression)
{
    std::fprintf(stderr, "%s(%d): assert(%s) failed.\n", file, line, expression);
    std::fflush(stderr);
}
}
