#pragma once

#include "base/io/IFileLoader.h"

#include <cstdint>
#include <string>
#include <vector>

// Queries of the native file system. Each one normalises a copy of its path first.

// The program's folder with a trailing '/', an "x64"/"x86" folder dropped.
bool getExecutableDirectory(std::string& out);
// The user's local application-data folder with a trailing '/'.
bool getLocalAppDataDirectory(std::string& out);
// One folder level; true only when the folder exists afterwards.
bool createDirectory(const char* path);
// 0 missing, 1 file, 2 directory.
int getPathType(const char* path);
bool isFile(const char* path);
// Whether both paths name one existing file, however each is spelled (links included).
bool isSameFile(const char* first, const char* second);
int64_t getFileModificationTime(const char* path);
void listDirectory(const char* path, std::vector<DirEntry>& entries);
// readWholeFile reads files smaller than this.
constexpr uint64_t kMaxWholeFileSize = 0x80000000ull;

// On success the caller owns data and frees it with delete[].
bool readWholeFile(const char* path, uint8_t*& data, uint32_t& size);
