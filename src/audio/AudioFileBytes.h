#pragma once

#include <cstdint>

// Reads the whole of path, opened through the process-wide FileSystem, with
// one read. On success the caller owns data (new[]). Fails when the file
// cannot be opened, is 2 GiB or larger, or reads short.
bool readAudioFileBytes(const char* path, uint8_t*& data, uint32_t& size);
