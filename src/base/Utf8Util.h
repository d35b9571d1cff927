#pragma once

#include <cstdint>
#include <string>

uint32_t latin1ToUtf8(const char* latin1, std::string& out);
// Bytes written (0 to 4).
uint32_t encodeUtf8(uint32_t codePoint, char* out);
// 1 to 4 for a well-formed sequence, 0 otherwise.
uint32_t utf8SequenceLength(const char* text);
