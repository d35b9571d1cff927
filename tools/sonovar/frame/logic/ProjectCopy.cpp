/*
 * Copies settings between the project document, the frame's own set of objects and an imported
 * runtime file. The objects of the set stay in place and only their contents change, so pointers
 * held to them elsewhere stay valid. The pointers of the ProjectModel are dereferenced without a
 * test, so those a function uses must be set before it is called. A project is copied object by
 * object, while an import replaces the runtime part alone and empties the ramps and loops first.
 */
#include "sonovar/frame/logic/ProjectCopy.h"

#include "synthesis/LoadSimulationSettingsCopy.h"
#include "synthesis/ProjectData.h"
#include "synthesis/RuntimeData.h"

namespace
{
// Sets the flag after the copy, so that the caller's value holds whatever the copy did to it.
void copyLoad(LoadSimulationSettings& target, const LoadSimulationRuntimeSettings& source, bool isEngine)
{
    copyLoadSimulationSettings(target, source);
    target.isEngine = isEngine;
}
}

void copyProjectIntoModel(const ProjectData& project, const ProjectModel& model)
{
    *model.start = project.start;
    *model.startAlternative = project.startAlternative;
    *model.stop = project.stop;
    *model.acceleration = project.acceleration;
    *model.deceleration = project.deceleration;
    *model.engineLoops = project.engineLoops;
    *model.exhaustLoops = project.exhaustLoops;
    copyLoad(*model.engineLoad, project.load, project.load.isEngine);
    copyLoad(*model.exhaustLoad, project.loadExhaust, project.loadExhaust.isEngine);
    *model.fadeMaxTimeMs = static_cast<uint32_t>(project.fadeMaxTimeMs);
}

void copyModelIntoProject(const ProjectModel& model, const LoadSimulationRuntimeSettings& engineLoad,
                          const LoadSimulationRuntimeSettings& exhaustLoad, ProjectData& project)
{
    project.start = *model.start;
    project.startAlternative = *model.startAlternative;
    project.stop = *model.stop;
    project.acceleration = *model.acceleration;
    project.deceleration = *model.deceleration;
    project.engineLoops = *model.engineLoops;
    project.exhaustLoops = *model.exhaustLoops;
    copyLoad(project.load, engineLoad, model.engineLoad->isEngine);
    copyLoad(project.loadExhaust, exhaustLoad, model.exhaustLoad->isEngine);
}

void copyRuntimeIntoModel(const RuntimeData& runtime, const ProjectModel& model)
{
    // The cast selects the base class's assignment: what StaticSoundSettings adds to it keeps its
    // value.
    static_cast<StaticSoundRuntimeSettings&>(*model.start) = runtime.start;
    static_cast<StaticSoundRuntimeSettings&>(*model.startAlternative) = runtime.startAlternative;
    static_cast<StaticSoundRuntimeSettings&>(*model.stop) = runtime.stop;
    // A ramp the file does not hold must not keep the previous project's recording.
    model.acceleration->clear();
    model.deceleration->clear();
    // The assignment has to follow clear(), which would otherwise empty the ramp just imported.
    static_cast<GranularSynthesisRuntimeSettings&>(*model.acceleration) = runtime.acceleration;
    static_cast<GranularSynthesisRuntimeSettings&>(*model.deceleration) = runtime.deceleration;
    // Nor the previous project's notes on recordings that did not load.
    model.engineLoops->clear();
    model.exhaustLoops->clear();
    static_cast<SteadyLoopRuntimeSettings&>(*model.engineLoops) = runtime.loops;
    static_cast<SteadyLoopRuntimeSettings&>(*model.exhaustLoops) = runtime.exhaustLoops;
    copyLoadSimulationSettings(*model.engineLoad, runtime.load);
    copyLoadSimulationSettings(*model.exhaustLoad, runtime.exhaustLoad);
    *model.fadeMaxTimeMs = static_cast<uint32_t>(runtime.fadeMaxTimeMs);
}

int fadeTimeToSave(uint32_t typedMs)
{
    return typedMs != 0 ? static_cast<int>(typedMs) : 3000;
}
