/*
 * Tests the settings in a fixed order and returns the text for the first one that fails, so a
 * later problem shows only once the earlier ones are settled. The RPM range comes first because
 * the fade tests compare with maxRpm.
 */
#include "sonovar/panels/LoadSettingsCheck.h"

#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <cstdio>

namespace
{
// The volume oscillator fades out between its start and end RPM: an end above
// the engine's range is never reached, and a negative scale has no meaning.
bool fadeValid(const LoadSimulationRuntimeSettings* settings, float maxRpm)
{
    // A missing simulation passes here; hasLoadPoints turns it down later.
    if (settings == nullptr)
        return true;
    // With maxRpm at 7000 an end of 7000 passes and 7001 fails; an end of 0 passes.
    return !((settings->fadeEndRpm != 0.0f && settings->fadeEndRpm > maxRpm) || settings->fadeMinScale < 0.0f);
}

bool hasLoadPoints(const LoadSimulationRuntimeSettings* settings)
{
    return settings != nullptr && settings->loadPoints.size() >= 2;
}
}

std::string checkLoadSettings(bool hasGenerator, float minRpm, float maxRpm,
                              const LoadSimulationRuntimeSettings* engineLoad,
                              const LoadSimulationRuntimeSettings* exhaustLoad)
{
    if (!hasGenerator || minRpm == 0.0f || maxRpm == 0.0f)
    {
        char text[128];
        // Without a generator both numbers print as 0.00, whatever was passed.
        std::snprintf(text, sizeof(text), "Invalid settings: Verify Engine RPMs. MinRpm=%.2f maxRpm=%.2f",
                      hasGenerator ? minRpm : 0.0f, hasGenerator ? maxRpm : 0.0f);
        return text;
    }
    if (!fadeValid(engineLoad, maxRpm))
        return "Invalid settings: Verify Engine Load Volume Oscillator - Fade Parameters.";
    if (!fadeValid(exhaustLoad, maxRpm))
        return "Invalid settings: Verify Exhaust Load Volume Oscillator - Fade Parameters.";
    if (!hasLoadPoints(engineLoad))
        return "Invalid settings: Verify Engine Load Points.";
    if (!hasLoadPoints(exhaustLoad))
        return "Invalid settings: Verify Exhaust Load Points.";
    return std::string();
}
