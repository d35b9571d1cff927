#pragma once

// A recorded engine as a sound designer brings it, generated: one seamless loop of a
// harmonic-rich firing waveform with some noise, the five steady loops made from it by
// speed shifts (every other one reversed, so that neighbours are unrelated), and 10 s
// acceleration and deceleration ramps read from it at a smoothly moving rate, cut into
// grains and refined as the main frame does. The fundamental is RPM / 120.

#include "synthesis/GrainsExtractor.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <unordered_map>
#include <vector>

class EngineRecording
{
public:
    static constexpr double kRate = 44100.0;
    static constexpr double kTwoPi = 6.283185307179586;
    // 30 Hz (3600 RPM), twelve periods in the loop.
    static constexpr int kPeriod = 1470;
    static constexpr int kLoopSamples = 12 * kPeriod;
    // The steady loops' speeds; each covers 0.78 .. 1.3 of its root RPM, so neighbours overlap.
    static constexpr double kSpeeds[5] = {1.0, 1.45, 2.1, 3.05, 4.4};
    // The ramps' rates: 27 .. 108 Hz.
    static constexpr double kRampLowRate = 0.9;
    static constexpr double kRampHighRate = 3.6;
    static constexpr int kRampSamples = 441000;

    EngineRecording() : m_loop(kLoopSamples), m_noise(23)
    {
        // Each partial's level wanders by up to half from period to period (a whole number
        // of times over the loop), so no two firing strokes look alike, as in a recording.
        std::mt19937 generator(11);
        std::uniform_real_distribution<double> phase(0.0, kTwoPi);
        std::uniform_int_distribution<int> cycles(5, 9);
        for (int h = 0; h < kHarmonics; ++h)
        {
            m_phases[h] = phase(generator);
            m_wanderPhases[h] = phase(generator);
            m_wanderCycles[h] = cycles(generator);
        }
        double peak = 0.0;
        for (int i = 0; i < kLoopSamples; ++i)
            peak = std::max(peak, std::fabs(wave(i)));
        m_scale = 0.45 / peak;
        for (int i = 0; i < kLoopSamples; ++i)
            m_loop[static_cast<size_t>(i)] = at(i);
    }

    static double baseHz() { return kRate / kPeriod; }
    const std::vector<float>& loop() const { return m_loop; }

    // The loop at position p (samples, wrapping; the waveform is continuous in p, so any
    // rate reads it without interpolation), with fresh noise.
    float at(double p)
    {
        return static_cast<float>(m_scale * wave(p) + m_noiseLevel(m_noise));
    }

    // Steady loop k: the loop speed-shifted by kSpeeds[k] to a whole number of samples, so
    // that it still repeats seamlessly; odd ones reversed.
    std::vector<int16_t> steadyLoopSamples(int k, double& rootHz)
    {
        const int length = static_cast<int>(std::lround(kLoopSamples / kSpeeds[k]));
        rootHz = baseHz() * kLoopSamples / length;
        std::vector<int16_t> samples(static_cast<size_t>(length));
        for (int j = 0; j < length; ++j)
        {
            const float v = at(static_cast<double>(j) * kLoopSamples / length);
            const size_t to = static_cast<size_t>(k % 2 == 1 ? length - 1 - j : j);
            samples[to] = toInt16(v);
        }
        return samples;
    }

    SteadyLoopRuntimeSettings steadyLoops()
    {
        SteadyLoopRuntimeSettings settings;
        for (int k = 0; k < 5; ++k)
        {
            double rootHz = 0.0;
            const std::vector<int16_t> samples = steadyLoopSamples(k, rootHz);
            LoopData loop;
            loop.name = "loop" + std::to_string(k) + ".wav";
            loop.rpmRoot = static_cast<float>(rootHz * 120.0);
            loop.rpmMin = loop.rpmRoot * 0.78f;
            loop.rpmMax = loop.rpmRoot * 1.3f;
            loop.format = 0;
            loop.numSamples = static_cast<uint32_t>(samples.size());
            loop.bytes = loop.numSamples * 2;
            loop.pcmData.reset(new int16_t[samples.size()]);
            std::copy(samples.begin(), samples.end(), loop.pcmData.get());
            settings.loops.push_back(std::move(loop));
        }
        return settings;
    }

    // Rate of the ramp at progress u (0..1): from one end to the other with zero slope at
    // both, as an engine run up or down on a test bench.
    static double rampRate(int rampType, double u)
    {
        const double shape = u - std::sin(kTwoPi * u) / kTwoPi;
        const double from = rampType == 0 ? kRampLowRate : kRampHighRate;
        const double to = rampType == 0 ? kRampHighRate : kRampLowRate;
        return from + (to - from) * shape;
    }

    std::vector<int16_t> rampSamples(int rampType)
    {
        std::vector<int16_t> samples(kRampSamples);
        double position = 0.0;
        for (int i = 0; i < kRampSamples; ++i)
        {
            samples[static_cast<size_t>(i)] = toInt16(at(position));
            position += 0.5 * (rampRate(rampType, static_cast<double>(i) / kRampSamples) +
                               rampRate(rampType, static_cast<double>(i + 1) / kRampSamples));
        }
        return samples;
    }

    // The ramp tagged every 0.1 s with its fundamental, extracted and refined as the main
    // frame does, window 2 and a 20-sample crossfade.
    void makeRamp(GranularSynthesisSettings& ramp)
    {
        const int rampType = ramp.rampType;
        ramp.samples = rampSamples(rampType);
        ramp.sourceFileName = "ramp.wav";
        ramp.windowSize = 2;
        ramp.crossfade = 20;
        std::unordered_map<int, float> tags;
        auto hzAt = [&](int i) {
            return static_cast<float>(baseHz() * rampRate(rampType, static_cast<double>(i) / kRampSamples));
        };
        for (int x = 0; x < kRampSamples - 1; x += 4410)
            tags[x] = hzAt(x);
        tags[kRampSamples - 1] = hzAt(kRampSamples - 1);

        GrainSpanMap extracted;
        GrainFrequencyMap frequencies;
        ASSERT_TRUE(extractGrainsAndSave(tags, extracted, frequencies));
        ramp.setGrainsDataFromGranularSynthesis(rampType, extracted, frequencies);
        GrainsExtractor extractor;
        GrainSpanMap refined;
        ASSERT_TRUE(extractor.refineGrains(ramp, ramp.sourceFileName, refined));
        ASSERT_TRUE(frequenciesAtGrainEnds(tags, refined, frequencies));
        ramp.setGrainsDataFromGranularSynthesis(rampType, refined, frequencies);
        ASSERT_TRUE(ramp.checkGrains());
    }

    static int16_t toInt16(float v)
    {
        return static_cast<int16_t>(std::lround(std::max(-1.0f, std::min(v, 1.0f)) * 32767.0f));
    }

private:
    static constexpr int kHarmonics = 30;

    double wave(double p) const
    {
        const double cycle = kTwoPi * p / kPeriod;
        const double along = kTwoPi * p / kLoopSamples;
        double sum = 0.0;
        for (int h = 0; h < kHarmonics; ++h)
        {
            const double wander = 1.0 + 0.5 * std::sin(m_wanderCycles[h] * along + m_wanderPhases[h]);
            sum += wander * std::cos((h + 1) * cycle + m_phases[h]) / (h + 1.0);
        }
        return sum;
    }

    std::vector<float> m_loop;
    double m_phases[kHarmonics] = {};
    double m_wanderPhases[kHarmonics] = {};
    int m_wanderCycles[kHarmonics] = {};
    double m_scale = 1.0;
    std::mt19937 m_noise;
    std::normal_distribution<double> m_noiseLevel{0.0, 0.003};
};
