// SoLoud::Core::mix of static mono voices (1 s sounds at 44100 Hz, looping) into a stereo
// output, at 44100 Hz (no resampling) and at 48000 Hz (resampled), with the per-voice
// metering on and off. One pass is what the output backend asks for with a 10 ms device
// period: 882 frames at 44100 Hz, 960 at 48000 Hz.
//   nsPerVoiceFrame: mixing time per voice and output frame
//   realTimeFactor:  seconds of audio mixed per second

#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <random>
#include <vector>

namespace
{
std::vector<float> oneSecondTone(uint32_t seed)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-0.05f, 0.05f);
    const double frequency = 80.0 + seed % 50 * 7.0;
    std::vector<float> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.4f * static_cast<float>(std::sin(2.0 * 3.14159265358979323846 * frequency * i / 44100.0)) +
                     uniform(random);
    return samples;
}
}

static void BM_CoreMix(benchmark::State& state)
{
    const unsigned int voices = static_cast<unsigned int>(state.range(0));
    const bool resampled = state.range(1) != 0;
    const bool metering = state.range(2) != 0;
    const unsigned int rate = resampled ? 48000 : 44100;
    const unsigned int frames = rate / 50;

    auto core = std::make_unique<SoLoud::Core>();
    core->mAudioThreadMutex = std::make_unique<std::recursive_mutex>();
    core->postinit(rate, frames, SoLoud::Core::CLIP_ROUNDOFF, SoLoud::Core::SPEAKERS_STEREO);
    core->setMaxActiveVoiceCount(256);
    core->mMeteringEnabled = metering;
    std::vector<std::unique_ptr<MemorySound>> sounds;
    for (unsigned int v = 0; v < voices; ++v)
    {
        sounds.push_back(std::make_unique<MemorySound>(oneSecondTone(v), 1));
        sounds.back()->mPlayLimit = 0;
        core->play(*sounds.back(), 1.0f / std::sqrt(static_cast<float>(voices)), 0.0f);
    }
    for (int b = 0; b < 20; ++b)
        core->mix(frames);

    const auto begin = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        core->mix(frames);
        benchmark::DoNotOptimize(core->mScratch.mData[frames - 1]);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    const double passes = static_cast<double>(state.iterations());
    state.counters["nsPerVoiceFrame"] = seconds * 1e9 / (passes * voices * frames);
    state.counters["realTimeFactor"] = passes * frames / rate / seconds;
}
BENCHMARK(BM_CoreMix)
    ->ArgNames({"voices", "resampled", "metering"})
    ->ArgsProduct({{1, 16, 64, 256}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);
