#pragma once

// The core's invariant checks (audio mutex state, voice index). A failed check is a
// programming error: it is reported as "<file>(<line>): assert(<expression>) failed." on
// standard error, which stands for the debugger output, and the program goes on.
namespace SoLoud
{
void reportFailedCheck(const char* file, int line, const char* expression);
}

#define SOLOUD_CHECK(expression)                                                                                       \
    ((expression) ? true : (SoLoud::reportFailedCheck(__FILE__, __LINE__, #expression), false))
