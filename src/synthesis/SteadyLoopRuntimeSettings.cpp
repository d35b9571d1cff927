/*
 * Keeps a list of loops in ascending rpmRoot order and checks that neighbours meet. addLoopData
 * first tests the new loop's own RPMs, which costs the list nothing on failure, then inserts it
 * and tests the pairs. A pair that fails empties the list, so loops must be added in an order
 * where each intermediate list is already valid.
 */
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include "base/Logger.h"
#include "synthesis/RuntimeSettingsFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

bool checkLoopRpmBounds(const LoopData& loop, const char* listName, uint32_t number, std::string* problem)
{
    const struct
    {
        const char* field;
        float value;
    } rpms[] = {{"RPM Min", loop.rpmMin}, {"RPM Max", loop.rpmMax}, {"RPM Root", loop.rpmRoot}};
    for (const auto& rpm : rpms)
    {
        // Both bounds are allowed: 0 and 100000 pass. isfinite turns away NaN and infinities. The
        // first bad value ends the check, so one problem is reported per call.
        if (std::isfinite(rpm.value) && rpm.value >= 0.0f && rpm.value <= kMaxLoopRpm)
            continue;
        char text[160];
        std::snprintf(text, sizeof(text), "%s=%.0f is not a number from 0 to %.0f", rpm.field,
                      static_cast<double>(rpm.value), static_cast<double>(kMaxLoopRpm));
        Logger::instance()->error("Error: %s %u%s%s%s: %s.\n", listName, number, loop.name.empty() ? "" : " ('",
                                  loop.name.c_str(), loop.name.empty() ? "" : "')", text);
        if (problem != nullptr)
            *problem = text;
        return false;
    }
    return true;
}

void SteadyLoopRuntimeSettings::clear()
{
    loops.clear();
}

bool SteadyLoopRuntimeSettings::addLoopData(LoopData loop)
{
    if (!checkLoopRpmBounds(loop, "Loop", static_cast<uint32_t>(loops.size() + 1)))
        return false;
    const auto byRoot = [](const LoopData& a, const LoopData& b) { return a.rpmRoot < b.rpmRoot; };
    // Where the list is already in order (as every list built here is), the new loop
    // goes in after its equals, where a stable sort would put it, without sorting the
    // whole list again on every call: loading a long list stays close to linear.
    if (std::is_sorted(loops.begin(), loops.end(), byRoot))
    {
        // std::move is only a cast here and insert takes a reference, so upper_bound still reads
        // an intact rpmRoot whichever argument is evaluated first.
        loops.insert(std::upper_bound(loops.begin(), loops.end(), loop, byRoot), std::move(loop));
    }
    else
    {
        loops.push_back(std::move(loop));
        std::stable_sort(loops.begin(), loops.end(), byRoot);
    }

    // Writing the bound as i + 1 keeps a single loop from being compared with anything.
    for (size_t i = 0; i + 1 < loops.size(); ++i)
    {
        const LoopData& current = loops[i];
        const LoopData& next = loops[i + 1];
        bool valid = true;
        // Ranges may just touch: a loop ending at 2000 accepts a next one starting at 2000, but
        // not one starting at 2001.
        if (current.rpmMax < next.rpmMin)
        {
            Logger::instance()->error("Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs, loops are not "
                                      "crossing. Loop=%d @%d RPM Min > Loop=%d @%d RPM Max\n",
                                      static_cast<int>(i + 1), truncateToInt(next.rpmMin), static_cast<int>(i),
                                      truncateToInt(current.rpmMax));
            valid = false;
        }
        // Roots ascend, so this holds only when the next loop's own root also lies above its RPM
        // Max. Roots 3000 and 3200 with a next RPM Max of 2900 fail.
        if (current.rpmRoot > next.rpmMax)
        {
            Logger::instance()->error("Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs. Loop=%d @%d RPM "
                                      "Max< Loop=%d @%d RPM Root\n",
                                      static_cast<int>(i + 1), truncateToInt(next.rpmMax), static_cast<int>(i),
                                      truncateToInt(current.rpmRoot));
            valid = false;
        }
        if (!valid)
        {
            // clear is not virtual: this empties the loops alone, even when the object is a
            // SteadyLoopSettings that also holds notes.
            clear();
            return false;
        }
    }
    return true;
}

void SteadyLoopRuntimeSettings::print() const
{
    Logger* logger = Logger::instance();
    logger->log("==== SteadyLoopRuntimeSettings ====\n");
    logger->log("Number of steady loops=%d\n", static_cast<int>(loops.size()));
    for (const LoopData& loop : loops)
    {
        logger->log("filename=%s format=%s rpmRoot=%.2f rpmMin=%.2f rpmMax=%.2f curveAlpha=%.2f gainDb=%d "
                    "numSamples=%d bytes=%d\n",
                    soundFileNameOrNone(loop.name), soundFormatName(loop.format), loop.rpmRoot, loop.rpmMin,
                    loop.rpmMax, loop.curveAlpha, truncateToInt(linearGainToDb(loop.gain)),
                    static_cast<int>(loop.numSamples), static_cast<int>(loop.bytes));
    }
}
