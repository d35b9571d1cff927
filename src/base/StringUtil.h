#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends the parts of text between separators; returns their number (0 for an empty text).
uint32_t splitString(const std::string& text, const std::string& separator, std::vector<std::string>& parts,
                     bool keepLeading);
