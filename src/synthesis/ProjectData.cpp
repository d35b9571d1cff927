#include "synthesis/ProjectData.h"

#include "base/Logger.h"

ProjectData::ProjectData() = default;

std::vector<std::string> ProjectData::refusedFiles() const
{
    std::vector<std::string> refused;
    for (const std::string* refusal :
         {&start.lastRefusal(), &startAlternative.lastRefusal(), &stop.lastRefusal(), &acceleration.lastRefusal(),
          &deceleration.lastRefusal(), &engineLoops.lastRefusal(), &exhaustLoops.lastRefusal()})
    {
        if (!refusal->empty())
            refused.push_back(*refusal);
    }
    return refused;
}

void ProjectData::dump() const
{
    Logger* logger = Logger::instance();
    logger->log("* Start\n");
    start.print();
    logger->log("* Start alternative\n");
    startAlternative.print();
    logger->log("* Stop\n");
    stop.print();
    logger->log("* Extra Settings\n");
    logger->log("==== Fade Settings ====\n");
    logger->log("rpm fade max time (ms): %d\n", fadeMaxTimeMs);
    logger->log("* Granular\n");
    acceleration.print();
    deceleration.print();
    logger->log("* Engine\n");
    engineLoops.print();
    load.print();
    logger->log("* Exhaust\n");
    exhaustLoops.print();
    loadExhaust.print();
}
