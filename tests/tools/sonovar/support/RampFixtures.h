#pragma once

#include <cstdint>
#include <string>
#include <vector>

class GranularSynthesisSettings;

// Ramp recordings the window tests make: 16-bit mono at 44100 Hz.

// A harmonic chirp: base frequency rising linearly from startHz to endHz over
// seconds, with harmonics 2 and 3 at lower levels, then silenceSeconds of silence.
std::vector<int16_t> harmonicChirp(double seconds, double startHz, double endHz, double silenceSeconds = 0.0);

// Base frequency of harmonicChirp at sample position sample.
double chirpFrequencyAt(double sample, double seconds, double startHz, double endHz);

// Writes the samples as a WAV file.
void writeRampWav(const std::string& path, const std::vector<int16_t>& samples);

// One grain per period of the chirp's base frequency over its tone part,
// every tenth grain disabled when disableSome is set; the ramp's RPM range
// follows.
void cutChirpIntoGrains(GranularSynthesisSettings& ramp, double seconds, double startHz, double endHz,
                        bool disableSome = false);
