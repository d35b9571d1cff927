/*
 * Takes loops one at a time through reading, transform, peak search and harmonic choice, and gives
 * a text when the resulting RPM lies in the loop's range. The sample and magnitude buffers are
 * shared by all loops of a call, so each step refills them before use.
 */
#include "sonovar/panels/logic/LoopEstimate.h"

#include "base/Logger.h"
#include "sonovar/panels/logic/LoopRowRules.h"
#include "synthesis/FFTUtil.h"
#include "synthesis/LoopData.h"
#include "synthesis/RecordingLoader.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

int loopFftSize(int count)
{
    if (count <= 0)
        return 0;
    int size = 1;
    // Doubles from 1: 1024 stays 1024, while 44100 gives 65536.
    while (size < count)
        size <<= 1;
    return size;
}

bool loopSamplesForEstimate(const LoopData& loop, std::vector<float>& samples)
{
    if (loop.format == 1)
        return loadAudioSamples(loop.name.c_str(), samples);
    if (loop.pcmData == nullptr)
        return false;
    samples.resize(loop.numSamples);
    // Full scale maps to -1 up to just under 1: -32768 becomes -1.
    for (uint32_t i = 0; i < loop.numSamples; ++i)
        samples[i] = static_cast<float>(loop.pcmData[i]) / 32768.0f;
    return true;
}

float loopPeakFrequency(FFTUtil& fft, const std::vector<float>& samples, std::vector<float>& magnitudes)
{
    const int count = static_cast<int>(samples.size());
    const int size = loopFftSize(count);
    // Fewer than two points leave no half spectrum, and the peak search would read an empty list.
    if (size < 2)
        return 0.0f;
    magnitudes.assign(static_cast<size_t>(size / 2), 0.0f);
    fft.computeFFT(samples.data(), count, size, magnitudes.data());
    // Starts at bin 0 and moves on a strictly larger value, so silence gives 0 Hz.
    size_t peak = 0;
    for (size_t k = 1; k < magnitudes.size(); ++k)
    {
        if (magnitudes[k] > magnitudes[peak])
            peak = k;
    }
    // With size 65536 a bin is about 0.673 Hz wide, so bin 186 gives about 125.16 Hz.
    return 44100.0f / static_cast<float>(size) * static_cast<float>(peak);
}

HarmonicChoice chooseHarmonicOrder(float peakFrequency, float rpmRoot)
{
    const long long root = truncateToIntHeld(static_cast<double>(rpmRoot));
    HarmonicChoice closest;
    long long closestDistance = -1;
    // A peak of 125 Hz with root 1500: order 5 gives 25 Hz and 3000 RPM, orders 6 to 9 give 2500,
    // 2142, 1875 and 1666, and order 10 gives 12.5 Hz and 1500, which is returned.
    for (int order = 5; order <= 14; ++order)
    {
        HarmonicChoice choice;
        choice.order = order;
        choice.f0 = peakFrequency / static_cast<float>(order);
        choice.rpm = truncateToIntHeld(static_cast<double>(choice.f0 * 120.0f));
        const long long distance = std::llabs(root - choice.rpm);
        // Every earlier order was 50 or more away, so the first one within 50
        // is also closer than all of them: it is taken at once.
        if (distance < 50)
            return choice;
        // The negative start value lets order 5 in; after that the strict comparison keeps the
        // lower order on a tie.
        if (closestDistance < 0 || distance < closestDistance)
        {
            closest = choice;
            closestDistance = distance;
        }
    }
    return closest;
}

std::string formatEstimate(float f0, int rpm)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%.2f/%d", static_cast<double>(f0), rpm);
    return text;
}

std::vector<std::string> estimateLoopFundamentals(FFTUtil& fft, const std::vector<LoopData>& loops, size_t rowCount)
{
    std::vector<std::string> texts;
    std::vector<float> samples;
    std::vector<float> magnitudes;
    for (size_t i = 0; i < loops.size() && i < rowCount; ++i)
    {
        // Added before anything can fail, so text i belongs to loop i even when the loop is
        // skipped.
        texts.emplace_back();
        const LoopData& loop = loops[i];
        if (!loopSamplesForEstimate(loop, samples))
            continue;
        if (samples.empty())
        {
            Logger::instance()->log("FFTUtil::findFundamentalFrequencySteadySound: Empty input\n");
            continue;
        }
        const HarmonicChoice choice = chooseHarmonicOrder(loopPeakFrequency(fft, samples, magnitudes), loop.rpmRoot);
        const float rpm = static_cast<float>(choice.rpm);
        // Both ends of the range count as inside.
        if (loop.rpmMin <= rpm && rpm <= loop.rpmMax)
            texts.back() = formatEstimate(choice.f0, choice.rpm);
    }
    return texts;
}
