#include "synthesis/GranularSynthesisSoundGenerator.h"

#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/RuntimeSettingsTables.h"
#include "synthesis/UniformDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr float kSampleScale = 1.0f / 32768.0f;
constexpr float kFractionScale = 1.0f / 4096.0f;
constexpr int64_t kFractionMask = 0xfff;
// Longest recording in samples; as a stretch factor it keeps every step inside an i32.
constexpr float kMaxStepRatio = 524287.0f;

int64_t lengthOf(const GrainData& grain)
{
    return static_cast<int64_t>(grain.wavEndIndex) - grain.wavStartIndex + 1;
}
}

int32_t findGrainForRpm(const std::vector<GrainData>& grains, int rampType, float rpm)
{
    const int32_t n = static_cast<int32_t>(grains.size());
    if (n == 0)
        return -1;

    // Bisection towards the grain of equal RPM; an exact match on an enabled grain is the
    // answer, on a disabled one it only fixes where the neighbours are looked for.
    int32_t lo = 0;
    int32_t hi = n - 1;
    if (rampType == 0 || rampType == 1)
    {
        const bool rising = rampType == 0;
        while (lo < hi)
        {
            const int32_t mid = (lo + hi) / 2;
            const GrainData& grain = grains[static_cast<size_t>(mid)];
            const float v = grain.rpm;
            if (rpm == v)
            {
                if (grain.enable)
                    return mid;
                lo = mid;
                break;
            }
            if ((rpm < v) == rising)
                hi = mid - 1;
            else
                lo = mid + 1;
        }
    }

    int32_t prev = lo - 1;
    while (prev >= 0 && !grains[static_cast<size_t>(prev)].enable)
        --prev;
    int32_t next = lo + 1;
    while (next < n && !grains[static_cast<size_t>(next)].enable)
        ++next;

    auto distance = [&](int32_t index) { return std::fabs(rpm - grains[static_cast<size_t>(index)].rpm); };
    int32_t result;
    if (prev < 0)
        result = next < n ? next : 0;
    else if (next < n && !(distance(prev) < distance(next)))
        result = next;
    else
        result = prev;

    if (grains[static_cast<size_t>(lo)].enable && distance(lo) < distance(result))
        result = lo;
    return result;
}

int32_t grainStep(int64_t sourceLength, int64_t targetLength)
{
    float ratio = static_cast<float>(sourceLength) / static_cast<float>(targetLength);
    // Also catches the infinity and NaN of a zero target length.
    if (!(ratio < kMaxStepRatio))
        ratio = kMaxStepRatio;
    if (ratio < 0.0f)
        ratio = 0.0f;
    return static_cast<int32_t>(ratio * 4096.0f);
}

GranularSynthesisSoundGenerator::GranularSynthesisSoundGenerator() : random(&grainRandomGenerator()) {}

GranularSynthesisSoundGenerator::~GranularSynthesisSoundGenerator() = default;

void GranularSynthesisSoundGenerator::setSettings(const GranularSynthesisRuntimeSettings* ramp)
{
    settings = ramp;
    const int capacity = ramp != nullptr ? std::max(ramp->grainLengthMax, 0) : 0;
    grainBuffer.reset(capacity > 0 ? new float[static_cast<size_t>(capacity)]() : nullptr);
    grainBufferCapacity = static_cast<uint32_t>(capacity);
    reset();
}

float GranularSynthesisSoundGenerator::getMinRpm()
{
    return settings != nullptr ? settings->rpmMin : 0.0f;
}

float GranularSynthesisSoundGenerator::getMaxRpm()
{
    return settings != nullptr ? settings->rpmMax : 0.0f;
}

void GranularSynthesisSoundGenerator::setRpm(float value)
{
    if (value >= 0.0f)
        rpm = value;
}

void GranularSynthesisSoundGenerator::reset()
{
    rpm = -1.0f;
    lastRpm = -1.0f;
    grainIndex = -1;
    previousGrainIndex = -1;
    currentGrain = -1;
    restart();
}

void GranularSynthesisSoundGenerator::restart()
{
    bufferLength = 0;
    readPosition = 0;
}

// The RPM is looked up only when a grain runs out, so a new RPM never cuts a grain short.
// A ramp without grains, or a grain that synthesizes to nothing, ends the block in
// silence: the loop must not spin on a grain of length 0.
void GranularSynthesisSoundGenerator::render(uint32_t count, float* out)
{
    uint32_t written = 0;
    while (written < count)
    {
        if (readPosition >= bufferLength)
        {
            readPosition = 0;
            bufferLength = 0;
            if (settings == nullptr || settings->grains.empty())
                break;
            if (rpm != lastRpm || grainIndex == -1)
            {
                lastRpm = rpm;
                previousGrainIndex = grainIndex;
                grainIndex = findGrainForRpm(settings->grains, settings->rampType, rpm);
            }
            synthesizeGrains(settings->windowSize, settings->crossfade, grainBuffer.get(), bufferLength);
            if (bufferLength == 0)
                break;
        }
        const uint32_t n = std::min(bufferLength - readPosition, count - written);
        std::memcpy(out + written, grainBuffer.get() + readPosition, n * sizeof(float));
        readPosition += n;
        written += n;
    }
    if (written < count)
        std::fill(out + written, out + count, 0.0f);
}

GranularSynthesisSoundGenerator::GrainSpan GranularSynthesisSoundGenerator::spanOf(int32_t grain) const
{
    GrainSpan span;
    if (grain < 0 || static_cast<size_t>(grain) >= settings->grains.size())
        return span;
    const GrainData& data = settings->grains[static_cast<size_t>(grain)];
    const int64_t length = lengthOf(data);
    if (data.wavStartIndex < 0 || length <= 0 ||
        static_cast<int64_t>(data.wavEndIndex) >= static_cast<int64_t>(settings->samples.size()))
        return span;
    span.samples = settings->samples.data() + data.wavStartIndex;
    span.length = length;
    return span;
}

// Linear interpolation between sample idx - 1 and sample idx of the grain, idx being the
// integer part of the 20.12 position; positions outside the grain read its last sample.
float GranularSynthesisSoundGenerator::interp(const GrainSpan& grain, int64_t pos)
{
    if (grain.samples == nullptr)
        return 0.0f;
    int64_t idx = pos >> 12;
    if (pos < 0 || idx >= grain.length)
        idx = grain.length - 1;
    const float s1 = grain.samples[idx] * kSampleScale;
    const float s0 = idx > 0 ? grain.samples[idx - 1] * kSampleScale : s1;
    return (s1 - s0) * static_cast<float>(pos & kFractionMask) * kFractionScale + s0;
}

int32_t GranularSynthesisSoundGenerator::chooseGrain(int32_t windowSize)
{
    const int64_t count = static_cast<int64_t>(settings->grains.size());
    const int64_t lo = std::max<int64_t>(static_cast<int64_t>(grainIndex) - windowSize, 0);
    const int64_t hi = std::min<int64_t>(static_cast<int64_t>(grainIndex) + windowSize + 1, count);
    auto eligible = [&](int64_t i) { return settings->grains[static_cast<size_t>(i)].enable && i != currentGrain; };

    uint32_t k = 0;
    for (int64_t i = lo; i < hi; ++i)
        if (eligible(i))
            ++k;
    if (k == 0)
        return grainIndex;

    uint32_t r = drawUniform(*random, k);
    for (int64_t i = lo; i < hi; ++i)
    {
        if (!eligible(i))
            continue;
        if (r == 0)
            return static_cast<int32_t>(i);
        --r;
    }
    return grainIndex;
}

void GranularSynthesisSoundGenerator::copyGrainUnchanged(int32_t grain, float* buffer, uint32_t& outLength) const
{
    const GrainSpan span = spanOf(grain);
    if (span.samples == nullptr)
        return;
    int count = 0;
    if (span.length <= grainBufferCapacity)
    {
        settings->getGrainSamples(grain, buffer, count);
    }
    else
    {
        // grainLengthMax was out of date when the buffer was sized: keep what fits.
        const int first = settings->grains[static_cast<size_t>(grain)].wavStartIndex;
        settings->getSamples(first, first + static_cast<int>(grainBufferCapacity) - 1, buffer, count);
    }
    outLength = static_cast<uint32_t>(std::max(count, 0));
}

// One grain of Lg samples (the length of the grain matching the RPM, which sets the
// pitch). Output samples 0..X-1 crossfade linearly from the tail of the grain played last
// (C, stretched to the length of the previous target grain P) into the tail of the grain
// before the chosen one (B, stretched to Lg); samples X..Lg-1 read the chosen grain N
// from its start, stretched to Lg. Positions are 20.12 fixed point, held in 64 bits so
// that the stretch factors of a broken ramp cannot overflow them; for a valid ramp every
// position fits an i32 and the result is the same.
void GranularSynthesisSoundGenerator::synthesizeGrains(int32_t windowSize, int32_t crossfade, float* buffer,
                                                       uint32_t& outLength)
{
    outLength = 0;
    if (settings == nullptr)
        return;
    if (currentGrain == -1 || previousGrainIndex == -1)
    {
        currentGrain = grainIndex;
        previousGrainIndex = grainIndex;
    }

    if (windowSize == 0)
    {
        currentGrain = grainIndex;
        copyGrainUnchanged(grainIndex, buffer, outLength);
        return;
    }

    const int32_t chosen = chooseGrain(windowSize);
    const GrainSpan previous = spanOf(previousGrainIndex);
    const GrainSpan current = spanOf(currentGrain);
    const GrainSpan target = spanOf(grainIndex);
    const GrainSpan lead = spanOf(std::max(chosen - 1, 0));
    const GrainSpan next = spanOf(chosen);

    const int64_t stepOld = grainStep(current.length, previous.length);
    const int64_t stepLead = grainStep(lead.length, target.length);
    const int64_t stepNew = grainStep(next.length, target.length);

    // The grain never outgrows the buffer, and the crossfade never outgrows the grain.
    const int64_t length = std::min<int64_t>(std::max<int64_t>(target.length, 0), grainBufferCapacity);
    const int64_t fade = std::min<int64_t>(std::max(crossfade, 0), length);

    int64_t posOld = (previous.length - fade) * stepOld;
    int64_t posLead = (target.length - fade) * stepLead;
    float wOld = 1.0f;
    float wNew = 0.0f;
    // Only reached after the last sample when fade is 1, where 1/0 would be infinite.
    const float weightStep = fade > 1 ? 1.0f / static_cast<float>(fade - 1) : 0.0f;

    // Nothing precedes grain 0 in the recording, and its own tail does not join its start.
    // So the old grain's tail plays out alone, and the fade moves past the boundary: from
    // the grain that follows the old one in the recording into grain 0's start, both read
    // from their first sample, which keeps the two in phase and the period unchanged.
    const GrainSpan successor = spanOf(currentGrain + 1);
    const bool pastBoundary = chosen == 0 && fade > 0 && 2 * fade <= length && successor.samples != nullptr &&
                              next.samples != nullptr;
    int64_t i = 0;
    int64_t pos = 0;
    if (pastBoundary)
    {
        for (; i < fade; ++i)
        {
            buffer[i] = interp(current, posOld);
            posOld += stepOld;
        }
        int64_t posFollowing = 0;
        for (; i < 2 * fade; ++i)
        {
            buffer[i] = interp(next, pos) * wNew + interp(successor, posFollowing) * wOld;
            posFollowing += stepOld;
            pos += stepNew;
            wOld -= weightStep;
            wNew += weightStep;
        }
    }
    else
    {
        for (; i < fade; ++i)
        {
            buffer[i] = interp(lead, posLead) * wNew + interp(current, posOld) * wOld;
            posOld += stepOld;
            posLead += stepLead;
            wOld -= weightStep;
            wNew += weightStep;
        }
    }

    for (; i < length; ++i)
    {
        buffer[i] = interp(next, pos);
        pos += stepNew;
    }

    outLength = static_cast<uint32_t>(length);
    currentGrain = chosen;
}
