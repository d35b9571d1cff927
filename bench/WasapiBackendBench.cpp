/*
 * Measures what the audio output backend costs on top of mixing, using a virtual endpoint. One
 * benchmark stops the output thread and runs the passes itself on a stepped clock, subtracting the
 * mix times of two separate cores; the other leaves the thread running in real time and reads the
 * platform's underrun and latency figures. Both install the virtual platform before opening the
 * backend, and at the end close the backend before removing the platform.
 */
#include "audio/core/Core.h"
#include "audio/core/MemorySound.h"
#include "audio/core/WasapiBackend.h"
#include "platform/AudioPlatform.h"
#include "platform/VirtualAudioPlatform.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
using Clock = std::chrono::steady_clock;

std::unique_ptr<SoLoud::Core> makeCore()
{
    auto core = std::make_unique<SoLoud::Core>();
    core->mAudioThreadMutex = std::make_unique<std::recursive_mutex>();
    return core;
}

// A looping mono sine at 44.1 kHz, resampled to the 48 kHz output.
MemorySound loopingSine(float frequency)
{
    // One second of samples, so a whole-number frequency completes whole cycles and the loop joins
    // without a click. The callers pass 440 and 110 + 13 * i.
    std::vector<float> samples(44100);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = 0.2f * std::sin(6.2831853f * frequency * static_cast<float>(i) / 44100.0f);
    MemorySound sound(std::move(samples), 1, 44100.0f);
    sound.mPlayLimit = 0;
    return sound;
}

double microseconds(Clock::duration duration)
{
    // A floating-point duration keeps fractions of a microsecond.
    return std::chrono::duration<double, std::micro>(duration).count();
}
}

// One 1024-frame stereo pass on the stepped endpoint, run by the benchmark thread in place
// of the output thread, against the mix alone and the mix of one resampled, metered voice:
// backend_us (the pass beyond its mix) is to stay within one_voice_us.
static void BM_OutputPassBeyondMix(benchmark::State& state)
{
    auto platform = std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped);
    platform->setKeepRendered(false);
    VirtualEndpointConfig endpoint;
    endpoint.id = "out";
    endpoint.period = 106666;   // 512 frames at 48 kHz: passes of two periods, 1024 frames
    platform->addEndpoint(endpoint);
    platform->flushNotifications();
    installAudioPlatform(platform);
    std::unique_ptr<SoLoud::Core> core = makeCore();
    if (SoLoud::initWasapi(core.get(), 0, 4096, 0, 0) != SoLoud::SO_NO_ERROR)
    {
        state.SkipWithError("the virtual endpoint did not open");
        return;
    }
    core->setMaxActiveVoiceCount(256);
    SoLoud::WasapiBackend& backend = *static_cast<SoLoud::WasapiBackend*>(core->mBackendData);
    // Both events are signalled so that the output thread wakes and sees the stop even while
    // waiting for a buffer. After the join, this thread is the only caller of renderPass.
    backend.mStopEvent.signal();
    backend.mBufferEvent.signal();
    backend.mThread->join();
    backend.mThread.reset();
    // The reference cores mix 1024 frames, so the subtraction below holds only for a pass of the
    // same size.
    if (backend.mFramesPerPass != 1024)
    {
        state.SkipWithError("the pass is not 1024 frames");
        return;
    }

    std::unique_ptr<SoLoud::Core> empty = makeCore();
    empty->postinit(48000, 1024, SoLoud::Core::CLIP_ROUNDOFF, SoLoud::Core::SPEAKERS_STEREO);
    empty->setMaxActiveVoiceCount(256);
    std::unique_ptr<SoLoud::Core> oneVoice = makeCore();
    oneVoice->postinit(48000, 1024, SoLoud::Core::CLIP_ROUNDOFF, SoLoud::Core::SPEAKERS_STEREO);
    oneVoice->setMaxActiveVoiceCount(256);
    MemorySound sine = loopingSine(440.0f);
    oneVoice->play(sine);

    // One pass outside the figures, before the clock is first stepped.
    SoLoud::renderPass(&backend);
    double pass = 0;
    double mixEmpty = 0;
    double mixVoice = 0;
    bool failed = false;
    for (auto _ : state)
    {
        // In units of 100 ns, 1024 frames at 48 kHz last 213333.3; rounding up lets the last frame
        // finish.
        platform->tick(213334);   // 1024 frames played
        Clock::time_point begin = Clock::now();
        // renderPass stands on the left of the || so that it still runs after an earlier failure.
        failed = !SoLoud::renderPass(&backend) || failed;
        Clock::time_point passed = Clock::now();
        empty->mix(1024);
        Clock::time_point mixedEmpty = Clock::now();
        oneVoice->mix(1024);
        Clock::time_point mixedVoice = Clock::now();
        pass += microseconds(passed - begin);
        mixEmpty += microseconds(mixedEmpty - passed);
        mixVoice += microseconds(mixedVoice - mixedEmpty);
        // Only the pass counts as iteration time; the two reference mixes are left out.
        state.SetIterationTime(std::chrono::duration<double>(passed - begin).count());
    }
    if (failed)
        state.SkipWithError("a pass failed");
    const double passes = static_cast<double>(state.iterations());
    state.counters["pass_us"] = pass / passes;
    state.counters["mix_us"] = mixEmpty / passes;
    // With a pass of 30 us, an empty mix of 20 and a one-voice mix of 32, backend_us is 10 and
    // one_voice_us 12, which meets the goal.
    state.counters["backend_us"] = (pass - mixEmpty) / passes;
    state.counters["one_voice_us"] = (mixVoice - mixEmpty) / passes;
    // The sound is destroyed before its core, being declared later, so its voice is stopped while
    // both exist.
    oneVoice->stopAudioSource(sine);
    sine.mSoloud = nullptr;
    SoLoud::cleanupWasapi(core.get());
    installAudioPlatform(nullptr);
}
BENCHMARK(BM_OutputPassBeyondMix)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The output thread at real-time pace on the virtual endpoint with 64 resampled, metered
// voices for the given seconds: underruns (to stay 0) and the time from a period's wake
// to the release of its frames (99th percentile to stay under 2000 us).
static void BM_RealTimeOutput64Voices(benchmark::State& state)
{
    auto platform = std::make_shared<VirtualAudioPlatform>(VirtualClock::RealTime);
    platform->setKeepRendered(false);
    VirtualEndpointConfig endpoint;
    endpoint.id = "out";
    platform->addEndpoint(endpoint);
    platform->flushNotifications();
    installAudioPlatform(platform);
    std::unique_ptr<SoLoud::Core> core = makeCore();
    if (SoLoud::initWasapi(core.get(), 0, 4096, 0, 0) != SoLoud::SO_NO_ERROR)
    {
        state.SkipWithError("the virtual endpoint did not open");
        return;
    }
    core->setMaxActiveVoiceCount(256);
    std::vector<std::unique_ptr<MemorySound>> sounds;
    for (int i = 0; i < 64; ++i)
    {
        // Held by pointer, so each sound keeps its address while the vector grows; the core was
        // given a reference to it.
        sounds.push_back(std::make_unique<MemorySound>(loopingSine(110.0f + 13.0f * static_cast<float>(i))));
        core->play(*sounds.back(), 0.1f);
    }
    // The output thread has been running since initWasapi, so the figures gathered while the
    // voices were being started are dropped, and underruns are counted as a difference.
    platform->clearWakeToRelease();
    const uint64_t underrunsBefore = platform->underruns("out");
    // This thread only waits; the output thread does the work being measured.
    for (auto _ : state)
        std::this_thread::sleep_for(std::chrono::seconds(state.range(0)));
    state.counters["underruns"] = static_cast<double>(platform->underruns("out") - underrunsBefore);
    state.counters["wake_to_release_p50_us"] = platform->wakeToReleasePercentile(0.5);
    state.counters["wake_to_release_p99_us"] = platform->wakeToReleasePercentile(0.99);
    state.counters["wake_to_release_max_us"] = platform->wakeToReleasePercentile(1.0);
    state.counters["passes"] = static_cast<double>(platform->wakeToReleaseCount());
    state.counters["mix_load"] = core->mMixLoad.load();
    // The backend is closed before the voices are stopped, and the sounds outlive both steps.
    SoLoud::cleanupWasapi(core.get());
    for (auto& sound : sounds)
        core->stopAudioSource(*sound);
    installAudioPlatform(nullptr);
}
// One iteration of 60 s, timed by the wall clock because the sleeping thread uses hardly any CPU
// time.
BENCHMARK(BM_RealTimeOutput64Voices)->Arg(60)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
