/*
 * Records which project element applies; the base constructor supplies the defaults.
 */
#include "synthesis/LoadSimulationSettings.h"

LoadSimulationSettings::LoadSimulationSettings(bool isEngine) : isEngine(isEngine)
{
}
