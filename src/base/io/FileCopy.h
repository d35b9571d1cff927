#pragma once

#include <string>

// Keeps the file at path, as it is, at copyPath (replaced whole, never written
// through a link) before the caller replaces a file it cannot read. False, logged
// with writerName, when the copy could not be made.
bool keepFileCopy(const std::string& path, const std::string& copyPath, const char* writerName);

// As keepFileCopy, under the first of the names path + suffix, path + suffix +
// ".2", path + suffix + ".3", ... that nothing on disk holds yet (in any case,
// a link included), so that a copy kept earlier is never replaced. keptAs
// receives the name used.
bool keepFileCopyAside(const std::string& path, const char* suffix, const char* writerName, std::string& keptAs);
