/*
 * Holds the title and the version numbers from which the packed version is computed.
 */
#pragma once

#include <cstdint>
#include <string>

constexpr const char* kAppTitle = "KORVEL Sonovar Tool";
constexpr int kVersionMajor = 10;
constexpr int kVersionMinor = 0;
constexpr int kVersionPatch = 1;
// 10.0.1 packs to 0x0A0001; minor and patch must stay below 256 or they spill into the next field.
constexpr uint32_t kPackedVersion = (kVersionMajor << 16) | (kVersionMinor << 8) | kVersionPatch;

// "10.0.1"
const char* getVersionString();
// The title, a blank and the version.
std::string makeAppTitle();
