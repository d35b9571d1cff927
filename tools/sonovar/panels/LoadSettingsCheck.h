#pragma once

#include <string>

class LoadSimulationRuntimeSettings;

// What keeps the engine from playing with its generator's RPM range and the
// engine and exhaust load simulations, as the warning box says it; empty when
// they can play. hasGenerator: the mixer has an active engine generator, whose
// range is minRpm..maxRpm. A missing load simulation counts as one without
// load points.
std::string checkLoadSettings(bool hasGenerator, float minRpm, float maxRpm,
                              const LoadSimulationRuntimeSettings* engineLoad,
                              const LoadSimulationRuntimeSettings* exhaustLoad);
