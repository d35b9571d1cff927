// The engine sound end to end, driven as the play panel drives it: configure, start, a
// streamed buffer and source over the stream, played endlessly; every 16 ms of the
// endpoint's stepped clock the device is updated and an ended stream gets its voice
// stopped. The software device's real output thread renders to the virtual endpoint, whose
// frames the tests read back (no sleeps).

#include "synthesis/EngineSoundMixer.h"
#include "synthesis/SonovarToolStreamSource.h"

#include "audio/AudioFileInfo.h"
#include "audio/IAudioBuffer.h"
#include "audio/IAudioSource.h"
#include "audio/NullAudioDevice.h"
#include "audio/SoftAudioDevice.h"
#include "audio/core/BackendFixture.h"
#include "platform/PerformanceCounter.h"

#include "MixerRig.h"
#include "support/AllocationCounter.h"
#include "support/Goertzel.h"
#include "support/RenderedChannels.h"
#include "support/SineLoops.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
constexpr double kTwoPi = 6.283185307179586;
// Gain of a centred mono voice on each stereo channel.
constexpr float kCentrePan = 0.70710677f;

// What the core's round-off clipping makes of a mixed value.
float clipped(float y)
{
    return (0.87f * y - 0.1f * (y * y * y)) * 0.95f;
}

// Spread of the samples about their mean.
float ripple(const std::vector<float>& samples)
{
    double mean = 0.0;
    for (float v : samples)
        mean += v;
    mean /= static_cast<double>(samples.size());
    double sum = 0.0;
    for (float v : samples)
        sum += (v - mean) * (v - mean);
    return static_cast<float>(std::sqrt(sum / static_cast<double>(samples.size())));
}

// The software device on a stepped virtual endpoint, the frame's model and a mixer over
// it, and the play panel's engine stream. The mixer and the stream are made on the heap,
// so that a test can delete them as the panel would.
struct PlayRig
{
    explicit PlayRig(uint32_t rate = 48000)
        : platform(std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped)), outputRate(rate)
    {
        installAudioPlatform(platform);
        platform->addEndpoint(outputEndpoint("out", rate));
        platform->flushNotifications();
        device = std::make_unique<SoftAudioDevice>();
        EXPECT_TRUE(device->init(AudioDeviceSettings()));
        EXPECT_TRUE(idle());
        // The engine at once: a start sound without samples and without a crossfade.
        model.start = constantSound(0, 0, 0);
        model.fadeMaxTimeMs = 100;
        mixer = std::make_unique<EngineSoundMixer>();
    }

    ~PlayRig()
    {
        source.reset();
        buffer.reset();
        stream.reset();
        mixer.reset();
        device.reset();
        installAudioPlatform(nullptr);
    }

    bool idle()
    {
        platform->flushNotifications();
        return platform->settle();
    }

    bool configure(int mode)
    {
        return mixer->configure(mode, &model.acc, &model.dec, &model.engineLoops, &model.start,
                                &model.startAlternative, &model.stop, &model.engineLoad, &model.exhaustLoad,
                                &model.exhaustLoops, &model.fadeMaxTimeMs);
    }

    // The play panel's start: configure, the mixer's controls, the stream made once and
    // its voice played endlessly at volume 1 and pitch 1.
    bool startPlaying(int mode, float rpm)
    {
        if (!configure(mode))
            return false;
        mixer->setUseMainGenerator(true);
        mixer->setRpm(rpm);
        mixer->setTargetLoad(0.0f);
        mixer->startPlay();
        if (stream == nullptr)
        {
            stream = std::make_unique<SonovarToolStreamSource>(mixer.get());
            AudioFileInfo info;
            stream->describe(info);
            buffer.reset(device->createBuffer(info));
            AudioSourceDesc desc;
            desc.buffer = buffer.get();
            source.reset(device->createSource(desc));
        }
        if (source == nullptr)
            return false;
        source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
        return true;
    }

    // One tick of the panel's timer: 16 ms pass, the device is updated, and a stream seen
    // ended has its voice stopped (1 ms delay, 1 ms fade).
    void tick()
    {
        platform->tick(16 * kMs);
        EXPECT_TRUE(idle());
        device->update();
        if (stream != nullptr && source != nullptr && source->isPlaying() && stream->isEnded())
        {
            source->stop(1.0f, 1.0f);
            stream->clearEnded();
            stream->resetMeter();
            ++streamEnds;
        }
    }

    void run(double seconds)
    {
        const int ticks = static_cast<int>(std::ceil(seconds * 1000.0 / 16.0));
        for (int i = 0; i < ticks; ++i)
            tick();
    }

    // Left channel of what the endpoint received so far.
    std::vector<float> left() const { return leftChannel(platform->renderedSamples("out")); }

    // The last `seconds` of the left channel.
    std::vector<float> lastLeft(double seconds) const
    {
        return lastSamples(left(), static_cast<size_t>(seconds * outputRate));
    }

    std::shared_ptr<VirtualAudioPlatform> platform;
    uint32_t outputRate;
    std::unique_ptr<SoftAudioDevice> device;
    Rig model;
    std::unique_ptr<EngineSoundMixer> mixer;
    std::unique_ptr<SonovarToolStreamSource> stream;
    std::unique_ptr<IAudioBuffer> buffer;
    std::unique_ptr<IAudioSource> source;
    int streamEnds = 0;
};

// The runs of a signal that hold one of the given levels (within 1e-5) for at least 16
// samples, in order, with the samples between them left out (a crossfade passing a level
// on its way): the letter of each level and the run's length.
std::vector<std::pair<char, size_t>> plateaus(const std::vector<float>& samples,
                                              const std::vector<std::pair<char, float>>& levels)
{
    std::vector<std::pair<char, size_t>> runs;
    for (float v : samples)
    {
        char label = 0;
        for (const auto& level : levels)
        {
            if (std::fabs(v - level.second) < 1e-5f)
                label = level.first;
        }
        if (label == 0)
            continue;
        if (!runs.empty() && runs.back().first == label)
            ++runs.back().second;
        else
            runs.push_back({label, 1});
    }
    std::vector<std::pair<char, size_t>> held;
    for (const auto& run : runs)
    {
        if (run.second < 16)
            continue;
        if (!held.empty() && held.back().first == run.first)
            held.back().second += run.second;
        else
            held.push_back(run);
    }
    return held;
}
}

TEST(EngineStreamEndToEndTest, APcmLoopAtTwoRpmsGivesTheExpectedFundamental)
{
    PlayRig rig;
    // 100 Hz at its root of 3000 RPM; no exhaust.
    rig.model.engineLoops.loops.clear();
    rig.model.engineLoops.loops.push_back(pcmSineLoop(100.0, 1000.0f, 6000.0f, 3000.0f));
    rig.model.exhaustLoops.loops.clear();
    ASSERT_TRUE(rig.startPlaying(2, 3000.0f));
    rig.run(0.6);
    EXPECT_NEAR(100.0, dominantFrequency(rig.lastLeft(0.25), rig.outputRate, 50.0, 300.0), 0.5);

    rig.mixer->setRpm(4500.0f);
    rig.run(0.6);
    EXPECT_NEAR(150.0, dominantFrequency(rig.lastLeft(0.25), rig.outputRate, 50.0, 300.0), 0.5);
    EXPECT_EQ(0u, rig.platform->underruns("out"));
}

TEST(EngineStreamEndToEndTest, StartSoundCrossfadeEngineAndStopSoundComeInOrderAndTheStreamEnds)
{
    // At the model's rate, so that the constant sounds reach the endpoint unchanged.
    PlayRig rig(44100);
    // Start sound 0.5 (2000 samples, 441 of them crossfaded), engine 0.25 plus exhaust
    // 0.125, stop sound -0.5 (3000 samples, 882 crossfaded from the engine).
    rig.model.start = constantSound(2000, kStartValue, 10, 2000);
    ASSERT_TRUE(rig.startPlaying(2, 2000.0f));
    rig.run(0.2);
    EXPECT_TRUE(rig.source->isPlaying());
    EXPECT_TRUE(rig.stream->isHeld());
    rig.mixer->requestStop();
    for (int i = 0; i < 100 && rig.streamEnds == 0; ++i)
        rig.tick();
    ASSERT_EQ(1, rig.streamEnds) << "the stream ends after the stop sound";
    EXPECT_FALSE(rig.source->isPlaying());
    rig.run(0.1);
    // The voice is gone, and with it the reader: the mixer's sources are closed.
    EXPECT_FALSE(rig.stream->isHeld());
    EXPECT_FALSE(rig.mixer->areSourcesStarted());
    EXPECT_TRUE(rig.mixer->isFinished());

    const float start = clipped(asFloat(kStartValue) * kCentrePan);
    const float engine = clipped((asFloat(kEngineValue) + asFloat(kExhaustValue)) * kCentrePan);
    const float stop = clipped(asFloat(kStopValue) * kCentrePan);
    std::vector<std::pair<char, size_t>> runs =
        plateaus(rig.left(), {{'S', start}, {'E', engine}, {'P', stop}, {'0', 0.0f}});
    // Silence before the voice started, maybe.
    if (!runs.empty() && runs.front().first == '0')
        runs.erase(runs.begin());
    std::string order;
    for (const auto& run : runs)
        order += run.first;
    ASSERT_EQ("SEP0", order);
    // The crossfade's first sample is still the start sound whole.
    EXPECT_EQ(2000u - 441u + 1u, runs[0].second) << "start sound before its crossfade";
    EXPECT_GT(runs[1].second, 4000u) << "engine";
    // The voice is stopped once the stream is seen ended, after it has played the stop
    // sound to its last sample.
    EXPECT_EQ(3000u - 882u, runs[2].second) << "stop sound after its crossfade";
    EXPECT_GT(runs[3].second, 1000u) << "silence once the stream ended";
}

TEST(EngineStreamEndToEndTest, OggEngineAndExhaustLoopsKeepSoundingAcrossAConfigureMidPlay)
{
    PlayRig rig;
    rig.model.engineLoops.loops.clear();
    rig.model.engineLoops.loops.push_back(oggLoop(1000.0f, 5000.0f, 3000.0f));
    rig.model.exhaustLoops.loops.clear();
    rig.model.exhaustLoops.loops.push_back(oggLoop(1000.0f, 5000.0f, 1500.0f));
    ASSERT_TRUE(rig.startPlaying(2, 3000.0f));
    rig.run(0.3);
    EXPECT_GT(ripple(rig.lastLeft(0.1)), 0.05f) << "before any configure";

    // The play panel's initPlay while the voice plays (a ramp or mode change): configure
    // and start again on the same stream. In granular mode only the exhaust is an Ogg loop.
    for (int mode : {2, 1, 2})
    {
        ASSERT_TRUE(rig.configure(mode)) << mode;
        rig.mixer->setUseMainGenerator(true);
        rig.mixer->setRpm(3000.0f);
        rig.mixer->setTargetLoad(0.0f);
        rig.mixer->startPlay();
        rig.platform->clearRendered("out");
        rig.run(0.3);
        EXPECT_GT(ripple(rig.lastLeft(0.1)), 0.05f) << "after configure(" << mode << ")";
    }
    EXPECT_TRUE(rig.source->isPlaying());
}

TEST(EngineStreamEndToEndTest, MeterValuesAreReadOnAnotherThreadWhileTheOutputRenders)
{
    PlayRig rig;
    rig.model.engineLoops.loops.clear();
    rig.model.engineLoops.loops.push_back(pcmSineLoop(100.0, 1000.0f, 6000.0f, 3000.0f));
    ASSERT_TRUE(rig.startPlaying(2, 3000.0f));
    rig.stream->setMetering(true);

    // The play panel's read-outs, on a thread of their own while the main thread steps the
    // clock and the output thread renders.
    std::atomic<bool> done{false};
    std::atomic<bool> badValue{false};
    std::thread readOuts([&] {
        while (!done.load())
        {
            const uint32_t blocks = rig.stream->getLevelBlockCount();
            if (blocks > 5)
            {
                if (!std::isfinite(rig.stream->getLevelSumDb() / static_cast<float>(blocks)))
                    badValue.store(true);
                rig.stream->clearLevel();
            }
            if (rig.stream->getMeterBlockCount() > 5)
            {
                for (float lufs : {rig.stream->getIntegratedLoudness(), rig.stream->getMomentaryLoudness(),
                                   rig.stream->getMaxMomentaryLoudness()})
                {
                    if (!std::isfinite(lufs) || lufs > 10.0f)
                        badValue.store(true);
                }
                rig.stream->clearMeterBlockCount();
            }
            std::this_thread::yield();
        }
    });
    rig.run(2.0);
    done.store(true);
    readOuts.join();
    EXPECT_FALSE(badValue.load());
    // The 100 Hz sine at half scale plus the constant exhaust, K-weighted: the meter has
    // measured the whole time, whatever the read-outs reset.
    EXPECT_GT(rig.stream->getIntegratedLoudness(), -20.0f);
    EXPECT_LT(rig.stream->getIntegratedLoudness(), 0.0f);
    EXPECT_GT(rig.stream->getMaxMomentaryLoudness(), -20.0f);
}

TEST(EngineStreamEndToEndTest, MixerAndStreamAreDeletedCleanlyOnceTheReaderIsGone)
{
    struct Case
    {
        const char* name;
        bool stopSound;  // let the stop sound end the stream; otherwise the panel's stop
    };
    for (const Case& c : {Case{"stop sound", true}, Case{"stop at once", false}})
    {
        PlayRig rig;
        ASSERT_TRUE(rig.startPlaying(2, 2000.0f));
        rig.stream->setMetering(true);
        rig.run(0.1);
        if (c.stopSound)
        {
            rig.mixer->requestStop();
            for (int i = 0; i < 100 && rig.streamEnds == 0; ++i)
                rig.tick();
        }
        else
        {
            rig.source->stop(1.0f, 1.0f);
        }
        for (int i = 0; i < 20 && rig.stream->isHeld(); ++i)
            rig.tick();
        ASSERT_FALSE(rig.stream->isHeld()) << c.name;
        // Only now: the stream and the mixer go while the source and the device stay.
        rig.stream.reset();
        rig.mixer.reset();
        rig.run(0.1);
        EXPECT_FALSE(rig.source->isPlaying()) << c.name;
    }
}

TEST(EngineStreamEndToEndTest, TheWholePathAllocatesNothingPerPass)
{
    // The core mixed on this thread, as the output thread would, so that its allocations
    // are counted.
    Rig model;
    model.start = constantSound(0, 0, 0);
    model.engineLoops.loops.clear();
    model.engineLoops.loops.push_back(oggLoop(800.0f, 2600.0f, 1500.0f));
    model.engineLoops.loops.push_back(oggLoop(2000.0f, 6000.0f, 3500.0f));
    model.exhaustLoops.loops.clear();
    model.exhaustLoops.loops.push_back(oggLoop(800.0f, 6000.0f, 3000.0f));
    for (LoadPoint& point : model.engineLoad.loadPoints)
        point.bands = {{100.0f, 3.0f, 1.0f}, {1000.0f, -6.0f, 2.0f}};
    ASSERT_TRUE(model.configure(2));
    SoftAudioDevice device;
    ASSERT_TRUE(device.initWithoutOutput(48000, 1024, SpeakerModeStereo));
    SonovarToolStreamSource stream(&model.mixer);
    AudioFileInfo info;
    stream.describe(info);
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(info));
    AudioSourceDesc desc;
    desc.buffer = buffer.get();
    std::unique_ptr<IAudioSource> source(device.createSource(desc));
    model.mixer.setRpm(1500.0f);
    model.mixer.startPlay();
    stream.setMetering(true);
    source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    device.getCore()->mix(1024);

    uint64_t allocations = 0;
    {
        AllocationCounter counter;
        for (int pass = 0; pass < 200; ++pass)
        {
            model.mixer.setRpm(1000.0f + 20.0f * static_cast<float>(pass));
            model.mixer.setTargetLoad(pass % 40 < 20 ? 1.0f : -1.0f);
            if (pass % 20 == 0)
            {
                stream.clearLevel();
                stream.clearMeterBlockCount();
            }
            device.getCore()->mix(1024);
        }
        allocations = counter.count();
    }
    EXPECT_EQ(0u, allocations);
    EXPECT_GT(stream.getMeterBlockCount(), 0u);
    source.reset();
    buffer.reset();
}

TEST(EngineStreamEndToEndTest, OnTheNullDeviceTheStreamIsPulledAtRealTimePaceWithTheMetersRunning)
{
    SteppedPerformanceCounter clock;
    NullAudioDevice device(&clock);
    ASSERT_TRUE(device.init(AudioDeviceSettings()));
    Rig model;
    model.start = constantSound(0, 0, 0);
    model.fadeMaxTimeMs = 100;
    ASSERT_TRUE(model.configure(2));
    model.mixer.setUseMainGenerator(true);
    model.mixer.setRpm(2000.0f);
    model.mixer.setTargetLoad(0.0f);
    model.mixer.startPlay();
    auto stream = std::make_unique<SonovarToolStreamSource>(&model.mixer);
    AudioFileInfo info;
    stream->describe(info);
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(info));
    AudioSourceDesc desc;
    desc.buffer = buffer.get();
    std::unique_ptr<IAudioSource> source(device.createSource(desc));
    // The null device's source holds the stream from its making.
    EXPECT_TRUE(stream->isHeld());
    EXPECT_TRUE(model.mixer.areSourcesStarted());
    source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    stream->setMetering(true);

    // Ten seconds of 16 ms timer ticks: one block of 1024 samples per 1024/44100 s.
    for (int tick = 0; tick < 625; ++tick)
    {
        clock.stepMilliseconds(16.0);
        device.update();
    }
    const uint32_t blocks = stream->getMeterBlockCount();
    EXPECT_NEAR(10.0 * 44100.0 / 1024.0, blocks, 1.0);
    ASSERT_EQ(blocks, stream->getLevelBlockCount());
    const float level = 20.0f * std::log10((asFloat(kEngineValue) + asFloat(kExhaustValue)) * 1.4142135f);
    EXPECT_NEAR(level, stream->getLevelSumDb() / static_cast<float>(blocks), 1e-3f);
    EXPECT_GT(stream->getMomentaryLoudness(), -300.0f);

    // The stop: the stream ends, the panel stops the voice.
    model.mixer.requestStop();
    int ticks = 0;
    while (!stream->isEnded() && ticks++ < 100)
    {
        clock.stepMilliseconds(16.0);
        device.update();
    }
    ASSERT_TRUE(stream->isEnded());
    source->stop(1.0f, 1.0f);
    EXPECT_FALSE(source->isPlaying());
    // The stream goes once its source is gone.
    source.reset();
    EXPECT_FALSE(stream->isHeld());
    EXPECT_FALSE(model.mixer.areSourcesStarted());
    stream.reset();
}
