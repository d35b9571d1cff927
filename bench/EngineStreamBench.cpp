#include "synthesis/EngineSoundMixer.h"
#include "synthesis/SonovarToolStreamSource.h"

#include "audio/AudioFileInfo.h"
#include "audio/IAudioBuffer.h"
#include "audio/IAudioSource.h"
#include "audio/SoftAudioDevice.h"
#include "audio/core/Core.h"
#include "audio/core/WasapiBackend.h"
#include "platform/AudioPlatform.h"
#include "platform/VirtualAudioPlatform.h"

#include "support/AllocationCounter.h"

#include "BenchEngineModel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace
{
using Clock = std::chrono::steady_clock;

constexpr uint32_t kOutputRate = 48000;
constexpr uint32_t kPassFrames = 1024;
constexpr int64_t kPassTicks = 213333;  // 1024 frames at 48 kHz, in 100-ns units

double microseconds(Clock::duration duration)
{
    return std::chrono::duration<double, std::micro>(duration).count();
}

bool configure(EngineSoundMixer& mixer, bench::Model& m)
{
    return mixer.configure(2, &m.acc, &m.dec, &m.engineLoops, &m.start, &m.startAlternative, &m.stop, &m.engineLoad,
                           &m.exhaustLoad, &m.exhaustLoops, &m.fadeMaxTimeMs);
}
}

// The whole path of the engine sound, one 1024-frame output pass per iteration: the engine
// steady loops and the exhaust, each through a load simulation with every stage on, the
// stream source metering level and loudness, the software device's voice, the core's mix
// and the output backend's pass to the stepped virtual endpoint, run by the benchmark
// thread in place of the output thread as fast as it goes. Beside it, per pass, the same
// engine sound rendered by EngineSoundMixer::render alone. The goals: the path adds at most
// 25% to render alone (added_fraction, per second of sound) and allocates nothing per pass.
static void BM_EngineStreamToEndpoint(benchmark::State& state)
{
    auto platform = std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped);
    platform->setKeepRendered(false);
    VirtualEndpointConfig endpoint;
    endpoint.id = "out";
    endpoint.period = kPassTicks / 2;  // passes of two periods, 1024 frames
    platform->addEndpoint(endpoint);
    platform->flushNotifications();
    installAudioPlatform(platform);

    bench::Model& m = bench::model();
    {
        auto device = std::make_unique<SoftAudioDevice>();
        if (!device->init(AudioDeviceSettings()))
        {
            state.SkipWithError("the virtual endpoint did not open");
            installAudioPlatform(nullptr);
            return;
        }
        // The output thread stops; the benchmark thread runs its passes.
        SoLoud::WasapiBackend& backend = *static_cast<SoLoud::WasapiBackend*>(device->getCore()->mBackendData);
        backend.mStopEvent.signal();
        backend.mBufferEvent.signal();
        backend.mThread->join();
        backend.mThread.reset();
        if (backend.mFramesPerPass != kPassFrames || device->getSampleRate() != kOutputRate)
        {
            state.SkipWithError("the pass is not 1024 frames at 48 kHz");
            device.reset();
            installAudioPlatform(nullptr);
            return;
        }

        EngineSoundMixer mixer;
        EngineSoundMixer alone;
        if (!configure(mixer, m) || !configure(alone, m))
        {
            state.SkipWithError("configure failed");
            device.reset();
            installAudioPlatform(nullptr);
            return;
        }
        SonovarToolStreamSource stream(&mixer);
        AudioFileInfo info;
        stream.describe(info);
        std::unique_ptr<IAudioBuffer> buffer(device->createBuffer(info));
        AudioSourceDesc desc;
        desc.buffer = buffer.get();
        std::unique_ptr<IAudioSource> source(device->createSource(desc));
        alone.startSources();
        for (EngineSoundMixer* each : {&mixer, &alone})
        {
            each->setUseMainGenerator(true);
            each->setRpm(bench::kLowRpm);
            each->setTargetLoad(0.0f);
            each->startPlay();
        }
        stream.setMetering(true);
        source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);

        // One sweep up and down first, so that every loop has been touched once.
        std::vector<float> block(bench::kBlock);
        bool failed = false;
        for (int64_t b = 0; b < 2 * bench::kSweepBlocks; ++b)
        {
            mixer.setRpm(bench::sweepRpm(b));
            mixer.setTargetLoad(bench::swingLoad(b));
            alone.setRpm(bench::sweepRpm(b));
            alone.setTargetLoad(bench::swingLoad(b));
            platform->tick(kPassTicks);
            failed = !SoLoud::renderPass(&backend) || failed;
            alone.render(bench::kBlock, block.data());
        }

        int64_t position = 0;
        double path = 0.0;
        double render = 0.0;
        uint64_t allocations = 0;
        for (auto _ : state)
        {
            mixer.setRpm(bench::sweepRpm(position));
            mixer.setTargetLoad(bench::swingLoad(position));
            alone.setRpm(bench::sweepRpm(position));
            alone.setTargetLoad(bench::swingLoad(position));
            ++position;
            platform->tick(kPassTicks);

            const Clock::time_point begin = Clock::now();
            {
                AllocationCounter counter;
                failed = !SoLoud::renderPass(&backend) || failed;
                allocations += counter.count();
            }
            const Clock::time_point passed = Clock::now();
            benchmark::DoNotOptimize(alone.render(bench::kBlock, block.data()));
            benchmark::DoNotOptimize(block.data());
            const Clock::time_point rendered = Clock::now();
            path += microseconds(passed - begin);
            render += microseconds(rendered - passed);
            state.SetIterationTime(std::chrono::duration<double>(passed - begin).count());
        }
        if (failed)
            state.SkipWithError("a pass failed");
        const double passes = static_cast<double>(state.iterations());
        // Microseconds per second of sound: a pass plays 1024 frames at 48 kHz, a render
        // 1024 samples at 44.1 kHz.
        const double pathPerSecond = path / passes / (static_cast<double>(kPassFrames) / kOutputRate);
        const double renderPerSecond = render / passes / bench::kBlockSeconds;
        state.counters["pass_us"] = path / passes;
        state.counters["render_us"] = render / passes;
        state.counters["path_us_per_s"] = pathPerSecond;
        state.counters["render_us_per_s"] = renderPerSecond;
        state.counters["added_fraction"] = pathPerSecond / renderPerSecond - 1.0;
        state.counters["allocations_per_pass"] = static_cast<double>(allocations) / passes;
        state.counters["stream_blocks_metered"] = static_cast<double>(stream.getMeterBlockCount());

        source.reset();
        buffer.reset();
        alone.stopSources();
        device.reset();
    }
    installAudioPlatform(nullptr);
}
BENCHMARK(BM_EngineStreamToEndpoint)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);
