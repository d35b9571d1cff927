#pragma once

#include "synthesis/LoopData.h"

#include <cstdint>
#include <string>
#include <vector>

class KvtByteWriter;

// Highest RPM a loop may hold: far above any engine, and low enough that the
// views' work over an RPM range stays small.
constexpr float kMaxLoopRpm = 100000.0f;

// True when the loop's RPM Min, Max and Root are numbers from 0 to kMaxLoopRpm;
// otherwise logs an error naming the loop ("<listName> <number>", its file when
// it has one) and the RPM that is out of bounds.
// problem, when given, receives the same in words.
bool checkLoopRpmBounds(const LoopData& loop, const char* listName, uint32_t number,
                        std::string* problem = nullptr);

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
    // A loop whose RPMs are out of bounds is refused (the list stays as it was);
    // loops that do not overlap empty the whole list. False on either fault.
    bool addLoopData(LoopData loop);

    void print() const;

    // ---- Runtime file (.kvt) section ----
    // Appends `count` loop records of a file of the given version read at `section`, which
    // lies at `offset` in a file of `fileSize` bytes. Bytes consumed, or -1.
    int64_t readKvt(const uint8_t* section, uint64_t offset, uint64_t fileSize, uint32_t count, uint32_t version);
    // Appends one record per loop in the current layout.
    void writeKvt(KvtByteWriter& out) const;
    // ---- end of runtime file section ----

    std::vector<LoopData> loops;
};
