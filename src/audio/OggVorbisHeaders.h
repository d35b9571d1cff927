#pragma once

#include <cstdint>

// Checks the first two headers of an Ogg Vorbis file held in memory before a decoder
// is given it: the identification header must be one and describe a stream the format
// allows (channels, rate, block sizes), and every length and count the comment header
// states must fit in the bytes that hold it. A decoder sizes its tables by these
// numbers, so a file that claims more comments than it holds must never reach it.
bool checkOggVorbisHeaders(const uint8_t* bytes, uint32_t size);
