#pragma once

#include <string>

// Keeps the file at path, as it is, at copyPath (replaced whole, never written
// through a link) before the caller replaces a file it cannot read. False, logged
// with writerName, when the copy could not be made.
bool keepFileCopy(const std::string& path, const std::string& copyPath, const char* writerName);
