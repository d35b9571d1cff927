#pragma once

#include "support/SoundFixtures.h"
#include "synthesis/LoopData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// A PCM steady loop of ten periods of a sine at frequency (Hz), 44.1 kHz, so
// that it repeats seamlessly.
inline LoopData pcmSineLoop(double frequency, float rpmMin, float rpmMax, float rpmRoot, double amplitude = 0.5)
{
    const uint32_t samples = static_cast<uint32_t>(std::lround(10.0 * 44100.0 / frequency));
    const std::vector<int16_t> pcm = toPcm16(sineFrames(samples, 44100, {frequency}, amplitude));
    LoopData loop;
    loop.name = "sine.wav";
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.format = 0;
    loop.numSamples = samples;
    loop.bytes = samples * 2;
    loop.pcmData.reset(new int16_t[samples]);
    std::copy(pcm.begin(), pcm.end(), loop.pcmData.get());
    return loop;
}
