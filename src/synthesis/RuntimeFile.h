#pragma once

#include "synthesis/RuntimeData.h"

#include <cstdint>
#include <string>
#include <vector>

class ProjectData;

// The runtime file (".kvt"): the little-endian binary form of the sounds and settings
// that the game engine plays.

constexpr uint32_t KvtMagic = 0x6b767420;
constexpr uint32_t KvtVersion = 17;  // written
constexpr uint32_t KvtOldestVersion = 14;
constexpr uint32_t KvtHeaderSize = 56;
// Longest loop a runtime file may hold, in samples.
constexpr uint32_t KvtMaxLoopSamples = 0x7FFFF;

// Validates the project for mode 1 (granular) or 2 (steady loop) and writes it to path.
// False when nothing was written.
bool exportRuntimeData(const std::string& path, ProjectData& project, int mode, bool verbose);

// The validation of exportRuntimeData; prepares the ramps and completes the load points.
bool checkExportData(ProjectData& project, int mode, bool verbose);

// The file image that exportData writes.
std::vector<uint8_t> buildKvtImage(int mode, const GranularSynthesisRuntimeSettings& acceleration,
                                   const GranularSynthesisRuntimeSettings& deceleration,
                                   const SteadyLoopRuntimeSettings& loops, const StaticSoundRuntimeSettings& start,
                                   const StaticSoundRuntimeSettings& startAlternative,
                                   const StaticSoundRuntimeSettings& stop, const LoadSimulationRuntimeSettings& load,
                                   int fadeMaxTimeMs, const SteadyLoopRuntimeSettings& exhaustLoops,
                                   const LoadSimulationRuntimeSettings& exhaustLoad);

// The size of that image in bytes, without building it.
uint64_t measureKvtImage(int mode, const GranularSynthesisRuntimeSettings& acceleration,
                         const GranularSynthesisRuntimeSettings& deceleration, const SteadyLoopRuntimeSettings& loops,
                         const StaticSoundRuntimeSettings& start, const StaticSoundRuntimeSettings& startAlternative,
                         const StaticSoundRuntimeSettings& stop, const LoadSimulationRuntimeSettings& load,
                         int fadeMaxTimeMs, const SteadyLoopRuntimeSettings& exhaustLoops,
                         const LoadSimulationRuntimeSettings& exhaustLoad);

// Writes the file in the current version. The file is replaced only when every byte was
// written; on failure any earlier file stays as it was.
bool exportData(int mode, const GranularSynthesisRuntimeSettings& acceleration,
                const GranularSynthesisRuntimeSettings& deceleration, const SteadyLoopRuntimeSettings& loops,
                const StaticSoundRuntimeSettings& start, const StaticSoundRuntimeSettings& startAlternative,
                const StaticSoundRuntimeSettings& stop, const LoadSimulationRuntimeSettings& load, int fadeMaxTimeMs,
                const SteadyLoopRuntimeSettings& exhaustLoops, const LoadSimulationRuntimeSettings& exhaustLoad,
                const std::string& path);

// Reads the file into container and prints its contents to the log channel.
bool importRuntimeData(const std::string& path, RuntimeData& container);

// Reads a file image of `size` bytes; path names it in messages. Bytes consumed, 0 on
// failure. Use a fresh container: the static sounds and load simulations are not reset.
uint32_t readKvtFile(RuntimeData& container, const char* path, const uint8_t* bytes, uint32_t size);
