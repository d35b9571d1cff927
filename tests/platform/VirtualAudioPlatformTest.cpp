/*
 * Checks the audio platform that runs without a sound card, and the way a platform is chosen. A
 * test adds endpoints, activates one to get a client, initializes and starts it, then queues
 * frames or feeds packets and looks at the result. With a stepped clock time moves just through
 * tick(), so frame counts, signals and waits can be checked exactly; one test uses real time and a
 * WAV file instead. Device changes reach the listener on another thread, so they are flushed
 * before they are compared.
 */
#include "platform/AudioPlatform.h"
#include "platform/IAudioDeviceListener.h"
#include "platform/PlatformEvent.h"
#include "platform/VirtualAudioPlatform.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <thread>

namespace
{
// Clock steps and stream durations use units of 100 ns, so tests multiply by this to write
// milliseconds.
constexpr int64_t kMs = VirtualAudioPlatform::kMillisecond;

VirtualEndpointConfig endpointConfig(const std::string& id, AudioFlow flow = AudioFlow::Render)
{
    VirtualEndpointConfig config;
    config.id = id;
    // The name is derived from the id, so a test can tell that a lookup filled in the whole
    // endpoint and not just its id.
    config.name = "Endpoint " + id;
    config.flow = flow;
    return config;
}

std::vector<std::string> ids(const std::vector<AudioEndpoint>& endpoints)
{
    std::vector<std::string> result;
    for (const AudioEndpoint& endpoint : endpoints)
        result.push_back(endpoint.id);
    return result;
}

std::string defaultId(IAudioPlatform& platform, AudioFlow flow)
{
    AudioEndpoint endpoint;
    // Every result other than success reads as "(none)", so a test can compare one text for both
    // outcomes.
    return platform.getDefaultEndpoint(flow, &endpoint) == kAudioPlatformOk ? endpoint.id : std::string("(none)");
}

// Writes `frames` frames of one float value per frame to a render client.
bool writeFloats(IAudioClient& client, uint32_t frames, uint16_t channels, float firstValue)
{
    uint8_t* data = nullptr;
    // getBuffer() fails when fewer than `frames` frames are free. Nothing has been taken then, so
    // there is nothing to release.
    if (!client.getBuffer(frames, &data))
        return false;
    for (uint32_t i = 0; i < frames; ++i)
    {
        for (uint16_t c = 0; c < channels; ++c)
        {
            float value = firstValue + static_cast<float>(i);
            // The buffer is raw bytes holding interleaved samples. In stereo, frame 1 channel 0
            // lands at (1 * 2 + 0) * 4 = byte 8. The stream must have been initialized with 32-bit
            // float samples, or the offsets would be wrong.
            std::memcpy(data + (i * channels + c) * sizeof(float), &value, sizeof(float));
        }
    }
    // Releasing is what queues the frames; until then the written data does not count as padding.
    return client.releaseBuffer(frames);
}

// Turns device notifications into short texts in order of arrival. They come in on a thread of the
// platform while the test reads them from its own, so the list and the thread flag are kept under
// one lock.
class RecordingListener : public IAudioDeviceListener
{
public:
    void onDeviceStateChanged(const char* id, uint32_t state) override
    {
        // The state is written as a number, so disabling endpoint "a" is recorded as "state a 2".
        add("state " + std::string(id) + " " + std::to_string(state));
    }
    void onDeviceAdded(const char* id) override { add("added " + std::string(id)); }
    void onDeviceRemoved(const char* id) override { add("removed " + std::string(id)); }
    void onDefaultDeviceChanged(AudioFlow flow, const char* id) override
    {
        add(std::string(flow == AudioFlow::Render ? "default render " : "default capture ") + id);
    }
    void onPropertyValueChanged(const char* id) override { add("property " + std::string(id)); }

    std::vector<std::string> events() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // Returns a copy made under the lock, so the caller can compare it while more events
        // arrive.
        return m_events;
    }
    bool allOnOtherThreads() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_onOtherThread;
    }

private:
    void add(const std::string& event)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_events.push_back(event);
        // The flag goes from true to false and never back, so a single call on the test's own
        // thread is remembered. With no events at all it stays true, so the event list has to be
        // checked as well.
        if (std::this_thread::get_id() == m_testThread)
            m_onOtherThread = false;
    }

    mutable std::mutex m_lock;
    std::vector<std::string> m_events;
    // Taken when the listener is constructed, so it must be created on the thread that runs the
    // test.
    std::thread::id m_testThread = std::this_thread::get_id();
    bool m_onOtherThread = true;
};

// Sets or, with a null value, unsets an environment variable and puts the old state back at the
// end of the scope. The environment belongs to the whole process, so a leftover value would change
// the platform chosen by later tests.
struct ScopedEnv
{
    ScopedEnv(const char* name, const char* value) : name(name)
    {
        const char* old = std::getenv(name);
        hadOld = old != nullptr;
        // Copied before setenv() runs, because that call may invalidate the text getenv() pointed
        // to.
        if (hadOld)
            oldValue = old;
        if (value != nullptr)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (hadOld)
            setenv(name, oldValue.c_str(), 1);
        else
            unsetenv(name);
    }
    // Just the pointer is kept, so the name must outlive the object; the tests pass string
    // literals. The value may be a temporary, since setenv() copies it.
    const char* name;
    bool hadOld = false;
    std::string oldValue;
};
}

TEST(VirtualAudioPlatformTest, ListsActiveEndpointsPerFlowAndFollowsTheDefault)
{
    VirtualAudioPlatform platform(VirtualClock::Stepped);
    EXPECT_EQ(defaultId(platform, AudioFlow::Render), "(none)");
    platform.addEndpoint(endpointConfig("a"));
    platform.addEndpoint(endpointConfig("b"));
    platform.addEndpoint(endpointConfig("mic", AudioFlow::Capture));

    std::vector<AudioEndpoint> endpoints;
    ASSERT_EQ(platform.getActiveEndpoints(AudioFlow::Render, &endpoints), kAudioPlatformOk);
    EXPECT_EQ(ids(endpoints), (std::vector<std::string>{"a", "b"}));
    ASSERT_EQ(platform.getActiveEndpoints(AudioFlow::Capture, &endpoints), kAudioPlatformOk);
    EXPECT_EQ(ids(endpoints), (std::vector<std::string>{"mic"}));
    EXPECT_EQ(defaultId(platform, AudioFlow::Render), "a") << "the first endpoint of a flow is its default";
    EXPECT_EQ(defaultId(platform, AudioFlow::Capture), "mic");

    platform.setDefaultEndpoint(AudioFlow::Render, "b");
    EXPECT_EQ(defaultId(platform, AudioFlow::Render), "b");
    // The chosen default is remembered while it is unplugged: "a" stands in for "b", and "b" is
    // the default again as soon as it is active, without another setDefaultEndpoint().
    platform.setEndpointState("b", kAudioEndpointUnplugged);
    EXPECT_EQ(defaultId(platform, AudioFlow::Render), "a") << "an unplugged default gives way";
    platform.getActiveEndpoints(AudioFlow::Render, &endpoints);
    EXPECT_EQ(ids(endpoints), (std::vector<std::string>{"a"}));
    platform.setEndpointState("b", kAudioEndpointActive);
    EXPECT_EQ(defaultId(platform, AudioFlow::Render), "b");

    // Removal, unlike unplugging, takes the endpoint away for good, and the default falls to "a".
    platform.removeEndpoint("b");
    EXPECT_EQ(defaultId(platform, AudioFlow::Render), "a");
    platform.addEndpoint(endpointConfig("c"));
    EXPECT_EQ(defaultId(platform, AudioFlow::Render), "a") << "a new endpoint does not take over the default";

    AudioEndpoint found;
    EXPECT_EQ(platform.findEndpoint(AudioFlow::Capture, "mic", &found), kAudioPlatformOk);
    EXPECT_EQ(found.name, "Endpoint mic");
    // An id is looked up within one flow, so the microphone is not found among the render
    // endpoints.
    EXPECT_EQ(platform.findEndpoint(AudioFlow::Render, "mic", &found), kAudioPlatformNotFound);
    EXPECT_EQ(platform.findEndpoint(AudioFlow::Render, "b", &found), kAudioPlatformNotFound);
}

TEST(VirtualAudioPlatformTest, NotifiesChangesInOrderOnItsOwnThreadUntilUnregistered)
{
    VirtualAudioPlatform platform(VirtualClock::Stepped);
    RecordingListener listener;
    platform.setDeviceListener(&listener);
    platform.addEndpoint(endpointConfig("a"));
    platform.addEndpoint(endpointConfig("b"));
    platform.setEndpointState("a", kAudioEndpointDisabled);
    platform.setDefaultEndpoint(AudioFlow::Render, "b");
    platform.notifyPropertyChanged("b");
    platform.removeEndpoint("b");
    // Waits for the notification thread to deliver what was queued; reading the events earlier
    // could find a part of them.
    platform.flushNotifications();
    // The single default change comes from setDefaultEndpoint(). The first endpoint becoming the
    // default, and the default moving on when an endpoint is disabled or removed, add no event of
    // their own.
    EXPECT_EQ(listener.events(), (std::vector<std::string>{"added a", "added b", "state a 2", "default render b",
                                                           "property b", "removed b"}));
    EXPECT_TRUE(listener.allOnOtherThreads());

    // Unregistering stops delivery, so adding "c" leaves the count at 6. The listener is also
    // declared after the platform and destroyed before it, so the platform must let go of it
    // first.
    platform.setDeviceListener(nullptr);
    platform.addEndpoint(endpointConfig("c"));
    platform.flushNotifications();
    EXPECT_EQ(listener.events().size(), 6u);
}

TEST(VirtualAudioPlatformTest, AnswersFormatRequestsByPolicy)
{
    const AudioStreamFormat float44 = makeAudioFormat(kAudioFormatIeeeFloat, 32, 2, 44100);
    const AudioStreamFormat pcm16 = makeExtensibleAudioFormat(AudioSubFormat::Pcm, 16, 2, 48000, 0x3);
    AudioStreamFormat adpcm = makeAudioFormat(2, 4, 2, 44100);
    struct Case
    {
        const char* name;
        VirtualFormatPolicy policy;
        AudioStreamFormat asked;
        AudioFormatSupport expected;
        // The bit depth of the proposal, compared just for ClosestMatch; 0 marks rows without a
        // proposal.
        uint16_t proposedBits;
    };
    // 32 bits point to the mix format and 16 to the configured closest format. The second row
    // therefore shows that the Accept policy falls back on the mix format even though a closest
    // format is set.
    const Case cases[] = {
        {"accept float", VirtualFormatPolicy::Accept, float44, AudioFormatSupport::Supported, 0},
        {"accept proposes the mix format for an unknown encoding", VirtualFormatPolicy::Accept, adpcm,
         AudioFormatSupport::ClosestMatch, 32},
        {"closest proposes its format", VirtualFormatPolicy::ProposeClosest, float44, AudioFormatSupport::ClosestMatch,
         16},
        {"closest takes its own format", VirtualFormatPolicy::ProposeClosest, pcm16, AudioFormatSupport::Supported, 0},
        {"refuse", VirtualFormatPolicy::Refuse, float44, AudioFormatSupport::Unsupported, 0},
    };
    for (const Case& c : cases)
    {
        // A new platform for each row, so that "a" is always the first endpoint and carries just
        // that row's policy.
        VirtualAudioPlatform platform(VirtualClock::Stepped);
        VirtualEndpointConfig config = endpointConfig("a");
        config.policy = c.policy;
        config.closest = pcm16;
        platform.addEndpoint(config);
        AudioEndpoint endpoint;
        platform.getDefaultEndpoint(AudioFlow::Render, &endpoint);
        std::unique_ptr<IAudioClient> client = platform.activate(AudioFlow::Render, endpoint);
        ASSERT_TRUE(client) << c.name;
        AudioStreamFormat closest;
        EXPECT_EQ(client->isFormatSupported(c.asked, &closest), c.expected) << c.name;
        if (c.expected == AudioFormatSupport::ClosestMatch)
        {
            EXPECT_EQ(closest.bitsPerSample, c.proposedBits) << c.name;
        }
        // A closest match is an offer and not a consent: initializing with the format that was
        // asked for still fails, and the caller has to come back with the proposal.
        EXPECT_EQ(client->initialize(c.asked, 1000000), c.expected == AudioFormatSupport::Supported) << c.name;
    }
}

TEST(VirtualAudioPlatformTest, SteppedClockPlaysQueuedFramesAndSignalsEachPeriod)
{
    VirtualAudioPlatform platform(VirtualClock::Stepped);
    platform.addEndpoint(endpointConfig("out"));
    AudioEndpoint endpoint;
    platform.getDefaultEndpoint(AudioFlow::Render, &endpoint);
    std::unique_ptr<IAudioClient> client = platform.activate(AudioFlow::Render, endpoint);
    ASSERT_TRUE(client);
    AudioStreamFormat format;
    ASSERT_TRUE(client->getMixFormat(&format));
    EXPECT_EQ(format.samplesPerSec, 48000u);
    // 853334 units of 100 ns at 48000 Hz are 4096.0032 frames, which rounds up to 4097. One unit
    // less would give 4096.
    ASSERT_TRUE(client->initialize(format, 853334));
    uint32_t bufferFrames = 0;
    ASSERT_TRUE(client->getBufferSize(&bufferFrames));
    EXPECT_EQ(bufferFrames, 4097u) << "as many frames as the duration holds, rounded up";
    int64_t period = 0;
    ASSERT_TRUE(client->getDevicePeriod(&period));
    EXPECT_EQ(period, 10 * kMs);

    PlatformEvent event;
    ASSERT_TRUE(client->setEventHandle(&event));
    // 960 frames last 20 ms, or two periods. They hold the values 1.0 to 960.0, the same in both
    // channels, and are queued before the start so that the first period has data.
    ASSERT_TRUE(writeFloats(*client, 960, 2, 1.0f));
    uint8_t* data = nullptr;
    // 4097 - 960 = 3137 frames are free and this asks for 3138, one too many.
    EXPECT_FALSE(client->getBuffer(bufferFrames - 959, &data)) << "more than the free room";
    ASSERT_TRUE(client->start());

    uint32_t padding = 0;
    // Half a period uses 240 frames at 48000 Hz, leaving 960 - 240 = 720.
    platform.tick(5 * kMs);
    ASSERT_TRUE(client->getCurrentPadding(&padding));
    EXPECT_EQ(padding, 720u);
    EXPECT_FALSE(event.isSignalled()) << "no period has passed";
    platform.tick(5 * kMs);
    client->getCurrentPadding(&padding);
    EXPECT_EQ(padding, 480u);
    // The second half completes the 10 ms period, which signals the event. tryWait() also takes
    // the signal away again.
    EXPECT_TRUE(event.tryWait());
    EXPECT_EQ(platform.underruns("out"), 0u);

    // 20 ms ask for 960 frames while 480 are queued. The queue ends at 0 instead of wrapping below
    // it, and the shortage counts as one underrun although it spans a whole period.
    platform.tick(20 * kMs);
    client->getCurrentPadding(&padding);
    EXPECT_EQ(padding, 0u);
    EXPECT_EQ(platform.underruns("out"), 1u) << "the clock asked for more than was queued";

    std::vector<float> samples = platform.renderedSamples("out");
    // 960 frames of 2 channels give 1920 samples, so the gap of the underrun is not recorded as
    // silence. Sample 1918 is the left channel of frame 959, whose value is 1 + 959 = 960.
    ASSERT_EQ(samples.size(), 1920u);
    EXPECT_EQ(samples[0], 1.0f);
    EXPECT_EQ(samples[1], 1.0f);
    EXPECT_EQ(samples[1918], 960.0f);
}

TEST(VirtualAudioPlatformTest, TimedWaitsFollowTheSteppedClock)
{
    VirtualAudioPlatform platform(VirtualClock::Stepped);
    PlatformEvent event;
    // The wait runs on its own thread, since the test thread has to move the clock meanwhile.
    auto timedOut = std::async(std::launch::async, [&] { return !platform.waitForEvent(event, 200); });
    // Lets the other thread reach its wait before time moves. If the tick came first, the 200 ms
    // would start later and the get() below would block for ever.
    ASSERT_TRUE(platform.settle());
    platform.tick(199 * kMs);
    ASSERT_TRUE(platform.settle()) << "still waiting one millisecond before the end";
    // 199 + 1 = 200 ms, so the wait ends exactly at its limit and reports that no signal came.
    platform.tick(1 * kMs);
    EXPECT_TRUE(timedOut.get());

    // -1 means no limit, so the huge step below must not end this wait; just the signal does.
    auto signalled = std::async(std::launch::async, [&] { return platform.waitForEvent(event, -1); });
    ASSERT_TRUE(platform.settle());
    platform.tick(1000000 * kMs);
    ASSERT_TRUE(platform.settle()) << "an endless wait ignores the clock";
    event.signal();
    EXPECT_TRUE(signalled.get());
}

TEST(VirtualAudioPlatformTest, InjectedFailuresHitOnceOrAlways)
{
    VirtualAudioPlatform platform(VirtualClock::Stepped);
    platform.addEndpoint(endpointConfig("out"));
    AudioEndpoint endpoint;
    platform.failOnce(VirtualAudioCall::DefaultEndpoint);
    EXPECT_EQ(platform.getDefaultEndpoint(AudioFlow::Render, &endpoint), kAudioPlatformFailed);
    ASSERT_EQ(platform.getDefaultEndpoint(AudioFlow::Render, &endpoint), kAudioPlatformOk);
    // The failed call is counted along with the one that succeeded.
    EXPECT_EQ(platform.callCount(VirtualAudioCall::DefaultEndpoint), 2u);

    std::unique_ptr<IAudioClient> client = platform.activate(AudioFlow::Render, endpoint);
    AudioStreamFormat format;
    client->getMixFormat(&format);
    ASSERT_TRUE(client->initialize(format, 1000000));
    // This failure lasts until clearFailures(), so three calls in a row fail, where failOnce()
    // would spoil just the first.
    platform.failAlways(VirtualAudioCall::Padding);
    uint32_t padding = 0;
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(client->getCurrentPadding(&padding));
    platform.clearFailures();
    EXPECT_TRUE(client->getCurrentPadding(&padding));

    platform.failOnce(VirtualAudioCall::ReleaseBuffer);
    uint8_t* data = nullptr;
    // The injected failure hits the release and not the request, so the buffer is handed out
    // first. The stream was never started, so a padding of 0 cannot come from frames being played.
    ASSERT_TRUE(client->getBuffer(10, &data));
    EXPECT_FALSE(client->releaseBuffer(10));
    client->getCurrentPadding(&padding);
    EXPECT_EQ(padding, 0u) << "a failed release queues nothing";
    EXPECT_TRUE(writeFloats(*client, 10, 2, 0.0f)) << "the buffer can be had again";

    platform.failOnce(VirtualAudioCall::Activate);
    // A failed activation gives an empty pointer, which callers must test before they use the
    // client.
    EXPECT_FALSE(platform.activate(AudioFlow::Render, endpoint));
}

TEST(VirtualAudioPlatformTest, StreamsOfARemovedEndpointFailEveryCall)
{
    VirtualAudioPlatform platform(VirtualClock::Stepped);
    platform.addEndpoint(endpointConfig("out"));
    AudioEndpoint endpoint;
    platform.getDefaultEndpoint(AudioFlow::Render, &endpoint);
    std::unique_ptr<IAudioClient> client = platform.activate(AudioFlow::Render, endpoint);
    AudioStreamFormat format;
    client->getMixFormat(&format);
    ASSERT_TRUE(client->initialize(format, 1000000));
    // The client stays a valid object owned by the test, but the endpoint behind it is gone, so
    // its calls report failure. Activating from the old endpoint description fails too.
    platform.removeEndpoint("out");
    uint32_t padding = 0;
    uint8_t* data = nullptr;
    EXPECT_FALSE(client->getCurrentPadding(&padding));
    EXPECT_FALSE(client->getBuffer(1, &data));
    EXPECT_FALSE(client->start());
    EXPECT_FALSE(platform.activate(AudioFlow::Render, endpoint));
}

TEST(VirtualAudioPlatformTest, CaptureHandsOutFedPacketsUntilReleased)
{
    VirtualAudioPlatform platform(VirtualClock::Stepped);
    VirtualEndpointConfig config = endpointConfig("mic", AudioFlow::Capture);
    config.mixFormat = makeAudioFormat(kAudioFormatPcm, 16, 1, 44100);
    platform.addEndpoint(config);
    AudioEndpoint endpoint;
    ASSERT_EQ(platform.getDefaultEndpoint(AudioFlow::Capture, &endpoint), kAudioPlatformOk);
    std::unique_ptr<IAudioClient> client = platform.activate(AudioFlow::Capture, endpoint);
    // 10000000 units are one second. The format is passed explicitly and matches the mix format
    // set above.
    ASSERT_TRUE(client->initialize(config.mixFormat, 10000000));
    ASSERT_TRUE(client->start());

    const int16_t pcm[] = {1, -2, 3};
    const float floats[] = {0.5f, -0.5f};
    const int32_t pcm32[] = {1 << 30};
    // The arguments are the data, its size in bytes and its frame count. The bytes are handed on
    // unchanged: the float and 32-bit packets below do not match the stream's 2 bytes per frame
    // and still come out as they went in.
    platform.feedCapture("mic", pcm, sizeof(pcm), 3);
    platform.feedCaptureSilence("mic", 7);
    platform.feedCapture("mic", floats, sizeof(floats), 2);
    platform.feedCapture("mic", pcm32, sizeof(pcm32), 1);

    uint8_t* data = nullptr;
    uint32_t frames = 0;
    // Starts as true so that the false below proves that the client wrote it.
    bool silent = true;
    ASSERT_TRUE(client->getNextPacket(&data, &frames, &silent));
    EXPECT_EQ(frames, 3u);
    EXPECT_FALSE(silent);
    EXPECT_EQ(std::memcmp(data, pcm, sizeof(pcm)), 0);
    // Releasing 0 frames gives the packet back unread, so the next request returns the same 3
    // frames.
    ASSERT_TRUE(client->releasePacket(0));
    ASSERT_TRUE(client->getNextPacket(&data, &frames, &silent));
    EXPECT_EQ(frames, 3u) << "a packet released with 0 frames is handed out again";
    // The refused release leaves the packet held, which is why releasing all 3 frames right after
    // it still works.
    EXPECT_FALSE(client->releasePacket(2)) << "a packet is released whole or not at all";
    ASSERT_TRUE(client->releasePacket(3));

    ASSERT_TRUE(client->getNextPacket(&data, &frames, &silent));
    // Silence travels as a frame count and a flag, so the data pointer is not looked at for this
    // packet.
    EXPECT_EQ(frames, 7u);
    EXPECT_TRUE(silent);
    client->releasePacket(7);
    ASSERT_TRUE(client->getNextPacket(&data, &frames, &silent));
    EXPECT_EQ(std::memcmp(data, floats, sizeof(floats)), 0);
    client->releasePacket(2);
    ASSERT_TRUE(client->getNextPacket(&data, &frames, &silent));
    EXPECT_EQ(std::memcmp(data, pcm32, sizeof(pcm32)), 0);
    client->releasePacket(1);
    // An empty queue is a success with 0 frames and needs no release. The failure injected below
    // shows the difference: there the call itself returns false.
    ASSERT_TRUE(client->getNextPacket(&data, &frames, &silent));
    EXPECT_EQ(frames, 0u);
    EXPECT_EQ(platform.pendingCapturePackets("mic"), 0u);

    platform.failOnce(VirtualAudioCall::GetPacket);
    EXPECT_FALSE(client->getNextPacket(&data, &frames, &silent));
}

TEST(VirtualAudioPlatformTest, EnvironmentChoosesThePlatformUnlessATestInstalledOne)
{
    {
        // With the variable unset the choice falls on ALSA. The platform is declared after the
        // variable's guard, so it is let go before the old value returns.
        ScopedEnv env("SONOVAR_AUDIO", nullptr);
        std::shared_ptr<IAudioPlatform> platform = acquireAudioPlatform();
        ASSERT_TRUE(platform);
        EXPECT_STREQ(platform->name(), "ALSA");
    }
    {
        ScopedEnv env("SONOVAR_AUDIO", "virtual");
        std::shared_ptr<IAudioPlatform> platform = acquireAudioPlatform();
        ASSERT_TRUE(platform);
        EXPECT_STREQ(platform->name(), "virtual");
        std::vector<AudioEndpoint> endpoints;
        platform->getActiveEndpoints(AudioFlow::Render, &endpoints);
        // This platform comes with one stereo float render endpoint at 48000 Hz and no capture
        // endpoint.
        ASSERT_EQ(endpoints.size(), 1u);
        std::unique_ptr<IAudioClient> client = platform->activate(AudioFlow::Render, endpoints[0]);
        AudioStreamFormat format;
        ASSERT_TRUE(client->getMixFormat(&format));
        EXPECT_EQ(audioSampleType(format), AudioSampleType::Float32);
        EXPECT_EQ(format.channels, 2u);
        EXPECT_EQ(format.samplesPerSec, 48000u);
        platform->getActiveEndpoints(AudioFlow::Capture, &endpoints);
        EXPECT_TRUE(endpoints.empty());
    }
    {
        // "none" still gives a platform, one without endpoints, so callers see "not found" and not
        // a null pointer.
        ScopedEnv env("SONOVAR_AUDIO", "none");
        std::shared_ptr<IAudioPlatform> platform = acquireAudioPlatform();
        ASSERT_TRUE(platform);
        AudioEndpoint endpoint;
        EXPECT_EQ(platform->getDefaultEndpoint(AudioFlow::Render, &endpoint), kAudioPlatformNotFound);
    }
    {
        ScopedEnv env("SONOVAR_AUDIO", "speakers");
        EXPECT_FALSE(acquireAudioPlatform()) << "an unknown choice opens nothing";
        auto installed = std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped);
        // An installed platform is used before the environment is consulted, so it is returned
        // although "speakers" is no known choice.
        installAudioPlatform(installed);
        EXPECT_EQ(acquireAudioPlatform(), installed);
        // Removing it brings the environment back into force, and "speakers" fails again. The
        // installed platform is shared by the process, so leaving it in place would affect later
        // tests.
        installAudioPlatform(nullptr);
        EXPECT_FALSE(acquireAudioPlatform());
    }
}

TEST(VirtualAudioPlatformTest, RealTimeEndpointPlaysAtPaceAndWritesAWavFile)
{
    TempDir dir;
    std::string path = dir.file("out.wav");
    {
        // The text after "virtual:" names the WAV file that receives the output.
        ScopedEnv env("SONOVAR_AUDIO", ("virtual:" + path).c_str());
        std::shared_ptr<IAudioPlatform> platform = acquireAudioPlatform();
        ASSERT_TRUE(platform);
        AudioEndpoint endpoint;
        ASSERT_EQ(platform->getDefaultEndpoint(AudioFlow::Render, &endpoint), kAudioPlatformOk);
        std::unique_ptr<IAudioClient> client = platform->activate(AudioFlow::Render, endpoint);
        AudioStreamFormat format;
        client->getMixFormat(&format);
        ASSERT_TRUE(client->initialize(format, 853334));
        PlatformEvent event;
        client->setEventHandle(&event);
        ASSERT_TRUE(writeFloats(*client, 960, 2, 0.25f));
        ASSERT_TRUE(client->start());
        // This wait runs on real time. 5000 ms is a generous limit for a 10 ms period, so a busy
        // machine does not fail the test.
        ASSERT_TRUE(platform->waitForEvent(event, 5000)) << "a period is played within real time";
        // Preset to the full 960, so a padding call that failed and wrote nothing would miss the
        // limit below. After one period at most 960 - 480 = 480 frames remain; a late thread may
        // find fewer.
        uint32_t padding = 960;
        client->getCurrentPadding(&padding);
        EXPECT_LE(padding, 480u);
        // Makes 960 + 100 = 1060 frames in all. The scope then ends with frames still queued, and
        // these must reach the file too.
        ASSERT_TRUE(writeFloats(*client, 100, 2, 0.5f));
    }
    std::string bytes = readFileBytes(path);
    // The file is read after the client and the platform are gone, so its header sizes are final.
    // 44 header bytes and 1060 frames of 8 bytes make 8524.
    ASSERT_EQ(bytes.size(), 44u + 1060u * 8u);
    EXPECT_EQ(bytes.substr(0, 4), "RIFF");
    uint32_t riffSize = 0;
    uint32_t dataSize = 0;
    uint16_t tag = 0;
    // In this 44-byte header the RIFF size is at byte 4, the format tag at 20 and the data size at
    // 40. WAV numbers are little-endian, so copying them directly relies on a host of the same
    // byte order.
    std::memcpy(&riffSize, bytes.data() + 4, 4);
    std::memcpy(&tag, bytes.data() + 20, 2);
    std::memcpy(&dataSize, bytes.data() + 40, 4);
    // The RIFF size leaves out its own first 8 bytes: 8524 - 8 = 8516, which is 36 + 8480.
    EXPECT_EQ(riffSize, 36u + 1060u * 8u);
    EXPECT_EQ(tag, kAudioFormatIeeeFloat);
    EXPECT_EQ(dataSize, 1060u * 8u);
    float last = 0;
    std::memcpy(&last, bytes.data() + bytes.size() - 4, 4);
    // The last sample is the right channel of frame 99 of the second write: 0.5 + 99 = 99.5.
    // Silence added at the end would show up here.
    EXPECT_EQ(last, 99.5f);
}

TEST(VirtualAudioPlatformTest, EarlyWakesRepeatedListingsAndWakeToReleaseTimes)
{
    VirtualAudioPlatform platform(VirtualClock::Stepped);
    VirtualEndpointConfig config = endpointConfig("out");
    // Makes the endpoint appear twice in a listing under the same id, as a caller that must cope
    // with duplicates would see it.
    config.listings = 2;
    platform.addEndpoint(config);
    std::vector<AudioEndpoint> endpoints;
    platform.getActiveEndpoints(AudioFlow::Render, &endpoints);
    EXPECT_EQ(ids(endpoints), (std::vector<std::string>{"out", "out"}));

    std::unique_ptr<IAudioClient> client = platform.activate(AudioFlow::Render, endpoints[0]);
    AudioStreamFormat format;
    client->getMixFormat(&format);
    ASSERT_TRUE(client->initialize(format, 853334));
    PlatformEvent event;
    client->setEventHandle(&event);
    ASSERT_TRUE(writeFloats(*client, 960, 2, 0.0f));
    ASSERT_TRUE(client->start());
    // Signals the event without moving the clock, so the 960 queued frames stay untouched.
    platform.wake("out");
    EXPECT_TRUE(event.tryWait());
    EXPECT_EQ(platform.queuedFrames("out"), 960u) << "an early wake plays nothing";
    ASSERT_TRUE(writeFloats(*client, 10, 2, 0.0f));

    // Drops the time measured for the early wake and the write that answered it, so the figures
    // below start from nothing.
    platform.clearWakeToRelease();
    // Reaches the period boundary at 10 ms, which wakes the stream. The next step brings the clock
    // 3 ms past it before the frames are released.
    platform.tick(10 * kMs);
    platform.tick(3 * kMs);
    ASSERT_TRUE(writeFloats(*client, 10, 2, 0.0f));
    // 3 + 7 = 10 ms reaches the next boundary, so the write below follows its wake with no delay.
    platform.tick(7 * kMs);
    ASSERT_TRUE(writeFloats(*client, 10, 2, 0.0f));
    ASSERT_TRUE(writeFloats(*client, 10, 2, 0.0f));
    // Three writes follow two wakes. The last one finds its wake already answered and adds no
    // time.
    EXPECT_EQ(platform.wakeToReleaseCount(), 2u) << "one time per wake";
    // The two times are 0 and 3000 us. A percentile gives the upper edge of its 10 us bucket, so
    // the lower time reads as 10 and the higher one as 3010.
    EXPECT_EQ(platform.wakeToReleasePercentile(0.5), 10.0) << "released at the boundary";
    EXPECT_EQ(platform.wakeToReleasePercentile(1.0), 3010.0) << "3 ms after the boundary, in 10 us buckets";
}
