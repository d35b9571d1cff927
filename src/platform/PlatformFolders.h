#pragma once

#include <string>

// The running program's own file name (UTF-8).
bool platformExecutablePath(std::string& out);

// The user's local application-data folder, created when missing (UTF-8, no trailing '/').
bool platformLocalAppDataPath(std::string& out);
