/*
 * Synthesizes a rising tone and cuts the matching grain list for it. Both the samples and the
 * grain bounds take their frequency from chirpFrequencyAt, so a ramp fits its recording only when
 * both calls get the same seconds, startHz and endHz.
 */
#include "RampFixtures.h"

#include "support/SoundFixtures.h"
#include "support/TestSupport.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;
}

double chirpFrequencyAt(double sample, double seconds, double startHz, double endHz)
{
    // From 100 to 200 Hz over 2 seconds, sample 44100 is halfway and gives 150 Hz; past the end
    // the value stays at endHz.
    return startHz + (endHz - startHz) * std::min(sample / (seconds * kRate), 1.0);
}

std::vector<int16_t> harmonicChirp(double seconds, double startHz, double endHz, double silenceSeconds)
{
    const size_t tone = static_cast<size_t>(seconds * kRate);
    const size_t total = tone + static_cast<size_t>(silenceSeconds * kRate);
    std::vector<int16_t> samples(total, 0);
    double phase = 0.0;
    for (size_t i = 0; i < tone; ++i)
    {
        // The three levels add up to 0.85, so the scaled value cannot overflow 16 bits.
        const double value = 0.45 * std::sin(phase) + 0.25 * std::sin(2.0 * phase) + 0.15 * std::sin(3.0 * phase);
        samples[i] = static_cast<int16_t>(std::lround(value * 32767.0));
        // Adding up the phase per sample keeps the wave continuous while the frequency changes.
        phase += kTwoPi * chirpFrequencyAt(static_cast<double>(i), seconds, startHz, endHz) / kRate;
    }
    return samples;
}

void writeRampWav(const std::string& path, const std::vector<int16_t>& samples)
{
    writeFileBytes(path, pcm16Wav(samples, 1, 44100));
}

void cutChirpIntoGrains(GranularSynthesisSettings& ramp, double seconds, double startHz, double endHz,
                        bool disableSome)
{
    ramp.grains.clear();
    const int tone = static_cast<int>(seconds * kRate);
    int start = 0;
    while (true)
    {
        const double frequency = chirpFrequencyAt(start, seconds, startHz, endHz);
        const int length = static_cast<int>(std::lround(kRate / frequency));
        if (start + length > tone)
            break;
        GrainData grain;
        grain.wavStartIndex = start;
        // The end index is inclusive: at 100 Hz a grain at 0 is 441 samples long and ends at 440.
        grain.wavEndIndex = start + length - 1;
        grain.rpm = static_cast<float>(frequency * 120.0);
        // The size is read before the push, so indices 9, 19, 29 and so on are disabled.
        grain.enable = !(disableSome && ramp.grains.size() % 10 == 9);
        ramp.grains.push_back(grain);
        start += length;
    }
    // Needs at least one grain, so the tone must hold a full first period.
    ramp.rpmMin = ramp.grains.front().rpm;
    ramp.rpmMax = ramp.grains.back().rpm;
    ramp.updateFilterGrains();
}
