/*
 * Gathers reports from the parts of a project: refusedFiles merges their refusal texts into one
 * list for the caller, and dump writes their settings to the log. Both only read the parts.
 */
#include "synthesis/ProjectData.h"

#include "base/Logger.h"

#include <algorithm>

ProjectData::ProjectData() = default;

std::vector<std::string> ProjectData::refusedFiles() const
{
    std::vector<std::string> refused;
    // An empty text means nothing was refused. Repeated texts are dropped by a linear search,
    // which keeps the order of first appearance.
    const auto note = [&refused](const std::string& refusal) {
        if (!refusal.empty() && std::find(refused.begin(), refused.end(), refusal) == refused.end())
            refused.push_back(refusal);
    };
    for (const std::string* refusal :
         {&start.lastRefusal(), &startAlternative.lastRefusal(), &stop.lastRefusal(), &acceleration.lastRefusal(),
          &deceleration.lastRefusal()})
        note(*refusal);
    // Every loop whose recording was refused, and the loop a list stopped at.
    for (const SteadyLoopSettings* list : {&engineLoops, &exhaustLoops})
    {
        for (const std::string& missing : list->missingRecordings())
            note(missing);
        // This text may already be among the missing recordings just added; note then skips it, so
        // it is listed once.
        note(list->lastRefusal());
    }
    return refused;
}

void ProjectData::dump() const
{
    // Headings are logged here and the values by each part's print, so the call order sets the
    // layout of the log.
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
