#pragma once

// A single setting field that the GUI thread writes while the audio thread reads it
// (LoadSimulationRuntimeSettings' inputGain, distortionBeforeEqualizer, lfoEnabled,
// harmonic and fade values). Both sides go through these relaxed atomic accesses on the
// plain field, so the fields keep their plain types and their copy rules.
template <typename T>
inline T loadSharedValue(const T& field)
{
    T value;
    __atomic_load(&field, &value, __ATOMIC_RELAXED);
    return value;
}

template <typename T>
inline void storeSharedValue(T& field, T value)
{
    __atomic_store(&field, &value, __ATOMIC_RELAXED);
}
