#pragma once

#include <string>

// The native spelling of a path: the backslash is a separator on the
// interfaces the callers were written for, so it becomes '/' here.
std::string platformNativePath(const char* path);
