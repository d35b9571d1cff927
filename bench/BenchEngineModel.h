#pragma once

#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/RuntimeSettingsTables.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include "support/SoundFixtures.h"

#include "BenchRamps.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

// The engine model the engine-sound benchmarks play: ramps, six Ogg loops for the engine
// and six for the exhaust, load simulations with every stage on, no start or stop sound;
// and the RPM and load a benchmark moves through block by block.
namespace bench
{
inline constexpr uint32_t kRate = 44100;
inline constexpr uint32_t kBlock = 1024;
inline constexpr double kBlockSeconds = static_cast<double>(kBlock) / kRate;  // 23.2 ms
inline constexpr double kTwoPi = 6.283185307179586;
// Blocks for one sweep from the lowest RPM to the highest (3 s of audio).
inline constexpr int kSweepBlocks = 129;
inline constexpr float kLowRpm = 6000.0f;
inline constexpr float kHighRpm = 12000.0f;

// Six Ogg Vorbis loops of 2 s, engine-like tones at their root RPM, whose ranges (0.7 to
// 1.45 times the root) overlap their neighbours'.
inline SteadyLoopRuntimeSettings makeLoops(uint32_t seed)
{
    const float roots[] = {4000.0f, 5600.0f, 7400.0f, 9200.0f, 11200.0f, 13500.0f};
    const uint32_t samples = 2 * kRate;
    std::mt19937 generator(seed);
    std::normal_distribution<float> noise(0.0f, 0.02f);
    SteadyLoopRuntimeSettings settings;
    for (float root : roots)
    {
        const double firing = root / 30.0;
        std::vector<float> tone(samples);
        for (uint32_t k = 0; k < samples; ++k)
        {
            double v = 0.0;
            for (int h = 1; h <= 8; ++h)
                v += 0.3 / h * std::sin(kTwoPi * firing * h * k / kRate + h);
            tone[k] = static_cast<float>(v) + noise(generator);
        }
        const std::string bytes = encodeOgg(tone, 1, kRate);
        LoopData loop;
        loop.name = "loop.ogg";
        loop.rpmMin = root * 0.7f;
        loop.rpmMax = root * 1.45f;
        loop.rpmRoot = root;
        loop.gain = 0.8f;
        loop.format = 1;
        loop.numSamples = samples;
        loop.bytes = static_cast<uint32_t>(bytes.size());
        loop.oggData.reset(new uint8_t[bytes.size()]);
        std::memcpy(loop.oggData.get(), bytes.data(), bytes.size());
        settings.loops.push_back(std::move(loop));
    }
    return settings;
}

// Every stage on: five load points, each with all 29 equalizer bands boosted or cut, the
// three distortion bands driven, the oscillator at depth and fading in with the RPM.
inline LoadSimulationRuntimeSettings makeLoadSimulation(float variation)
{
    LoadSimulationRuntimeSettings settings;
    settings.inputGain = 0.9f;
    settings.outputGain = 0.8f;
    settings.distortionBeforeEqualizer = variation > 0.5f;
    settings.lowMaxFrequency = 250.0f;
    settings.midMaxFrequency = 2500.0f;
    settings.lowType = 1;   // ARCTAN
    settings.midType = 6;   // SMOOTH
    settings.highType = 0;  // SINUS
    settings.lfoEnabled = true;
    settings.waveform = 1;
    settings.harmonic = 6;
    settings.fadeStartRpm = 6000.0f;
    settings.fadeEndRpm = 9000.0f;
    settings.fadeMinScale = 0.3f;
    settings.loadPoints.clear();
    for (int p = 0; p < 5; ++p)
    {
        LoadPoint point;
        point.load = -1.0f + 0.5f * static_cast<float>(p);
        point.lfoAmplitudeDb = 3.0f + static_cast<float>(p);
        point.lfoOffsetDb = -1.0f;
        for (int b = 0; b < EqBandFrequencyCount; ++b)
        {
            const float gain = 6.0f * std::sin(static_cast<float>(b) * 0.7f + static_cast<float>(p) + variation);
            point.bands.push_back({EqBandFrequencies[b], gain == 0.0f ? 0.5f : gain, 1.4f});
        }
        point.driveLow = 0.3f + 0.1f * static_cast<float>(p);
        point.driveMid = 0.2f + 0.1f * static_cast<float>(p);
        point.driveHigh = 0.4f + 0.1f * static_cast<float>(p);
        point.wet = 0.9f;
        point.dry = 0.1f;
        point.gainDb = -2.0f;
        settings.loadPoints.push_back(point);
    }
    return settings;
}

inline StaticSoundRuntimeSettings silentSound()
{
    StaticSoundRuntimeSettings sound;
    sound.name = "none";
    return sound;
}

struct Model
{
    Model()
        : acc(makeSweepRamp(0)), dec(makeSweepRamp(1)), engineLoops(makeLoops(1)), exhaustLoops(makeLoops(2)),
          engineLoad(makeLoadSimulation(0.0f)), exhaustLoad(makeLoadSimulation(1.0f)), start(silentSound()),
          startAlternative(silentSound()), stop(silentSound())
    {
    }

    // Neutral load simulations (no bands, no drive, oscillator at 0 dB), to tell the
    // generators' and the mixer's share from the load simulation's.
    LoadSimulationRuntimeSettings neutralEngineLoad;
    LoadSimulationRuntimeSettings neutralExhaustLoad;

    GranularSynthesisRuntimeSettings acc;
    GranularSynthesisRuntimeSettings dec;
    SteadyLoopRuntimeSettings engineLoops;
    SteadyLoopRuntimeSettings exhaustLoops;
    LoadSimulationRuntimeSettings engineLoad;
    LoadSimulationRuntimeSettings exhaustLoad;
    StaticSoundRuntimeSettings start;
    StaticSoundRuntimeSettings startAlternative;
    StaticSoundRuntimeSettings stop;
    uint32_t fadeMaxTimeMs = 1500;
};

inline Model& model()
{
    static Model instance;
    return instance;
}

// The RPM target of a block: up and down the range, one way per kSweepBlocks.
inline float sweepRpm(int64_t block)
{
    const int64_t phase = block % (2 * kSweepBlocks);
    const int64_t step = phase <= kSweepBlocks ? phase : 2 * kSweepBlocks - phase;
    return kLowRpm + (kHighRpm - kLowRpm) * static_cast<float>(step) / kSweepBlocks;
}

// The load target of a block: a slow swing through the whole range, so the load moves in
// most blocks and the granular mode changes ramps.
inline float swingLoad(int64_t block)
{
    return static_cast<float>(std::sin(static_cast<double>(block) * 0.05));
}
}
