#pragma once

#include <random>

// Names of the load simulation's oscillator waveforms, by waveform index.
constexpr int LfoWaveformCount = 5;
extern const char* const LfoWaveformNames[LfoWaveformCount];

// Names of the load simulation's distortion types, by type index.
constexpr int DistortionTypeCount = 9;
extern const char* const DistortionTypeNames[DistortionTypeCount];

// Shown for an index that has no name in its table.
constexpr const char* UnknownTableName = "UNKNOWN";

const char* lfoWaveformName(int waveform);
const char* distortionTypeName(int type);

// Centre frequencies in Hz of the equalizer bands the load simulation offers.
constexpr int EqBandFrequencyCount = 29;
extern const float EqBandFrequencies[EqBandFrequencyCount];

// The process-wide generator the granular generator draws its grain choices from;
// seeded once from the system's random device on first use.
std::mt19937& grainRandomGenerator();
