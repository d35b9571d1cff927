#include "sonovar/panels/logic/PresetLoopCheck.h"

#include "synthesis/SteadyLoopSettings.h"

#include <utility>

bool addPresetLoop(SteadyLoopSettings& built, const std::string& path, float rpmMin, float rpmMax, float rpmRoot,
                   float gain, float curveAlpha, bool keepWithoutSound)
{
    if (built.addLoopData(path, rpmMin, rpmMax, rpmRoot, gain, curveAlpha, keepWithoutSound))
        return true;
    // An empty refusal: the list refused the range itself, which is the row's own fault.
    if (built.lastRefusal().empty())
        return false;
    LoopData standIn;
    standIn.name = path;
    standIn.rpmMin = rpmMin;
    standIn.rpmMax = rpmMax;
    standIn.rpmRoot = rpmRoot;
    standIn.gain = gain;
    standIn.curveAlpha = curveAlpha;
    built.SteadyLoopRuntimeSettings::addLoopData(std::move(standIn));
    return false;
}
