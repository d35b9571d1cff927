#pragma once

#include "synthesis/LoopData.h"

#include <vector>

// The steady loops of the engine or of the exhaust, kept sorted by rpmRoot. Copies
// are deep: every loop gets its own buffers.
class SteadyLoopRuntimeSettings
{
public:
    SteadyLoopRuntimeSettings() = default;
    ~SteadyLoopRuntimeSettings() = default;
    SteadyLoopRuntimeSettings(const SteadyLoopRuntimeSettings&) = default;
    SteadyLoopRuntimeSettings& operator=(const SteadyLoopRuntimeSettings&) = default;
    SteadyLoopRuntimeSettings(SteadyLoopRuntimeSettings&&) = default;
    SteadyLoopRuntimeSettings& operator=(SteadyLoopRuntimeSettings&&) = default;

    // Frees every loop and empties the list.
    void clear();

    // Takes the loop over, sorts the list and checks that neighbouring loops overlap.
    // A fault empties the whole list and returns false.
    bool addLoopData(LoopData loop);

    void print() const;

    std::vector<LoopData> loops;
};
