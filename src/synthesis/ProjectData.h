#pragma once

#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/HeldProjectParts.h"
#include "synthesis/LoadSimulationSettings.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <string>
#include <vector>

// One complete set of project settings, made for a single load, save or
// export and thrown away afterwards. Not copyable: the frame copies the
// settings objects one by one.
class ProjectData
{
public:
    ProjectData();
    ProjectData(const ProjectData&) = delete;
    ProjectData& operator=(const ProjectData&) = delete;

    // Prints the whole project to the log channel.
    void dump() const;

    // The recordings the last load refused, one "<file>: <reason in words>" each.
    std::vector<std::string> refusedFiles() const;

    StaticSoundSettings start{false, false};
    StaticSoundSettings stop{true, false};
    StaticSoundSettings startAlternative{false, true};
    GranularSynthesisSettings acceleration{0};
    GranularSynthesisSettings deceleration{1};
    SteadyLoopSettings engineLoops{1};
    SteadyLoopSettings exhaustLoops{0};
    // Milliseconds in which the live RPM may run from the lowest to the highest RPM.
    int fadeMaxTimeMs = 0;
    LoadSimulationSettings load{true};
    LoadSimulationSettings loadExhaust{false};
    // What the last load could not read, kept as it stands in the file; the
    // project writer writes it back until the part is replaced.
    HeldProjectParts heldParts;
};
