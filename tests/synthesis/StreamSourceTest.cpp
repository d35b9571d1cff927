#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/StaticSoundStreamSource.h"

#include "audio/AudioFileInfo.h"
#include "audio/AudioFormat.h"
#include "audio/loudness/LoudnessMeter.h"
#include "synthesis/StaticSoundPlayer.h"

#include "MixerRig.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace
{
constexpr uint32_t kBlockBytes = 4096;
constexpr uint32_t kBlockSamples = 1024;

// Level in dB of a block as the stream measures it: a full-scale sine reads 0.
float blockLevel(const float* samples, uint32_t n)
{
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i)
        sum += static_cast<double>(samples[i]) * samples[i];
    return 20.0f * std::log10(std::sqrt(static_cast<float>(sum / n)) * 1.4142135f);
}

// A mixer that plays the engine at once (a start sound without samples and without a
// crossfade), with the stream over it started as a reader would start it.
struct StreamRig
{
    explicit StreamRig(bool oggLoops = false)
    {
        if (oggLoops)
        {
            rig.engineLoops.loops.clear();
            rig.engineLoops.loops.push_back(oggLoop(1000.0f, 5000.0f, 3000.0f));
            rig.exhaustLoops.loops.clear();
            rig.exhaustLoops.loops.push_back(oggLoop(1000.0f, 5000.0f, 1500.0f));
        }
        rig.start = constantSound(0, 0, 0);
        EXPECT_TRUE(rig.configure(2));
        stream.start();
        rig.mixer.setRpm(3000.0f);
        rig.mixer.startPlay();
    }
    ~StreamRig() { stream.stop(); }

    // One block read through the stream.
    uint32_t read(bool* ended = nullptr)
    {
        bool streamEnded = false;
        const uint32_t bytes = stream.read(kBlockBytes, block.data(), &streamEnded);
        if (ended != nullptr)
            *ended = streamEnded;
        return bytes;
    }

    Rig rig;
    SonovarToolStreamSource stream{&rig.mixer};
    std::vector<float> block = std::vector<float>(kBlockSamples);
};

// The engine loop plus the exhaust loop, both constant.
const float kEngineLevel = 20.0f * std::log10((asFloat(kEngineValue) + asFloat(kExhaustValue)) * 1.4142135f);
}

TEST(SonovarToolStreamSourceTest, AShortRenderEndsTheStreamAndLaterReadsGiveNothing)
{
    StreamRig s;
    s.rig.mixer.requestStop();
    // The stop sound: 3000 samples, the first 882 crossfaded from the engine.
    bool ended = false;
    EXPECT_EQ(kBlockBytes, s.read(&ended));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(s.stream.isEnded());
    EXPECT_EQ(kBlockBytes, s.read(&ended));
    // The owner stops the voice when it sees the end: so the stop sound's last samples
    // and a block of silence come first, for the device to play them out.
    EXPECT_EQ(kBlockBytes, s.read(&ended));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(s.stream.isEnded());
    EXPECT_EQ(asFloat(kStopValue), s.block[3000 - 2048 - 1]) << "the stop sound's last sample";
    EXPECT_TRUE(std::all_of(s.block.begin() + (3000 - 2048), s.block.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(kBlockBytes, s.read(&ended));
    EXPECT_FALSE(ended);
    EXPECT_TRUE(std::all_of(s.block.begin(), s.block.end(), [](float v) { return v == 0.0f; }));
    EXPECT_EQ(0u, s.read(&ended));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(s.stream.isEnded());
    for (int i = 0; i < 3; ++i)
    {
        ended = false;
        EXPECT_EQ(0u, s.read(&ended)) << "read " << i << " after the end";
        EXPECT_TRUE(ended);
    }

    // The play panel clears the flag once it has seen it; the mixer stays finished.
    s.stream.clearEnded();
    EXPECT_FALSE(s.stream.isEnded());
    EXPECT_EQ(0u, s.read(&ended));
    EXPECT_TRUE(s.stream.isEnded());

    // A new start plays again.
    s.stream.clearEnded();
    s.rig.mixer.startPlay();
    EXPECT_EQ(kBlockBytes, s.read(&ended));
    EXPECT_FALSE(ended);
    EXPECT_FALSE(s.stream.isEnded());
}

TEST(SonovarToolStreamSourceTest, WithoutAMixerEveryReadEndsTheStream)
{
    SonovarToolStreamSource stream(nullptr);
    std::vector<float> block(kBlockSamples);
    bool ended = false;
    EXPECT_EQ(0u, stream.read(kBlockBytes, block.data(), &ended));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(stream.isEnded());
    stream.start();
    EXPECT_TRUE(stream.isHeld());
    stream.stop();
    EXPECT_FALSE(stream.isHeld());
}

TEST(SonovarToolStreamSourceTest, StartAndStopOpenTheMixersSourcesAndTellWhetherAReaderHoldsTheStream)
{
    Rig rig;
    ASSERT_TRUE(rig.configure(2));
    SonovarToolStreamSource stream(&rig.mixer);
    EXPECT_FALSE(stream.isHeld());
    EXPECT_FALSE(rig.mixer.areSourcesStarted());
    stream.start();
    EXPECT_TRUE(stream.isHeld());
    EXPECT_TRUE(rig.mixer.areSourcesStarted());
    stream.stop();
    EXPECT_FALSE(stream.isHeld());
    EXPECT_FALSE(rig.mixer.areSourcesStarted());
}

TEST(SonovarToolStreamSourceTest, MeteringMeasuresEveryBlockOnlyWhileOn)
{
    StreamRig s(true);
    for (int i = 0; i < 20; ++i)
        ASSERT_EQ(kBlockBytes, s.read());
    EXPECT_EQ(0u, s.stream.getLevelBlockCount());
    EXPECT_EQ(0.0f, s.stream.getLevelSumDb());
    EXPECT_EQ(0u, s.stream.getMeterBlockCount());
    EXPECT_EQ(-300.0f, s.stream.getMomentaryLoudness());
    EXPECT_EQ(-300.0f, s.stream.getIntegratedLoudness());

    // On: the same samples through a meter of our own give the same loudness.
    s.stream.setMetering(true);
    EXPECT_TRUE(s.stream.isMetering());
    LoudnessMeter reference;
    reference.prepare(44100.0);
    float levelSum = 0.0f;
    constexpr int kBlocks = 60;  // 1.4 s
    for (int i = 0; i < kBlocks; ++i)
    {
        ASSERT_EQ(kBlockBytes, s.read());
        levelSum += blockLevel(s.block.data(), kBlockSamples);
        reference.process(s.block.data(), kBlockSamples);
    }
    EXPECT_EQ(static_cast<uint32_t>(kBlocks), s.stream.getLevelBlockCount());
    EXPECT_NEAR(levelSum, s.stream.getLevelSumDb(), 1e-3f);
    EXPECT_LT(levelSum / kBlocks, 0.0f);
    EXPECT_GT(levelSum / kBlocks, -20.0f);
    EXPECT_EQ(static_cast<uint32_t>(kBlocks), s.stream.getMeterBlockCount());
    EXPECT_EQ(reference.momentaryLoudness.load(), s.stream.getMomentaryLoudness());
    EXPECT_EQ(reference.maxMomentaryLoudness.load(), s.stream.getMaxMomentaryLoudness());
    EXPECT_EQ(reference.integratedLoudness.load(), s.stream.getIntegratedLoudness());
    EXPECT_GT(s.stream.getIntegratedLoudness(), -30.0f);

    // Off again: everything stays as it was.
    s.stream.setMetering(false);
    const float sumBefore = s.stream.getLevelSumDb();
    const float integratedBefore = s.stream.getIntegratedLoudness();
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(kBlockBytes, s.read());
    EXPECT_EQ(static_cast<uint32_t>(kBlocks), s.stream.getLevelBlockCount());
    EXPECT_EQ(sumBefore, s.stream.getLevelSumDb());
    EXPECT_EQ(static_cast<uint32_t>(kBlocks), s.stream.getMeterBlockCount());
    EXPECT_EQ(integratedBefore, s.stream.getIntegratedLoudness());
}

TEST(SonovarToolStreamSourceTest, BlockLevelCountsOnlyFiniteLevels)
{
    struct Case
    {
        const char* name;
        std::vector<float> samples;
        bool counted;
        float level;
    };
    std::vector<float> sine(4400);  // 44 whole periods
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = static_cast<float>(std::sin(6.283185307179586 * 441.0 * static_cast<double>(i) / 44100.0));
    const Case cases[] = {
        {"all zero", std::vector<float>(1024, 0.0f), false, 0.0f},
        {"empty", {}, false, 0.0f},
        {"full-scale sine", sine, true, 0.0f},
        {"constant 0.5", std::vector<float>(1024, 0.5f), true, 20.0f * std::log10(0.5f * 1.4142135f)},
    };
    for (const Case& c : cases)
    {
        SonovarToolStreamSource stream(nullptr);
        stream.measureBlockLevel(c.samples.data(), static_cast<uint32_t>(c.samples.size()));
        EXPECT_EQ(c.counted ? 1u : 0u, stream.getLevelBlockCount()) << c.name;
        EXPECT_NEAR(c.level, stream.getLevelSumDb(), 1e-3f) << c.name;
    }
}

TEST(SonovarToolStreamSourceTest, ResetsAreCarriedOutByTheNextReadBeforeItRenders)
{
    StreamRig s;
    s.stream.setMetering(true);
    for (int i = 0; i < 5; ++i)
        s.read();
    ASSERT_EQ(5u, s.stream.getLevelBlockCount());
    ASSERT_EQ(5u, s.stream.getMeterBlockCount());

    // Asked for between reads: the getters answer as after the reset at once, and the
    // next read starts from it, so only its own block counts.
    s.stream.clearLevel();
    s.stream.clearMeterBlockCount();
    s.stream.resetMeter();
    EXPECT_EQ(0u, s.stream.getLevelBlockCount());
    EXPECT_EQ(0.0f, s.stream.getLevelSumDb());
    EXPECT_EQ(0u, s.stream.getMeterBlockCount());
    EXPECT_EQ(-300.0f, s.stream.getMomentaryLoudness());
    s.read();
    EXPECT_EQ(1u, s.stream.getLevelBlockCount());
    EXPECT_NEAR(kEngineLevel, s.stream.getLevelSumDb(), 1e-4f);
    EXPECT_EQ(1u, s.stream.getMeterBlockCount());
    // One block (23 ms) completes no 400 ms window of the fresh meter.
    EXPECT_EQ(-300.0f, s.stream.getMomentaryLoudness());

    // The metering switch too is taken over by the next read.
    s.stream.setMetering(false);
    s.read();
    EXPECT_EQ(1u, s.stream.getLevelBlockCount());
    EXPECT_EQ(1u, s.stream.getMeterBlockCount());
}

TEST(SonovarToolStreamSourceTest, ARequestMadeWhileAnotherThreadReadsIsNeverLost)
{
    StreamRig s;
    s.stream.setMetering(true);
    for (int i = 0; i < 5; ++i)
        s.read();

    // The reader waits inside its render for the lock the test holds, so the request
    // lands while a read runs (or, at the latest, just before it).
    std::atomic<bool> reading{false};
    std::unique_lock<std::mutex> hold = s.rig.mixer.lockRender();
    std::thread reader([&] {
        reading.store(true);
        s.read();
        s.read();
    });
    while (!reading.load())
        std::this_thread::yield();
    s.stream.clearLevel();
    EXPECT_EQ(0u, s.stream.getLevelBlockCount());
    hold.unlock();
    reader.join();

    // Carried out at the start of the first read or of the second: never lost, never
    // halfway.
    const uint32_t count = s.stream.getLevelBlockCount();
    EXPECT_TRUE(count == 1u || count == 2u) << count << " blocks counted since the request";
    EXPECT_NEAR(kEngineLevel * static_cast<float>(count), s.stream.getLevelSumDb(), 1e-4f);
}

TEST(SonovarToolStreamSourceTest, MeterValuesReadOnAnotherThreadWhileItRenders)
{
    StreamRig s(true);
    s.stream.setMetering(true);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        for (int i = 0; i < 400; ++i)
            s.read();
        done.store(true);
    });
    // The play panel's timer: read the values, show them, ask for the resets.
    float lastIntegrated = -300.0f;
    while (!done.load())
    {
        if (s.stream.getLevelBlockCount() > 5)
        {
            EXPECT_TRUE(std::isfinite(s.stream.getLevelSumDb()));
            s.stream.clearLevel();
        }
        if (s.stream.getMeterBlockCount() > 5)
        {
            lastIntegrated = s.stream.getIntegratedLoudness();
            EXPECT_TRUE(std::isfinite(s.stream.getMomentaryLoudness()));
            s.stream.clearMeterBlockCount();
        }
        std::this_thread::yield();
    }
    reader.join();
    EXPECT_GT(lastIntegrated, -30.0f);
}

TEST(SonovarToolStreamSourceTest, ReadsAllocateNothingWhileMetering)
{
    StreamRig s(true);
    s.stream.setMetering(true);
    s.read();
    uint64_t allocations = 0;
    {
        AllocationCounter counter;
        for (int i = 0; i < 200; ++i)
        {
            if (i % 50 == 0)
            {
                s.stream.clearLevel();
                s.stream.clearMeterBlockCount();
                s.stream.resetMeter();
            }
            s.read();
        }
        allocations = counter.count();
    }
    EXPECT_EQ(0u, allocations);
    EXPECT_EQ(50u, s.stream.getMeterBlockCount()) << "blocks since the last clear";
}

TEST(StaticSoundStreamSourceTest, ReadsThePlayerToItsEndAndRewindsOnRequest)
{
    const StaticSoundRuntimeSettings sound = constantSound(3000, kStartValue, 0);
    StaticSoundPlayer player;
    ASSERT_TRUE(player.setSound(&sound));
    StaticSoundStreamSource stream(&player);
    std::vector<float> block(kBlockSamples);
    bool ended = false;

    stream.start();
    EXPECT_TRUE(stream.isHeld());
    EXPECT_EQ(kBlockBytes, stream.read(kBlockBytes, block.data(), &ended));
    EXPECT_EQ(asFloat(kStartValue), block[0]);
    EXPECT_EQ(kBlockBytes, stream.read(kBlockBytes, block.data(), &ended));
    EXPECT_FALSE(ended);
    EXPECT_EQ((3000u - 2048u) * 4u, stream.read(kBlockBytes, block.data(), &ended));
    EXPECT_TRUE(ended);
    EXPECT_TRUE(stream.isEnded());
    ended = false;
    EXPECT_EQ(0u, stream.read(kBlockBytes, block.data(), &ended));
    EXPECT_TRUE(ended);

    // The play panel's restart: clear the flag, rewind, play again.
    stream.clearEnded();
    stream.rewind();
    EXPECT_FALSE(stream.isEnded());
    ended = false;
    EXPECT_EQ(kBlockBytes, stream.read(kBlockBytes, block.data(), &ended));
    EXPECT_FALSE(ended);
    EXPECT_EQ(1024u, player.getPosition());
    stream.stop();
    EXPECT_FALSE(stream.isHeld());

    StaticSoundStreamSource empty(nullptr);
    EXPECT_EQ(0u, empty.read(kBlockBytes, block.data(), &ended));
    EXPECT_TRUE(empty.isEnded());
}

TEST(StreamSourceTest, DescriptionsAreFloatMonoStreamsAt44100Hz)
{
    SonovarToolStreamSource engine(nullptr);
    StaticSoundStreamSource preview(nullptr);
    struct Case
    {
        IStreamedAudioData* stream;
        const char* name;
    };
    for (const Case& c : {Case{&engine, "Sonovar Stream"}, Case{&preview, "Static Sound Stream"}})
    {
        AudioFileInfo info;
        if (c.stream == &engine)
            engine.describe(info);
        else
            preview.describe(info);
        EXPECT_EQ(static_cast<uint32_t>(AudioFormatFloatMono), info.format) << c.name;
        EXPECT_TRUE(info.interleaved) << c.name;
        EXPECT_EQ(44100u, info.sampleRate) << c.name;
        EXPECT_EQ(1u, info.channels) << c.name;
        EXPECT_EQ(c.name, info.name);
        EXPECT_EQ(1.0f, info.gain) << c.name;
        EXPECT_EQ(c.stream, info.stream) << c.name;
        EXPECT_EQ(nullptr, info.data) << c.name;
        EXPECT_EQ(4096u, c.stream->getBlockSize()) << c.name;
    }
}
