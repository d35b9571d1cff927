/*
 * Copies settings member by member instead of with operator=, because some targets may be read by
 * the audio thread during the copy.
 */
#include "synthesis/LoadSimulationSettingsCopy.h"

#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/SharedValue.h"

void copyLoadSimulationSettings(LoadSimulationRuntimeSettings& target, const LoadSimulationRuntimeSettings& source)
{
    if (&target == &source)
        return;
    // Each shared value is stored on its own, so a reader may briefly see a new value beside an
    // old one.
    storeSharedValue(target.inputGain, source.inputGain);
    target.outputGain = source.outputGain;
    storeSharedValue(target.distortionBeforeEqualizer, source.distortionBeforeEqualizer);
    target.invertWet = source.invertWet;
    target.lowMaxFrequency = source.lowMaxFrequency;
    target.midMaxFrequency = source.midMaxFrequency;
    target.lowType = source.lowType;
    target.midType = source.midType;
    target.highType = source.highType;
    storeSharedValue(target.lfoEnabled, source.lfoEnabled);
    target.waveform = source.waveform;
    storeSharedValue(target.harmonic, source.harmonic);
    storeSharedValue(target.fadeStartRpm, source.fadeStartRpm);
    storeSharedValue(target.fadeEndRpm, source.fadeEndRpm);
    storeSharedValue(target.fadeMinScale, source.fadeMinScale);
    // Replaces the target's points, which ends the validity of pointers to them.
    target.loadPoints = source.loadPoints;
}
