#pragma once

#include "synthesis/LoadSimulationRuntimeSettings.h"

// The load simulation of the engine or of the exhaust as the project holds it.
class LoadSimulationSettings : public LoadSimulationRuntimeSettings
{
public:
    explicit LoadSimulationSettings(bool isEngine);

    // true: the project element "load", false: "loadExhaust".
    bool isEngine = true;
};
