#pragma once

#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <string>

class DomXMLFile;

// The load simulation of the engine or of the exhaust as the project holds it.
class LoadSimulationSettings : public LoadSimulationRuntimeSettings
{
public:
    explicit LoadSimulationSettings(bool isEngine);

    // Project file (.kvtp): resets, then reads the element. An absent element
    // gives the reset values; on failure the reset values stay. The writer is
    // KVTPXmlHandler::writeLoadDataToKvtp.
    bool loadKvtp(const std::string& projectPath, DomXMLFile& document);

    // true: the project element "load", false: "loadExhaust".
    bool isEngine = true;
};
