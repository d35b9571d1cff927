#pragma once

#include <string>

// Steady-loop recordings the window tests make: a sine of a known frequency,
// mono at 44100 Hz, as 16-bit WAV or (for a name ending in ".ogg") Ogg Vorbis.
// Returns path.
std::string writeSineLoop(const std::string& path, double frequency, double seconds = 1.0);
