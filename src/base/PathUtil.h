#pragma once

#include <string>

// Path text rules; no file-system access. Paths use '/' inside the system.

// Absolute: a drive ("X:"), two leading backslashes (UNC), or on this
// platform a single leading '/'.
bool isAbsolutePath(const char* path);
// Absolute in the Windows sense only: a drive or two leading backslashes.
bool isDriveOrUncPath(const char* path);

void normalizeSlashes(std::string& path);
std::string normalizeSlashesCopy(const std::string& path);
void normalizePath(std::string& path);
void canonicalizePath(const std::string& path, std::string& out);
void getParentDirectory(const std::string& path, std::string& out, bool keepSlash);
void getFileName(const std::string& path, std::string& out, bool keepExtension);
void resolveRelativePath(const std::string& baseDirectory, const char* relative, std::string& out);
bool makeRelativePath(const std::string& base, const std::string& path, std::string& out);
