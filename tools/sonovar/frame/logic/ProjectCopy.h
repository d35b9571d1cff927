#pragma once

#include <cstdint>

class GranularSynthesisSettings;
class LoadSimulationRuntimeSettings;
class LoadSimulationSettings;
class ProjectData;
class StaticSoundSettings;
class SteadyLoopSettings;
struct RuntimeData;

// The main frame's own set of settings objects (not owned): what a project
// load fills and a save or an export copies out.
struct ProjectModel
{
    StaticSoundSettings* start = nullptr;
    StaticSoundSettings* startAlternative = nullptr;
    StaticSoundSettings* stop = nullptr;
    GranularSynthesisSettings* acceleration = nullptr;
    GranularSynthesisSettings* deceleration = nullptr;
    SteadyLoopSettings* engineLoops = nullptr;
    SteadyLoopSettings* exhaustLoops = nullptr;
    LoadSimulationSettings* engineLoad = nullptr;
    LoadSimulationSettings* exhaustLoad = nullptr;
    uint32_t* fadeMaxTimeMs = nullptr;
};

// A loaded project into the frame's set, fade time included. Nothing may
// play the set while it is replaced.
void copyProjectIntoModel(const ProjectData& project, const ProjectModel& model);

// The frame's set into a project for a save or an export. The load
// simulations are taken from engineLoad and exhaustLoad as given (a load
// panel's settings without its audition), with the engine flags of the set.
// The fade time is the caller's.
void copyModelIntoProject(const ProjectModel& model, const LoadSimulationRuntimeSettings& engineLoad,
                          const LoadSimulationRuntimeSettings& exhaustLoad, ProjectData& project);

// The runtime parts of an imported runtime file into the frame's set: the
// sounds, the ramps (whose editor parts are emptied first: they belonged to
// the previous project), the loops, the load simulations and the fade time.
void copyRuntimeIntoModel(const RuntimeData& runtime, const ProjectModel& model);

// The fade time a save writes: the play panel's typed value, or 3000 when it is 0.
int fadeTimeToSave(uint32_t typedMs);
