#pragma once

class LoadSimulationRuntimeSettings;

// Copies every value and the load points of source into target, for a target that a
// load-simulation processor may be playing: the single values the processor reads where
// it uses them (inputGain, distortionBeforeEqualizer, lfoEnabled, harmonic and the fade
// values) are stored as relaxed atomic values, the rest plainly (the processor reads
// those only through setSettings, on the caller's thread).
void copyLoadSimulationSettings(LoadSimulationRuntimeSettings& target, const LoadSimulationRuntimeSettings& source);
