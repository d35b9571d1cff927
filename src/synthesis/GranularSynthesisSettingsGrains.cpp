// The grain extraction's hand-over into a ramp's settings.

#include "synthesis/GranularSynthesisSettings.h"

#include "base/Logger.h"

#include <algorithm>
#include <cstdint>
#include <limits>

// Places each grain in the slot of its map index, sorts the slots by end sample, then derives the
// ranges from the sorted list.
void GranularSynthesisSettings::setGrainsDataFromGranularSynthesis(int type, const GrainSpanMap& spans,
                                                                   const GrainFrequencyMap& frequencies)
{
    if (frequencies.empty())
    {
        Logger::instance()->error("GranularSynthesisSettings::setGrainsDataFromGranularSynthesis: input empty.\n");
        return;
    }

    grains.clear();
    rpmMin = 0.0f;
    rpmMax = 0.0f;
    grainLengthMin = 0;
    grainLengthMax = 0;
    GranularSynthesisRuntimeSettings::rampType = type;

    GrainData blank;
    blank.enable = true;
    // The smaller map limits the slots: 5 spans and 4 frequencies give slots 0..3, and span 4 is
    // skipped.
    grains.assign(std::min(spans.size(), frequencies.size()), blank);
    // An index the list has no room for (the maps' keys are not 0..size-1) is
    // skipped rather than written past the end.
    for (const auto& [index, span] : spans)
    {
        if (index < 0 || static_cast<size_t>(index) >= grains.size())
            continue;
        const auto frequency = frequencies.find(index);
        if (frequency == frequencies.end())
            continue;
        GrainData& grain = grains[static_cast<size_t>(index)];
        // span.end is inclusive, hence the + 1: end 999 and length 200 start at 800. The 64-bit
        // type keeps the intermediate difference from overflowing.
        grain.wavStartIndex = static_cast<int32_t>(static_cast<int64_t>(span.end) - span.length + 1);
        grain.wavEndIndex = span.end;
        grain.rpm = frequency->second * 120.0f;
        grain.enable = true;
    }
    std::stable_sort(grains.begin(), grains.end(),
                     [](const GrainData& a, const GrainData& b) { return a.wavEndIndex < b.wavEndIndex; });

    int64_t shortest = std::numeric_limits<int32_t>::max();
    int64_t longest = 0;
    for (const GrainData& grain : grains)
    {
        const int64_t length = static_cast<int64_t>(grain.wavEndIndex) - grain.wavStartIndex + 1;
        shortest = std::min(shortest, length);
        // The sound generator sizes its grain buffer from this maximum, and a longer grain would
        // be cut to fit.
        longest = std::max(longest, length);
    }
    grainLengthMin = static_cast<int>(shortest);
    grainLengthMax = static_cast<int>(longest);

    if (!grains.empty())
    {
        const bool deceleration = type == 1;
        // Reads the two ends of the time order instead of searching: a deceleration from 6000 to
        // 900 rpm has its minimum at the back.
        rpmMin = deceleration ? grains.back().rpm : grains.front().rpm;
        rpmMax = deceleration ? grains.front().rpm : grains.back().rpm;
    }

    // The new grains all start enabled, so the disabled ones are found again by sample position,
    // which still has a meaning when the grain indices have shifted.
    if (!filterGrains.empty())
        setFilterGrains(filterGrains);
}
