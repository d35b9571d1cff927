#pragma once

#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <cstdint>

// The 56-byte header of a runtime file, as read.
struct KvtHeader
{
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t type = 0;  // export mode: 1 granular, 2 steady loop
    uint32_t sampleRate = 0;
    uint32_t accGrainCount = 0;
    uint32_t accSampleCount = 0;
    uint32_t accWindowSize = 0;
    uint32_t accCrossfade = 0;
    uint32_t decGrainCount = 0;
    uint32_t decSampleCount = 0;
    uint32_t decWindowSize = 0;
    uint32_t decCrossfade = 0;
    uint32_t loopCount = 0;
    uint32_t exhaustLoopCount = 0;
};

// Everything one runtime file holds, read for a single import. It owns its contents.
struct RuntimeData
{
    KvtHeader header;
    GranularSynthesisRuntimeSettings acceleration;
    GranularSynthesisRuntimeSettings deceleration;
    SteadyLoopRuntimeSettings loops;
    StaticSoundRuntimeSettings start;
    StaticSoundRuntimeSettings startAlternative;
    StaticSoundRuntimeSettings stop;
    LoadSimulationRuntimeSettings load;
    SteadyLoopRuntimeSettings exhaustLoops;
    LoadSimulationRuntimeSettings exhaustLoad;
    int fadeMaxTimeMs = 0;
};
