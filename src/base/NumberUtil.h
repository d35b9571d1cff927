#pragma once

#include <cstdint>

// Number text as every file of the system stores it.

// Returns where parsing stopped. Only a lowercase 'e' starts an exponent; no leading '+'.
const char* parseFloat(const char* text, float* out);
// Returns where parsing stopped. Prefixes 0b, 0o, 0x in either case.
const char* parseInt(const char* text, int* out);
// %.Nf without trailing zeros and '.', "-0" as "0"; null when longer than 15 characters.
char* formatFloat(float value, char out[16], uint32_t decimals);
