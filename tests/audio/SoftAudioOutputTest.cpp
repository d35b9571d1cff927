// The software device on its output backend: the real output thread renders to a
// virtual endpoint whose clock the test steps (no sleeps).

#include "DeviceFixtures.h"

#include "audio/IAudioRecordingDevice.h"
#include "audio/core/BackendFixture.h"

#include "support/CapturedLog.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>

namespace
{
// A software device started on virtual endpoints installed for it.
struct OutputDevice
{
    explicit OutputDevice(const std::vector<VirtualEndpointConfig>& endpoints,
                          VirtualClock clock = VirtualClock::Stepped)
        : platform(std::make_shared<VirtualAudioPlatform>(clock))
    {
        // Installed before a device exists, so that init() finds the virtual endpoints.
        installAudioPlatform(platform);
        for (const VirtualEndpointConfig& endpoint : endpoints)
            platform->addEndpoint(endpoint);
        // Endpoints added so far are announced before the backend listens.
        platform->flushNotifications();
    }

    // Buffers and sources of the test must be gone first.
    ~OutputDevice()
    {
        // The device goes while its platform is still installed; the platform is withdrawn after
        // that.
        device.reset();
        installAudioPlatform(nullptr);
    }

    // Creates a new device on each call and keeps it even if its init() fails, so that a test can
    // go on to destroy a failed one.
    bool init(const AudioDeviceSettings& settings = AudioDeviceSettings())
    {
        device = std::make_unique<SoftAudioDevice>();
        return device->init(settings);
    }

    bool idle()
    {
        platform->flushNotifications();
        return platform->settle();
    }

    // Plays `duration` of the endpoint's clock and lets the output thread answer.
    bool advance(int64_t duration = 10 * kMs)
    {
        platform->tick(duration);
        return idle();
    }

    // The caller owns the buffer. Declared after this object in a test, it is destroyed first, as
    // the destructor requires; a source in turn is declared after its buffer.
    std::unique_ptr<IAudioBuffer> buffer(const AudioFileInfo& info)
    {
        return std::unique_ptr<IAudioBuffer>(device->createBuffer(info));
    }
    std::unique_ptr<IAudioSource> source(IAudioBuffer* buffer)
    {
        AudioSourceDesc desc;
        desc.buffer = buffer;
        return std::unique_ptr<IAudioSource>(device->createSource(desc));
    }

    std::shared_ptr<VirtualAudioPlatform> platform;
    std::unique_ptr<SoftAudioDevice> device;
};

// Replaces the closest format alone, by 16-bit stereo PCM; the rest stays as outputEndpoint() made
// it.
VirtualEndpointConfig pcm16Endpoint(const std::string& id, uint32_t rate)
{
    VirtualEndpointConfig endpoint = outputEndpoint(id, rate);
    endpoint.closest = makeExtensibleAudioFormat(AudioSubFormat::Pcm, 16, 2, rate, 0x3);
    return endpoint;
}

// What the core's round-off clipping makes of a mixed value.
float clipped(float y)
{
    // A sample of 0.5 at centre pan comes in as 0.35355: 0.87 * 0.35355 - 0.1 * 0.04419 = 0.30317,
    // and times 0.95 that is 0.2880, the level the tests below expect.
    return (0.87f * y - 0.1f * (y * y * y)) * 0.95f;
}

// Index of the first frame whose left sample is not 0.
size_t firstSound(const std::vector<float>& interleaved)
{
    // If all frames are silent the result is the frame count, a position for which
    // bothChannelsHold() fails, so silence cannot pass for a held sound.
    for (size_t i = 0; i < interleaved.size(); i += 2)
    {
        if (interleaved[i] != 0.0f)
            return i / 2;
    }
    return interleaved.size() / 2;
}

::testing::AssertionResult bothChannelsHold(const std::vector<float>& interleaved, size_t from, float value)
{
    // Having nothing to compare is a failure; otherwise a test would pass when too little was
    // rendered.
    if (from * 2 >= interleaved.size())
        return ::testing::AssertionFailure() << "nothing rendered from frame " << from;
    for (size_t i = from * 2; i < interleaved.size(); ++i)
    {
        if (std::fabs(interleaved[i] - value) > 1e-7f)
            return ::testing::AssertionFailure() << "sample " << i << " is " << interleaved[i] << ", not " << value;
    }
    return ::testing::AssertionSuccess();
}
}

TEST(SoftAudioOutputTest, AHeldMonoSoundReachesTheEndpointClippedOnBothChannels)
{
    OutputDevice out({outputEndpoint("out", 44100)});
    ASSERT_TRUE(out.init());
    EXPECT_EQ(out.device->getSampleRate(), 44100u);
    ASSERT_TRUE(out.idle());
    // Ten seconds of sound at 44100 Hz, far more than the clock is advanced here, so its end plays
    // no part.
    std::unique_ptr<IAudioBuffer> buffer = out.buffer(floatInfo(std::vector<float>(441000, 0.5f)));
    std::unique_ptr<IAudioSource> source = out.source(buffer.get());
    source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(out.advance());

    std::vector<float> rendered = out.platform->renderedSamples("out");
    const size_t start = firstSound(rendered);
    ASSERT_GT(start, 0u) << "the sound follows what was rendered before it";
    // firstSound() looks at the left channel alone, so the frame before the start is checked on
    // both. The index stays in range because start is above 0.
    EXPECT_EQ(rendered[2 * start - 2], 0.0f);
    EXPECT_EQ(rendered[2 * start - 1], 0.0f);
    EXPECT_TRUE(bothChannelsHold(rendered, start, 0.2880134f));
    EXPECT_GT(out.device->getClock(), 0u);

    // Half the master volume, also after muting twice and unmuting.
    out.device->setMasterVolume(0.5f);
    out.platform->clearRendered("out");
    ASSERT_TRUE(out.advance());
    // The volume acts ahead of the clipping: 0.17678 is clipped to 0.14558, whereas half of the
    // earlier 0.28801 would be 0.14401.
    EXPECT_TRUE(bothChannelsHold(out.platform->renderedSamples("out"), 0, 0.1455811f));
    out.device->setMuted(true);
    // The second call must not save the muted level as the one to return to: a single unmute has
    // to bring back the volume of 0.5.
    out.device->setMuted(true);
    out.platform->clearRendered("out");
    ASSERT_TRUE(out.advance());
    EXPECT_TRUE(bothChannelsHold(out.platform->renderedSamples("out"), 0, 0.0f));
    out.device->setMuted(false);
    out.platform->clearRendered("out");
    ASSERT_TRUE(out.advance());
    EXPECT_TRUE(bothChannelsHold(out.platform->renderedSamples("out"), 0, 0.1455811f));
}

TEST(SoftAudioOutputTest, A16BitEndpointGetsTruncatedIntegers)
{
    OutputDevice out({pcm16Endpoint("out", 44100)});
    ASSERT_TRUE(out.init());
    ASSERT_TRUE(out.idle());
    std::unique_ptr<IAudioBuffer> buffer = out.buffer(floatInfo(std::vector<float>(441000, 0.5f)));
    std::unique_ptr<IAudioSource> source = out.source(buffer.get());
    source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    // What was rendered up to here is dropped, so sample 0 below belongs to what follows play().
    out.platform->clearRendered("out");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(out.advance());
    const std::vector<uint8_t> bytes = out.platform->renderedBytes("out");
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    ASSERT_GT(samples.size(), 4u);
    // The first frame is still silent; the sound holds from the second frame, sample 2, onwards.
    EXPECT_EQ(samples[0], 0);
    EXPECT_EQ(samples[1], 0);
    // On a scale of 32768 the level 0.2880134 is 9437.6, which truncates to 9437 but would round
    // to 9438.
    for (size_t i = 2; i < samples.size(); ++i)
        ASSERT_EQ(samples[i], 9437) << i;
}

TEST(SoftAudioOutputTest, InitLogsTheDeviceOnlyForGameMedia)
{
    VirtualEndpointConfig headphones = outputEndpoint("phones", 48000);
    headphones.formFactor = kAudioFormFactorHeadphones;
    struct Case
    {
        uint32_t usage;
        std::string logged;
    };
    // Usages 1 and 2 must start just as usage 0 does and differ in the log alone, so the checks
    // after the log apply to all three.
    const Case cases[] = {
        {0, "Audio System\n  Driver: SoftMixer virtual Stereo Headphones\n  Version: 2018.11\n"
            "  Frequency: 48000\n  Max. active sources: 256\n"},
        {1, ""},
        {2, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.usage);
        OutputDevice out({headphones});
        CapturedLog log;
        AudioDeviceSettings settings;
        settings.usage = c.usage;
        ASSERT_TRUE(out.init(settings));
        EXPECT_EQ(log.logged, c.logged);
        EXPECT_EQ(out.device->getSpeakerMode(), 3u);
        EXPECT_EQ(out.device->getSampleRate(), 48000u);
        // The clock counts frames at the device's rate: 1000 ms are 48000 of them, and 24000 are
        // 500 ms.
        EXPECT_EQ(out.device->millisecondsToClock(1000.0), 48000u);
        EXPECT_EQ(out.device->clockToMilliseconds(24000), 500.0);
    }
}

TEST(SoftAudioOutputTest, AFailedInitCleansUpAndTheDeviceStillGoesQuietly)
{
    for (bool withEndpoint : {false, true})
    {
        SCOPED_TRACE(withEndpoint ? "the stream cannot start" : "no endpoint");
        OutputDevice out(withEndpoint ? std::vector<VirtualEndpointConfig>{outputEndpoint("out")}
                                      : std::vector<VirtualEndpointConfig>{});
        // Set before init(), so that no attempt to start the stream gets through.
        if (withEndpoint)
            out.platform->failAlways(VirtualAudioCall::Initialize);
        // The capture spans the destruction as well, because a device that failed to start has to
        // go just as quietly. The destructor of OutputDevice then finds no device left.
        testing::internal::CaptureStderr();
        CapturedLog log;
        EXPECT_FALSE(out.init());
        out.device.reset();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no failed check on the way";
        EXPECT_EQ(log.logged, "");
    }
}

TEST(SoftAudioOutputTest, AStreamIsPulledByTheOutputThread)
{
    OutputDevice out({outputEndpoint("out", 44100)});
    ASSERT_TRUE(out.init());
    ASSERT_TRUE(out.idle());
    // Outlives the buffer and source in the inner scope, which read from it; its stop counter is
    // checked once they are gone.
    CountingStream stream;
    {
        std::unique_ptr<IAudioBuffer> buffer = out.buffer(streamInfo(&stream));
        std::unique_ptr<IAudioSource> source = out.source(buffer.get());
        // The stream's samples count up in whole numbers and are scaled down to stay within the
        // clipping curve: the 1500th is 1500 / 8192 = 0.183 before panning. Neighbours still
        // differ by about 7e-5 at the output, far above the tolerance of 1e-6, so a lost or
        // repeated sample shows.
        const float volume = 1.0f / 8192;
        source->play(volume, 1.0f, 0, 0.0f, 0.0f, nullptr);
        EXPECT_EQ(stream.starts.load(), 1);
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(out.advance());
        EXPECT_GE(stream.reads.load(), 2);
        std::vector<float> rendered = out.platform->renderedSamples("out");
        const size_t start = firstSound(rendered);
        // Keeps the loop below inside the rendered samples; five ticks of 10 ms play 2205 frames.
        ASSERT_LT(start + 1500, rendered.size() / 2);
        // Sample n of the stream is n: output frame start + k carries sample k + 1.
        for (size_t k = 0; k < 1500; ++k)
            ASSERT_NEAR(rendered[2 * (start + k)], clipped((k + 1) * volume * kCentrePan), 1e-6f) << k;
        EXPECT_TRUE(source->isPlaying());
    }
    EXPECT_EQ(stream.stops.load(), 1) << "the reader went with the source";
    EXPECT_EQ(out.device->getMemoryBytes(), 0u);
}

TEST(SoftAudioOutputTest, AFadingStopEndsOnTheOutputThreadAndAnUpdateDropsIt)
{
    OutputDevice out({outputEndpoint("out", 48000)});
    ASSERT_TRUE(out.init());
    ASSERT_TRUE(out.idle());
    std::unique_ptr<IAudioBuffer> buffer = out.buffer(floatInfo(std::vector<float>(480000, 0.5f)));
    std::unique_ptr<IAudioSource> source = out.source(buffer.get());
    source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    ASSERT_TRUE(out.advance());
    // Noted while the source plays; the count must be the same again once the stop has been
    // dropped.
    const uint32_t readerless = out.device->getMemoryBytes();
    source->stop(100.0f, 500.0f);
    // To its caller the source has stopped at once, although the sound is still fading out and is
    // kept as a pending stop.
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(out.device->getPlayingSourceCount(), 0u);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(out.advance());
    out.device->update();
    EXPECT_EQ(out.device->getPendingStopCount(), 1u) << "300 ms into a 600 ms stop";
    // Another 350 ms make 650 ms in all, past the end of the stop, so the next update() has to
    // drop it.
    for (int i = 0; i < 35; ++i)
        ASSERT_TRUE(out.advance());
    out.device->update();
    EXPECT_EQ(out.device->getPendingStopCount(), 0u);
    out.platform->clearRendered("out");
    ASSERT_TRUE(out.advance());
    // The buffer is much longer than 650 ms, so silence here comes from the stop and not from the
    // end of the sound.
    EXPECT_TRUE(bothChannelsHold(out.platform->renderedSamples("out"), 0, 0.0f));
    EXPECT_EQ(out.device->getMemoryBytes(), readerless);
}

TEST(SoftAudioOutputTest, RecordingDevicesAreTheBackendsCaptureEndpoints)
{
    VirtualEndpointConfig mic;
    mic.id = "mic";
    mic.name = "Microphone mic";
    mic.flow = AudioFlow::Capture;
    mic.formFactor = kAudioFormFactorMicrophone;
    mic.mixFormat = makeAudioFormat(kAudioFormatIeeeFloat, 32, 1, 48000);
    OutputDevice out({outputEndpoint("out"), mic});
    ASSERT_TRUE(out.init());
    SoftAudioDevice& device = *out.device;
    ASSERT_EQ(device.getRecordingDeviceCount(), 1u);
    char name[64];
    ASSERT_TRUE(device.getRecordingDeviceName(0, name));
    EXPECT_STREQ(name, "Microphone mic");
    // Index 1 is one past the last device: the queries answer it with false or 0, and opening it
    // gives null, as -1 does.
    EXPECT_FALSE(device.getRecordingDeviceName(1, name));
    EXPECT_EQ(device.getRecordingDeviceSampleRate(0), 48000u);
    EXPECT_EQ(device.getRecordingDeviceSampleRate(1), 0u);
    EXPECT_NE(device.getRecordingDeviceId(0), 0u);
    EXPECT_EQ(device.getRecordingDeviceId(1), 0u);
    EXPECT_EQ(device.getDefaultRecordingDevice(), 0);
    EXPECT_EQ(device.openRecordingDevice(1, 1, 48000), nullptr);
    EXPECT_EQ(device.openRecordingDevice(-1, 1, 48000), nullptr);

    std::unique_ptr<IAudioRecordingDevice> recording(device.openRecordingDevice(0, 1, 48000));
    ASSERT_TRUE(recording);
    const float packet[4] = {0.25f, 0.5f, -0.25f, 1.0f};
    out.platform->feedCapture("mic", packet, sizeof(packet), 4);
    float read[8] = {};
    EXPECT_EQ(recording->read(read, 8), 4);
    // The samples arrive one frame late: read[1] is packet[0] and read[3] is packet[2].
    EXPECT_EQ(read[1], 0.25f) << "each frame after the one before it";
    EXPECT_EQ(read[3], -0.25f);
    // Closed in a step of its own, because reset() with a new device would evaluate the open call
    // first, with the old recording still open.
    recording.reset();
    recording.reset(device.openRecordingDevice(0, 1, 48000));
    EXPECT_TRUE(recording) << "closed, so it opens again";
    recording.reset();

    out.platform->addEndpoint([] {
        VirtualEndpointConfig line;
        line.id = "line";
        line.name = "Line in";
        line.flow = AudioFlow::Capture;
        line.mixFormat = makeAudioFormat(kAudioFormatIeeeFloat, 32, 1, 44100);
        return line;
    }());
    device.refreshRecordingDevices();
    EXPECT_EQ(device.getRecordingDeviceCount(), 2u);
}

// A second thread plays, stops and changes volume while the output runs at real-time
// pace.
TEST(SoftAudioOutputTest, AnotherThreadPlaysWhileTheOutputRunsInRealTime)
{
    OutputDevice out({outputEndpoint("out", 48000)}, VirtualClock::RealTime);
    out.platform->setKeepRendered(false);
    ASSERT_TRUE(out.init());
    CountingStream stream;
    // 2400 frames are 50 ms, or 22 full periods of 440 Hz, so the tone loops without a jump.
    std::unique_ptr<IAudioBuffer> tone = out.buffer(floatInfo(sineFrames(2400, 48000, {440.0}, 0.3), 1, 48000));
    std::unique_ptr<IAudioBuffer> streamed = out.buffer(streamInfo(&stream));
    std::unique_ptr<IAudioSource> first = out.source(tone.get());
    std::unique_ptr<IAudioSource> second = out.source(tone.get());
    std::unique_ptr<IAudioSource> third = out.source(streamed.get());
    const uint64_t clockAtStart = out.device->getClock();

    std::thread player([&] {
        // Both conditions must be met to finish: 3000 rounds, and 4800 frames or 100 ms on the
        // clock. A fast machine could otherwise be done before the output had mixed much.
        for (int round = 0; round < 3000 || out.device->getClock() < clockAtStart + 4800; ++round)
        {
            // The cycles of 3, 2, 4, 7 and 5 rounds line up again after 420, so 3000 rounds pass
            // through their combinations seven times: endless or single play, four speeds, seven
            // volumes, with or without the first source as last argument.
            IAudioSource& source = round % 3 == 0 ? *first : round % 3 == 1 ? *second : *third;
            source.play(0.2f, 1.0f + 0.05f * (round % 4), round % 2, 0.0f, 0.0f, round % 5 == 0 ? first.get() : nullptr);
            source.setVolume(0.1f * (round % 7));
            // A quarter of the rounds stop with a last argument of 0 to 2, another quarter with 0;
            // the remaining half leave the source playing until its turn comes again.
            if (round % 4 == 0)
                source.stop(0.0f, static_cast<float>(round % 3));
            else if (round % 4 == 1)
                source.stop(0.0f, 0.0f);
            out.device->update();
        }
    });
    // The main thread waits here before it uses the sources again, so calls on them come from one
    // thread at a time, with the output thread running beside it.
    player.join();
    first->stop(0.0f, 0.0f);
    second->stop(0.0f, 0.0f);
    third->stop(0.0f, 0.0f);
    EXPECT_EQ(out.device->getPlayingSourceCount(), 0u);
    EXPECT_GT(out.device->getClock(), clockAtStart) << "the output ran meanwhile";
    // The streaming source's last reader goes with it; by then each start of the stream must have
    // had its stop.
    third.reset();
    EXPECT_EQ(stream.starts.load(), stream.stops.load());
}
