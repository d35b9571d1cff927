/*
 * Plays and records through the ALSA platform with a test configuration in place of sound
 * hardware, and compares the samples written with those that arrive in an output file. A client is
 * activated, initialized with a format and started before buffers or packets are exchanged, and
 * playback is reset before the file is read. The card watcher gets a scripted list of cards
 * instead of the system's. The last test puts a PulseAudio server of its own behind the platform
 * and pauses it, to check how long an open may hang.
 */
#include "platform/AlsaAudioPlatform.h"
#include "platform/AlsaCardWatcher.h"
#include "platform/PlatformEvent.h"

#include "support/AlsaTestConfig.h"
#include "support/PulseTestServer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

SONOVAR_IGNORE_LIBPULSE_RACES()

namespace
{
// Null stands for two failures, no default endpoint and a refused activation; callers can't tell
// which one it was.
std::unique_ptr<IAudioClient> openDefault(AlsaAudioPlatform& platform, AudioFlow flow = AudioFlow::Render)
{
    AudioEndpoint endpoint;
    if (platform.getDefaultEndpoint(flow, &endpoint) != kAudioPlatformOk)
        return nullptr;
    return platform.activate(flow, endpoint);
}

// Writes frames whose samples count up from `first`, as the format's encoding.
template <typename Sample>
std::vector<Sample> writeCounting(IAudioClient& client, uint32_t frames, uint16_t channels, Sample first)
{
    std::vector<Sample> samples;
    // Every channel of every frame gets its own value, so a swapped channel, a lost frame or a
    // repeated one changes the sequence in the file.
    for (uint32_t i = 0; i < frames * channels; ++i)
        samples.push_back(static_cast<Sample>(first + static_cast<Sample>(i)));
    uint8_t* data = nullptr;
    // The pointer is filled between getBuffer() and releaseBuffer(), which must name the same
    // number of frames. An empty result means that one of the two calls failed.
    if (!client.getBuffer(frames, &data))
        return {};
    std::memcpy(data, samples.data(), samples.size() * sizeof(Sample));
    if (!client.releaseBuffer(frames))
        return {};
    return samples;
}

template <typename Sample>
std::vector<Sample> fileSamples(const std::string& path)
{
    std::string bytes = readFileBytes(path);
    // The division drops an incomplete sample at the end of the file, and the copy below avoids
    // reading the bytes through a misaligned pointer.
    std::vector<Sample> samples(bytes.size() / sizeof(Sample));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(Sample));
    return samples;
}
}

TEST(AlsaAudioPlatformTest, OffersDefaultAndHintedPcmsButNeverNull)
{
    AlsaTestConfig config;
    AlsaAudioPlatform platform;
    EXPECT_STREQ(platform.name(), "ALSA");
    std::vector<AudioEndpoint> endpoints;
    ASSERT_EQ(platform.getActiveEndpoints(AudioFlow::Render, &endpoints), kAudioPlatformOk);
    ASSERT_EQ(endpoints.size(), 2u);
    EXPECT_EQ(endpoints[0].id, "default");
    EXPECT_EQ(endpoints[0].name, "Test output");
    EXPECT_EQ(endpoints[0].formFactor, kAudioFormFactorUnknown);
    EXPECT_EQ(endpoints[1].id, "other");

    AudioEndpoint endpoint;
    ASSERT_EQ(platform.getDefaultEndpoint(AudioFlow::Render, &endpoint), kAudioPlatformOk);
    EXPECT_EQ(endpoint.id, "default");
    EXPECT_EQ(platform.findEndpoint(AudioFlow::Capture, "other", &endpoint), kAudioPlatformOk);
    EXPECT_EQ(platform.findEndpoint(AudioFlow::Render, "null", &endpoint), kAudioPlatformNotFound);
    // activate() takes whatever endpoint it is given, so "null" has to be refused here too and not
    // only left out of the list.
    EXPECT_FALSE(platform.activate(AudioFlow::Render, {"null", "null", kAudioFormFactorUnknown, {}}));
}

TEST(AlsaAudioPlatformTest, OpeningAnAbsentCardFailsWithoutAWord)
{
    AlsaTestConfig config;
    AlsaAudioPlatform platform;
    // alsa-lib would print its complaint on the standard error stream.
    fflush(stderr);
    TempDir dir;
    // The stream is redirected at descriptor level, which also catches output written by a
    // library. The flush before it keeps older buffered text out of the file, and the duplicate is
    // needed to restore the stream afterwards.
    int saved = dup(2);
    int sink = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(sink, 2);
    std::unique_ptr<IAudioClient> client = platform.activate(AudioFlow::Render, {"missing", "", 0, {}});
    // Anything still buffered has to reach the file before the descriptor is switched back, or a
    // complaint would be missed. The checks wait until the stream is restored.
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    close(sink);
    EXPECT_FALSE(client);
    EXPECT_EQ(readFileBytes(dir.file("stderr")), "");
}

TEST(AlsaAudioPlatformTest, NegotiatesFloatStereoAndProposesWhatTheDeviceTakes)
{
    AlsaTestConfig config;
    AlsaAudioPlatform platform;
    std::unique_ptr<IAudioClient> client = openDefault(platform);
    ASSERT_TRUE(client);
    AudioStreamFormat mix;
    ASSERT_TRUE(client->getMixFormat(&mix));
    EXPECT_EQ(mix.formatTag, kAudioFormatExtensible);
    EXPECT_EQ(audioSampleType(mix), AudioSampleType::Float32);
    EXPECT_EQ(mix.channels, 2u);
    // The mask 0x3 is front left (0x1) plus front right (0x2), one bit for each of the two
    // channels.
    EXPECT_EQ(mix.channelMask, 0x3u);
    EXPECT_EQ(mix.samplesPerSec, 48000u);

    AudioStreamFormat closest;
    EXPECT_EQ(client->isFormatSupported(makeAudioFormat(kAudioFormatPcm, 16, 6, 44100), &closest),
              AudioFormatSupport::Supported);
    EXPECT_EQ(client->isFormatSupported(makeAudioFormat(kAudioFormatPcm, 24, 2, 44100), &closest),
              AudioFormatSupport::ClosestMatch);
    // Only the sample type is exchanged: the proposal keeps the requested two channels and 44100
    // Hz, although the mix format runs at 48000 Hz.
    EXPECT_EQ(audioSampleType(closest), AudioSampleType::Float32);
    EXPECT_EQ(closest.channels, 2u);
    EXPECT_EQ(closest.samplesPerSec, 44100u);
}

TEST(AlsaAudioPlatformTest, PlaysWrittenFramesThroughTheFilePlugin)
{
    struct Case
    {
        AudioSampleType type;
        uint32_t rate;
        // Counted in units of 100 ns. 853334 units at 48000 Hz and 928799 units at 44100 Hz both
        // come to about 4096 frames.
        int64_t duration;
    };
    for (const Case& c : {Case{AudioSampleType::Float32, 48000, 853334}, Case{AudioSampleType::Pcm16, 44100, 928799}})
    {
        AlsaTestConfig config;
        AlsaAudioPlatform platform;
        std::unique_ptr<IAudioClient> client = openDefault(platform);
        ASSERT_TRUE(client);
        AudioStreamFormat format = c.type == AudioSampleType::Float32
                                       ? makeAudioFormat(kAudioFormatIeeeFloat, 32, 2, c.rate)
                                       : makeAudioFormat(kAudioFormatPcm, 16, 2, c.rate);
        ASSERT_TRUE(client->initialize(format, c.duration));
        uint32_t bufferFrames = 0;
        int64_t period = 0;
        ASSERT_TRUE(client->getBufferSize(&bufferFrames));
        ASSERT_TRUE(client->getDevicePeriod(&period));
        EXPECT_NEAR(static_cast<double>(bufferFrames), c.duration * 1e-7 * c.rate, 64.0);
        // Adding 9999999 before dividing rounds up, so a period cut to whole 100 ns units still
        // yields its full frame count. For 100000 units at 44100 Hz the result is 441. The product
        // exceeds 32 bits, so it relies on period being an int64_t.
        uint32_t periodFrames = static_cast<uint32_t>((c.rate * period + 9999999) / 10000000);
        EXPECT_EQ(periodFrames, c.rate / 100) << "periods near 10 ms, and the period rounds back to whole frames";

        PlatformEvent event;
        ASSERT_TRUE(client->setEventHandle(&event));
        // Starts at 1 so that a call which succeeds without writing the value is noticed.
        uint32_t padding = 1;
        ASSERT_TRUE(client->getCurrentPadding(&padding));
        EXPECT_EQ(padding, 0u);
        ASSERT_TRUE(client->start());
        std::string written;
        if (c.type == AudioSampleType::Float32)
        {
            // 960 frames are two periods at 48000 Hz. The samples run from 1 to 1920 and the
            // second write starts at 5000, so the two can't be confused; whole numbers of this
            // size are exact as floats.
            auto first = writeCounting<float>(*client, 960, 2, 1.0f);
            ASSERT_TRUE(platform.waitForEvent(event, 5000)) << "the null device plays at once";
            auto second = writeCounting<float>(*client, 480, 2, 5000.0f);
            // The file is read after reset() and must hold both writes in order, with nothing
            // dropped or added between them.
            client.reset();
            std::vector<float> expected = first;
            expected.insert(expected.end(), second.begin(), second.end());
            EXPECT_EQ(fileSamples<float>(config.output()), expected);
        }
        else
        {
            // 1764 samples run from -800 to 963, which covers both signs and stays within 16 bits.
            auto first = writeCounting<int16_t>(*client, 882, 2, -800);
            ASSERT_TRUE(platform.waitForEvent(event, 5000));
            client.reset();
            EXPECT_EQ(fileSamples<int16_t>(config.output()), first);
        }
    }
}

TEST(AlsaAudioPlatformTest, SurroundChannelsLeaveInAlsaOrder)
{
    AlsaTestConfig config;
    AlsaAudioPlatform platform;
    std::unique_ptr<IAudioClient> client = openDefault(platform);
    ASSERT_TRUE(client);
    // 0x60F names front left, front right, centre and LFE (0xF) plus side left (0x200) and side
    // right (0x400); the samples of a frame follow the order of these bits.
    ASSERT_TRUE(client->initialize(makeExtensibleAudioFormat(AudioSubFormat::Pcm, 16, 6, 48000, 0x60F), 853334));
    ASSERT_TRUE(client->start());
    // Front left, front right, centre, LFE, side left, side right.
    writeCounting<int16_t>(*client, 1, 6, 0);
    client.reset();
    // ALSA puts the surround pair before centre and LFE, so the side samples 4 and 5 move to the
    // third and fourth place and 2 and 3 go last.
    EXPECT_EQ(fileSamples<int16_t>(config.output()), (std::vector<int16_t>{0, 1, 4, 5, 2, 3}));
}

TEST(AlsaAudioPlatformTest, CaptureReadsPacketsFromTheDevice)
{
    AlsaTestConfig config;
    AlsaAudioPlatform platform;
    std::vector<AudioEndpoint> endpoints;
    platform.getActiveEndpoints(AudioFlow::Capture, &endpoints);
    ASSERT_FALSE(endpoints.empty());
    std::unique_ptr<IAudioClient> client = openDefault(platform, AudioFlow::Capture);
    ASSERT_TRUE(client);
    ASSERT_TRUE(client->initialize(makeAudioFormat(kAudioFormatPcm, 16, 1, 44100), 10000000));
    ASSERT_TRUE(client->start());
    uint8_t* data = nullptr;
    uint32_t frames = 0;
    // Starts as true so that the false expected below must come from getNextPacket().
    bool silent = true;
    ASSERT_TRUE(client->getNextPacket(&data, &frames, &silent));
    EXPECT_GT(frames, 0u);
    EXPECT_FALSE(silent);
    uint8_t* again = nullptr;
    uint32_t framesAgain = 0;
    // Releasing zero frames consumes nothing, so the next call offers the packet again; only
    // releasing its full count lets the reader move on.
    ASSERT_TRUE(client->releasePacket(0));
    ASSERT_TRUE(client->getNextPacket(&again, &framesAgain, &silent));
    EXPECT_EQ(framesAgain, frames) << "a kept packet comes back";
    EXPECT_TRUE(client->releasePacket(frames));
}

TEST(AlsaCardWatcherTest, ReportsCardsThatComeAndGo)
{
    std::mutex lock;
    std::condition_variable changed;
    // The first listing is the starting state and brings no reports, and the second repeats it to
    // show that an unchanged list stays quiet. Then hw:1 appears and hw:0 goes. An entry holds the
    // card and its name, but a report carries only the part before the blank.
    std::vector<std::vector<std::string>> listings = {
        {"hw:0 Onboard"}, {"hw:0 Onboard"}, {"hw:0 Onboard", "hw:1 USB Headset"}, {"hw:1 USB Headset"}};
    size_t next = 0;
    std::vector<std::string> reports;
    {
        // The watcher lives in an inner block so that it is gone before the reports are read below
        // without the lock.
        AlsaCardWatcher watcher(
            [&] {
                std::lock_guard<std::mutex> guard(lock);
                // Once the script is used up, its last listing repeats, so further polls find no
                // change and the reports stay at two.
                std::vector<std::string> listing = listings[std::min(next, listings.size() - 1)];
                ++next;
                return listing;
            },
            std::chrono::milliseconds(1));
        watcher.start([&](const std::string& card, bool added) {
            std::lock_guard<std::mutex> guard(lock);
            reports.push_back((added ? "added " : "removed ") + card);
            changed.notify_all();
        });
        // Declared after the watcher, the guard is released before the watcher is destroyed, so a
        // callback waiting for the lock can still finish. The predicate also covers reports that
        // came in before the wait began.
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return reports.size() >= 2; }));
    }
    EXPECT_EQ(reports, (std::vector<std::string>{"added hw:1", "removed hw:0"}));
}

// Through the pulse plugin to a sound server of the test's own, as on a desktop.
TEST(AlsaAudioPlatformPulseTest, AServerThatDoesNotAnswerCountsAsNoDeviceWithinTheBound)
{
    if (!PulseTestServer::isInstalled())
        GTEST_SKIP() << "needs the pulseaudio binary (scripts/install-deps installs it)";
    PulseTestServer server;
    ASSERT_TRUE(server.started()) << server.log();
    AlsaAudioPlatform platform;
    // Proves that opening works while the server runs, so the failures below can be put down to
    // the pause. The client is a temporary and is gone at the end of the statement.
    ASSERT_TRUE(openDefault(platform)) << "the server answers";

    using Clock = std::chrono::steady_clock;
    server.pause();
    std::vector<AudioEndpoint> endpoints;
    EXPECT_EQ(platform.getActiveEndpoints(AudioFlow::Capture, &endpoints), kAudioPlatformOk);
    EXPECT_EQ(endpoints.size(), 2u) << "listed from the configuration, without asking the server";
    Clock::time_point start = Clock::now();
    EXPECT_FALSE(openDefault(platform));
    const auto waited = Clock::now() - start;
    // The lower bound shows that the open really waited for an answer and didn't fail for another
    // reason; the upper one leaves ten seconds of slack for a busy machine.
    EXPECT_GE(waited, kAlsaOpenTimeout);
    EXPECT_LT(waited, kAlsaOpenTimeout + std::chrono::seconds(10)) << "the open waited for the server";
    start = Clock::now();
    EXPECT_FALSE(openDefault(platform, AudioFlow::Capture));
    EXPECT_LT(Clock::now() - start, kAlsaOpenTimeout) << "while the first open is unanswered, others fail at once";

    // Once the server answers again, the abandoned open ends by itself and opens work.
    server.resume();
    std::unique_ptr<IAudioClient> client;
    // The abandoned open ends at no fixed moment after the server resumes, and until then new
    // opens may still be refused. So the test retries with a short pause, up to a generous
    // deadline.
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(60);
    while (!client && Clock::now() < deadline)
    {
        client = openDefault(platform);
        if (!client)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_TRUE(client);
}
