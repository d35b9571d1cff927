#pragma once

#include <functional>
#include <string>
#include <vector>

class GranularSynthesisSettings;
class StaticSoundRuntimeSettings;
class SteadyLoopRuntimeSettings;

// The parts of the project that an import fills from a runtime file and then
// points at the sound files it writes.
struct ImportTargets
{
    StaticSoundRuntimeSettings* start = nullptr;
    StaticSoundRuntimeSettings* startAlternative = nullptr;
    StaticSoundRuntimeSettings* stop = nullptr;
    SteadyLoopRuntimeSettings* engineLoops = nullptr;
    SteadyLoopRuntimeSettings* exhaustLoops = nullptr;
    GranularSynthesisSettings* acceleration = nullptr;
    GranularSynthesisSettings* deceleration = nullptr;
};

struct ImportedFiles
{
    // The files written, in the order they were written.
    std::vector<std::string> written;
    // What could not be written: the file's path, or the loop that has no valid name.
    std::vector<std::string> failed;
};

// Asked about each file that exists already; true replaces it.
using OverwriteQuestion = std::function<bool(const std::string& path)>;

// Writes the sounds of the targets into the sound folder, named after the
// runtime file (ImportFileNames): the start, alternative start and stop sounds,
// the engine loops, the exhaust loops, then the two ramps, each only when it
// holds data. A written sound takes the file as its name. An existing file that
// may not be replaced is used as it is: a static sound or a loop takes the
// file's name, a ramp reads its recording back from it. A static sound or a
// ramp whose file fails, or whose file is a link (never written through), keeps
// its name; a loop takes the file's name in every case. Either is listed as failed.
// Then each ramp gets the editor's view of its grains: one base-frequency tag
// per enabled grain (its start sample -> 44100 / its length, in Hz) when it has
// grains, and its disabled grains as the filter list.
ImportedFiles writeImportedSounds(const ImportTargets& targets, const std::string& soundFolder,
                                  const std::string& baseName, const OverwriteQuestion& mayOverwrite);
