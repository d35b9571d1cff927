/*
 * Orders and checks the grains of a ramp recording, derives their length and RPM ranges, and hands
 * out samples as floats. The grain list is the shared state: prepareGrainDataForRuntime leaves it
 * in order of end sample, and the binary search in setFilterGrains relies on such an order.
 * checkGrains judges the crossfade against the stored shortest length, so that length must be set
 * before preparation, which replaces it only at its end.
 */
#include "synthesis/GranularSynthesisRuntimeSettings.h"

#include "base/Logger.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
// Takes 16-bit samples into -1.0 up to just under 1.0: -32768 gives -1.0, 16384 gives 0.5.
constexpr float kSampleScale = 1.0f / 32768.0f;
// Smallest RPM step used to keep neighbouring grains apart.
constexpr float kRpmNudge = 1e-6f;

// Ramp type 1 is a deceleration; every other value is treated as an acceleration.
bool isDeceleration(int rampType)
{
    return rampType == 1;
}

const char* rampName(int rampType)
{
    return isDeceleration(rampType) ? "DEC" : "ACC";
}

int64_t grainLength(const GrainData& grain)
{
    // Widened before subtracting so that extreme indices cannot overflow; 100..540 gives 441.
    return static_cast<int64_t>(grain.wavEndIndex) - grain.wavStartIndex + 1;
}
}

void GranularSynthesisRuntimeSettings::clear()
{
    // rampType, crossfade and windowSize keep their values. With grainLengthMin back at 0,
    // checkGrains refuses even a crossfade of 0 until a length is set.
    samples.clear();
    grains.clear();
    rpmMin = 0.0f;
    rpmMax = 0.0f;
    grainLengthMin = 0;
    grainLengthMax = 0;
}

void GranularSynthesisRuntimeSettings::setFilterGrains(const std::vector<int>& positions)
{
    // Each call replaces the earlier filter, so an empty position list enables every grain.
    for (GrainData& grain : grains)
        grain.enable = true;
    if (grains.empty())
        return;

    // Binary search over the grains in list order. A position outside every grain
    // still ends on a neighbouring grain, which is the one disabled.
    const int count = static_cast<int>(grains.size());
    for (int position : positions)
    {
        int low = 0;
        int high = count - 1;
        int middle = 0;
        // The loop stops once one candidate is left, without testing it. high may drop to low - 1,
        // but low stays a valid index. For grains 0..9, 10..19 and 20..29, position 25 tries grain
        // 1, moves low to 2 and ends there; position 5 sets high to 0 and ends on grain 0.
        while (middle < high)
        {
            middle = low + (high - low) / 2;
            const GrainData& grain = grains[static_cast<size_t>(middle)];
            if (position < grain.wavStartIndex)
                high = middle - 1;
            else if (position <= grain.wavEndIndex)
                break;
            else
                low = middle + 1;
            middle = low;
        }
        grains[static_cast<size_t>(middle)].enable = false;
    }
}

void GranularSynthesisRuntimeSettings::getGrainSamples(int grainIndex, float* out, int& count) const
{
    // Zeroed first so that every refusal reports no samples. out needs room for the whole grain; a
    // disabled grain is copied like an enabled one.
    count = 0;
    if (grainIndex < 0 || static_cast<size_t>(grainIndex) >= grains.size())
        return;
    const GrainData& grain = grains[static_cast<size_t>(grainIndex)];
    const int64_t sampleCount = static_cast<int64_t>(samples.size());
    if (grain.wavStartIndex < 0 || grain.wavEndIndex < grain.wavStartIndex || grain.wavEndIndex >= sampleCount)
        return;
    for (int32_t i = grain.wavStartIndex; i <= grain.wavEndIndex; ++i)
        out[i - grain.wavStartIndex] = samples[static_cast<size_t>(i)] * kSampleScale;
    count = grain.wavEndIndex - grain.wavStartIndex + 1;
}

void GranularSynthesisRuntimeSettings::getSamples(int first, int last, float* out, int& count) const
{
    // A refused range leaves out and count untouched.
    if (first < 0 || last < first || static_cast<int64_t>(last) >= static_cast<int64_t>(samples.size()))
        return;
    for (int i = first; i <= last; ++i)
        out[i - first] = samples[static_cast<size_t>(i)] * kSampleScale;
    count = last - first + 1;
}

bool GranularSynthesisRuntimeSettings::checkGrains() const
{
    if (grains.empty() || samples.empty())
        return false;

    char prefix[64];
    snprintf(prefix, sizeof(prefix), "GranularSynthesisRuntimeSettings::checkGrains:Error:%s", rampName(rampType));

    // A shortest grain of 441 samples admits a crossfade of up to 440; 64 bits keep the
    // subtraction from overflowing.
    if (static_cast<int64_t>(crossfade) > static_cast<int64_t>(grainLengthMin) - 1)
    {
        Logger::instance()->error("%s: Crossfade size invalid %d.\n", prefix, crossfade);
        return false;
    }
    // Unsigned on purpose: a negative window size is invalid too.
    if (static_cast<uint32_t>(windowSize) > grains.size())
    {
        Logger::instance()->error("%s: Window grain size invalid %d.\n", prefix, windowSize);
        return false;
    }
    return true;
}

bool GranularSynthesisRuntimeSettings::prepareGrainDataForRuntime()
{
    if (grains.empty())
        return false;

    const bool deceleration = isDeceleration(rampType);
    char prefix[80];
    snprintf(prefix, sizeof(prefix), "GranularSynthesisRuntimeSettings::prepareGrainDataForRuntime:%s",
             rampName(rampType));

    if (samples.empty())
    {
        Logger::instance()->error("%s: Error: No ramp data.\n", prefix);
        return false;
    }

    // In RPM order, an enabled grain whose RPM equals that of its enabled predecessor
    // (within the step) moves one step from its own RPM in the direction the ramp runs.
    // Grains of equal RPM keep their list order, which is normally their time order.
    std::stable_sort(grains.begin(), grains.end(),
                     [](const GrainData& a, const GrainData& b) { return a.rpm < b.rpm; });
    // Needs the RPM sort above, which brings grains of similar RPM side by side; in time order
    // they could lie apart.
    for (size_t i = 0; i + 1 < grains.size(); ++i)
    {
        const GrainData& first = grains[i];
        GrainData& second = grains[i + 1];
        if (!first.enable || !second.enable)
            continue;
        if (std::fabs(second.rpm - first.rpm) <= kRpmNudge)
            second.rpm += deceleration ? -kRpmNudge : kRpmNudge;
    }

    // Back to time order; the end index compares unsigned.
    std::stable_sort(grains.begin(), grains.end(), [](const GrainData& a, const GrainData& b) {
        // A negative end index sorts last: -1 compares as 4294967295.
        return static_cast<uint32_t>(a.wavEndIndex) < static_cast<uint32_t>(b.wavEndIndex);
    });

    const unsigned numGrains = static_cast<unsigned>(grains.size());
    // Equal RPMs pass in either direction. A failure returns with the grains in time order and any
    // moved RPMs in place, but with the stored lengths and RPM range as before.
    for (size_t i = 0; i + 1 < grains.size(); ++i)
    {
        const GrainData& first = grains[i];
        const GrainData& second = grains[i + 1];
        if (!first.enable || !second.enable)
            continue;
        if (!deceleration && first.rpm > second.rpm)
        {
            Logger::instance()->error("%s: Error: RPM incorrect order: grain %d rpm=%.2f > %d %.2f. numGrains=%u\n",
                                      prefix, static_cast<int>(i), first.rpm, static_cast<int>(i + 1), second.rpm,
                                      numGrains);
            print();
            return false;
        }
        if (deceleration && first.rpm < second.rpm)
        {
            Logger::instance()->error("%s: Error: RPM incorrect order: grain %d rpm=%.2f < %d %.2f. numGrains=%u\n",
                                      prefix, static_cast<int>(i), first.rpm, static_cast<int>(i + 1), second.rpm,
                                      numGrains);
            return false;
        }
    }

    // Checked against the lengths of the previous run or of the grain extraction.
    if (!checkGrains())
        return false;

    // Disabled grains count towards both lengths. The next checkGrains call compares the crossfade
    // with this new minimum.
    int64_t shortest = grainLength(grains.front());
    int64_t longest = shortest;
    for (const GrainData& grain : grains)
    {
        shortest = std::min(shortest, grainLength(grain));
        longest = std::max(longest, grainLength(grain));
    }
    grainLengthMin = static_cast<int>(shortest);
    grainLengthMax = static_cast<int>(longest);
    // The range is read from the ends of the time order, not searched for: an acceleration has its
    // lowest RPM first, a deceleration its lowest last.
    rpmMin = deceleration ? grains.back().rpm : grains.front().rpm;
    rpmMax = deceleration ? grains.front().rpm : grains.back().rpm;
    return true;
}

void GranularSynthesisRuntimeSettings::print() const
{
    Logger* logger = Logger::instance();
    logger->log("==== GranularSynthesisRuntimeSettings ====\n");
    logger->log("Ramp type=%d\n", rampType);
    logger->log("Num grains=%d\n", static_cast<int>(grains.size()));
    // Without grains the log ends here, leaving out the window, crossfade and range lines.
    if (grains.empty())
        return;
    for (size_t i = 0; i < grains.size(); ++i)
    {
        const GrainData& grain = grains[i];
        logger->log("\tid=%d wavStartIndex=%d wavEndIndex=%d rpm=%.2f enable=%d\n", static_cast<int>(i),
                    grain.wavStartIndex, grain.wavEndIndex, grain.rpm, grain.enable ? 1 : 0);
    }
    logger->log("window size=%d\n", windowSize);
    logger->log("crossfade size=%d\n", crossfade);
    logger->log("min/max grain size=%d %d\n", grainLengthMin, grainLengthMax);
    logger->log("min/max RPM=%.2f %.2f\n", rpmMin, rpmMax);
}
