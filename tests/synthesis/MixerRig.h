/*
 * Builds sounds, loops and ramps from constant or sine signals and wires them to a mixer, so that
 * a test can tell from the value of a rendered sample which sound it came from. The free functions
 * make one settings object each, the Rig constructor stores their results in its members, and
 * configure hands the members' addresses to the mixer. A test then pulls samples with one of the
 * two render helpers, which differ in how they treat a short block. Because the mixer works on
 * addresses, the Rig has to outlive its use and stay where it is.
 */
#pragma once

#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// The frame's model objects for the engine-sound mixer, made of constant or sine
// signals, and a mixer over them.

// Constant signals whose float values are exact: 16-bit sample / 32768.
inline constexpr int16_t kStartValue = 16384;         // 0.5
// The levels in this list differ in size or sign, so a plain sample names its sound. They are
// powers of two, so sums are exact in float as well: engine plus exhaust is 0.25 + 0.125 = 0.375.
inline constexpr int16_t kAlternativeValue = -8192;   // -0.25
inline constexpr int16_t kStopValue = -16384;         // -0.5
inline constexpr int16_t kEngineValue = 8192;         // 0.25
inline constexpr int16_t kDecelerationValue = -4096;  // -0.125
inline constexpr int16_t kExhaustValue = 4096;        // 0.125

// Maps the 16-bit range to -1 up to just below 1: -32768 gives -1 and 8192 gives 0.25. Dividing by
// a power of two loses no precision, so tests can compare the result exactly.
inline float asFloat(int16_t value)
{
    return static_cast<float>(value) / 32768.0f;
}

// With numSamples at 0 no buffer is allocated and bytes is not set, which gives a named sound that
// has no data.
inline StaticSoundRuntimeSettings constantSound(uint32_t numSamples, int16_t value, int fadeMs, int rpm = 0)
{
    StaticSoundRuntimeSettings sound;
    sound.name = "sound.wav";
    sound.format = 0;
    sound.numSamples = numSamples;
    if (numSamples > 0)
    {
        // Two bytes per 16-bit sample, so 2000 samples take 4000 bytes.
        sound.bytes = numSamples * 2;
        sound.pcmData.reset(new int16_t[numSamples]);
        std::fill(sound.pcmData.get(), sound.pcmData.get() + numSamples, value);
    }
    sound.fadeMs = fadeMs;
    sound.rpm = rpm;
    return sound;
}

// The fields promise 1000 samples of Ogg data, but the buffer holds 64 zero bytes, set by the
// empty parentheses after new. An Ogg page has to start with the letters OggS, so decoding this
// sound must fail.
inline StaticSoundRuntimeSettings brokenOggSound()
{
    StaticSoundRuntimeSettings sound;
    sound.name = "broken.ogg";
    sound.format = 1;
    sound.numSamples = 1000;
    sound.bytes = 64;
    sound.oggData.reset(new uint8_t[64]());
    return sound;
}

// For an Ogg sound the two sizes mean different things: bytes is the length of the encoded data,
// while numSamples is the number of frames it decodes to. The stream is mono at 44100 Hz.
inline StaticSoundRuntimeSettings oggSound(uint32_t frames, int fadeMs)
{
    const std::string ogg = encodeOgg(sineFrames(frames, 44100, {220.0}, 0.5), 1, 44100);
    StaticSoundRuntimeSettings sound;
    sound.name = "sound.ogg";
    sound.format = 1;
    sound.bytes = static_cast<uint32_t>(ogg.size());
    sound.oggData.reset(new uint8_t[ogg.size()]);
    std::memcpy(sound.oggData.get(), ogg.data(), ogg.size());
    sound.numSamples = frames;
    sound.fadeMs = fadeMs;
    return sound;
}

// A constant has no jump where the loop wraps and keeps its value at whatever speed it is played,
// so the RPM a test asks for doesn't change the expected sample.
inline LoopData constantLoop(int16_t value, float rpmMin, float rpmMax, float rpmRoot)
{
    constexpr uint32_t kSamples = 4096;
    LoopData loop;
    loop.name = "loop.wav";
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.format = 0;
    loop.numSamples = kSamples;
    loop.bytes = kSamples * 2;
    loop.pcmData.reset(new int16_t[kSamples]);
    std::fill(loop.pcmData.get(), loop.pcmData.get() + kSamples, value);
    return loop;
}

// The tone has rpmRoot / 30 Hz, two periods per revolution. At 3000 RPM that is 100 Hz, and the
// 22050 samples last half a second, so the loop holds 50 whole periods and wraps without a jump.
inline LoopData oggLoop(float rpmMin, float rpmMax, float rpmRoot)
{
    constexpr uint32_t kSamples = 22050;
    const std::string ogg = encodeOgg(sineFrames(kSamples, 44100, {rpmRoot / 30.0}, 0.4), 1, 44100);
    LoopData loop;
    loop.name = "loop.ogg";
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.format = 1;
    loop.numSamples = kSamples;
    loop.bytes = static_cast<uint32_t>(ogg.size());
    loop.oggData.reset(new uint8_t[ogg.size()]);
    std::memcpy(loop.oggData.get(), ogg.data(), ogg.size());
    return loop;
}

// A ramp of 20 grains of 100 constant samples; window 0 repeats the nearest grain
// unchanged, so the generator plays the constant.
inline GranularSynthesisRuntimeSettings constantRamp(int16_t value, int rampType)
{
    GranularSynthesisRuntimeSettings ramp;
    ramp.rampType = rampType;
    ramp.windowSize = 0;
    ramp.crossfade = 10;
    ramp.samples.assign(2000, value);
    for (int g = 0; g < 20; ++g)
    {
        GrainData grain;
        // Both indexes are inclusive: grain 0 covers 0 to 99, grain 1 covers 100 to 199 and the
        // last one 1900 to 1999, which uses up the 2000 samples without a gap.
        grain.wavStartIndex = g * 100;
        grain.wavEndIndex = g * 100 + 99;
        // Type 0 rises from 1000 to 2900 RPM and the other type falls from 2900 to 1000. Both
        // cover the same range, so the limits set after the loop fit either one.
        grain.rpm = rampType == 0 ? 1000.0f + 100.0f * g : 2900.0f - 100.0f * g;
        grain.enable = true;
        ramp.grains.push_back(grain);
    }
    ramp.rpmMin = 1000.0f;
    ramp.rpmMax = 2900.0f;
    ramp.grainLengthMin = 100;
    ramp.grainLengthMax = 100;
    return ramp;
}

// The frame's model objects and a mixer over them. The defaults: a constant engine loop
// for 1000..5000 RPM plus a constant exhaust loop, neutral load simulations, a start
// sound of 2000 samples with a 10 ms (441-sample) crossfade and a stop sound of 3000
// samples with a 20 ms (882-sample) crossfade.
struct Rig
{
    Rig()
    {
        engineLoops.loops.push_back(constantLoop(kEngineValue, 1000.0f, 5000.0f, 3000.0f));
        exhaustLoops.loops.push_back(constantLoop(kExhaustValue, 1000.0f, 5000.0f, 3000.0f));
        start = constantSound(2000, kStartValue, 10, 2000);
        // Length, level and RPM all differ from those of the start sound, so a test can see which
        // of the two was played.
        startAlternative = constantSound(1500, kAlternativeValue, 10, 2500);
        stop = constantSound(3000, kStopValue, 20);
        acc = constantRamp(kEngineValue, 0);
        dec = constantRamp(kDecelerationValue, 1);
    }

    // Passes pointers to the members, not copies, and returns the mixer's own result, which a test
    // should check before it renders.
    bool configure(int mode)
    {
        return mixer.configure(mode, &acc, &dec, &engineLoops, &start, &startAlternative, &stop, &engineLoad,
                               &exhaustLoad, &exhaustLoops, &fadeMaxTimeMs);
    }

    // Calls render with blocks of `block` samples until one delivers less (or `calls` ran).
    std::vector<float> renderUntilShort(uint32_t block, int calls)
    {
        std::vector<float> all;
        std::vector<float> buffer(block);
        for (int c = 0; c < calls; ++c)
        {
            // Just the first got samples are appended, because the rest of the buffer may still
            // hold the block before. If 2000 samples are left and block is 1024, the calls give
            // 1024 and 976, and the second one ends the loop.
            const uint32_t got = mixer.render(block, buffer.data());
            all.insert(all.end(), buffer.begin(), buffer.begin() + got);
            if (got < block)
                break;
        }
        return all;
    }

    // For stretches where the mixer must not run dry: a short block is reported with its call
    // number but still appended, and rendering goes on. It uses EXPECT because a fatal assertion
    // can't be used in a function that returns a value.
    std::vector<float> renderBlocks(int calls, uint32_t block = 1024)
    {
        std::vector<float> all;
        std::vector<float> buffer(block);
        for (int c = 0; c < calls; ++c)
        {
            const uint32_t got = mixer.render(block, buffer.data());
            EXPECT_EQ(block, got) << "call " << c;
            all.insert(all.end(), buffer.begin(), buffer.begin() + got);
        }
        return all;
    }

    // Members are destroyed in reverse order of declaration, so new settings that the mixer points
    // at belong above it in this list.
    GranularSynthesisRuntimeSettings acc;
    GranularSynthesisRuntimeSettings dec;
    SteadyLoopRuntimeSettings engineLoops;
    SteadyLoopRuntimeSettings exhaustLoops;
    StaticSoundRuntimeSettings start;
    StaticSoundRuntimeSettings startAlternative;
    StaticSoundRuntimeSettings stop;
    LoadSimulationRuntimeSettings engineLoad;
    LoadSimulationRuntimeSettings exhaustLoad;
    uint32_t fadeMaxTimeMs = 0;
    // Last, so it goes before the settings it points at.
    EngineSoundMixer mixer;
};
