/*
 * Runs the backend's output thread against a virtual platform whose clock moves only when a test
 * moves it, and checks what reaches the endpoint. A typical test adds endpoints, calls init(),
 * waits with idle() until the thread has settled, then lets time pass with advance() and compares
 * rendered samples, queued frames or call counts. Counts are read after idle() or advance(),
 * because the thread works concurrently with the test. The later tests cover re-opening after
 * failures and device changes, the end of the thread, and allocations during a pass.
 */
#include "audio/core/BackendFixture.h"
#include "audio/core/MemorySound.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <condition_variable>
#include <future>
#include <mutex>

using SoLoud::Core;

namespace
{
// A stereo sound whose channels differ at every frame: left a sine, right a slower one.
MemorySound stereoSound(unsigned int frames, float rate)
{
    // The samples are planar: the whole left channel first, then the right one from index frames
    // on. The phase of 1.0 starts the right channel at 0.6 * sin(1), about 0.50, while the left
    // starts at 0.
    std::vector<float> planar(static_cast<size_t>(frames) * 2);
    for (unsigned int i = 0; i < frames; ++i)
    {
        planar[i] = 0.8f * std::sin(0.05f * static_cast<float>(i));
        planar[frames + i] = 0.6f * std::sin(0.013f * static_cast<float>(i) + 1.0f);
    }
    return MemorySound(std::move(planar), 2, rate);
}

std::vector<int16_t> pcm16(const std::vector<uint8_t>& bytes)
{
    // Copying with memcpy avoids reading the bytes through an int16_t pointer, which the aliasing
    // rules do not allow. An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<int16_t> samples(bytes.size() / 2);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
    return samples;
}

// A sound whose reads wait at a gate, so that a test can hold the output thread inside a pass.
class GateSound : public SoLoud::AudioSource
{
public:
    class Instance : public SoLoud::AudioSourceInstance
    {
    public:
        explicit Instance(GateSound& sound) : m_sound(sound) {}
        unsigned int getAudio(float* buffer, unsigned int frames, unsigned int stride) override
        {
            std::unique_lock<std::mutex> lock(m_sound.m_lock);
            m_sound.m_entered = true;
            m_sound.m_changed.notify_all();
            // The wait releases m_lock while it blocks, which lets waitEntered() and open() take
            // it. Once opened the gate stays open, so later reads pass straight through.
            m_sound.m_changed.wait(lock, [this] { return m_sound.m_open; });
            for (unsigned int i = 0; i < frames; ++i)
                buffer[i] = 0.25f;
            (void)stride;
            return frames;
        }
        bool hasEnded() override { return false; }

    private:
        // Held by reference, so the sound must outlive its instances.
        GateSound& m_sound;
    };

    SoLoud::AudioSourceInstance* createInstance() override { return new Instance(*this); }

    bool waitEntered()
    {
        std::unique_lock<std::mutex> lock(m_lock);
        // The predicate covers a thread that entered before the caller began to wait. The time
        // limit turns a thread that never mixes into a failed check instead of a hang.
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_entered; });
    }
    void open()
    {
        // Changing the flag under the lock closes the gap between the reader's check of m_open and
        // its sleep, in which a notification would be lost.
        std::lock_guard<std::mutex> lock(m_lock);
        m_open = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_entered = false;
    bool m_open = false;
};
}

TEST(WasapiOutputTest, InterleavesTheCoresBlocksAsFloatOrTruncated16Bit)
{
    struct Case
    {
        uint32_t rate;
        bool pcm16;
        unsigned int pass;
        unsigned int period;
    };
    // A pass is 20 ms and a period 10 ms. The first pass therefore queues 960 frames at 48000, and
    // each later one tops up only the 480 that were played in between.
    for (const Case& c : {Case{48000, false, 960, 480}, Case{44100, true, 882, 441}})
    {
        BackendFixture fixture;
        VirtualEndpointConfig endpoint = outputEndpoint("out", c.rate);
        if (c.pcm16)
        {
            endpoint.policy = VirtualFormatPolicy::ProposeClosest;
            endpoint.closest = makeExtensibleAudioFormat(AudioSubFormat::Pcm, 16, 2, c.rate, 0x3);
        }
        fixture.platform->addEndpoint(endpoint);
        MemorySound sound = stereoSound(20000, 44100.0f);
        ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
        // The first pass has to be queued before play(), so that it is silent and the sound begins
        // with the second. Without this wait the starting point would depend on thread timing and
        // the exact comparison below could fail.
        ASSERT_TRUE(fixture.idle());
        fixture.core->play(sound);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(fixture.advance());

        std::vector<float> expected =
            referenceOutput(c.rate, c.pass, Core::SPEAKERS_STEREO, sound, {c.pass, c.period, c.period, c.period}, 1);
        ASSERT_EQ(expected.size(), (c.pass + 3 * c.period) * 2u);
        // Frame pass + 1 is looked at because the first pass is silent and equal in both channels.
        // For a pass of 960 the two indices are 1922 (left) and 1923 (right).
        EXPECT_NE(expected[2 * c.pass + 2], expected[2 * c.pass + 3]) << "the channels differ, so their order shows";
        if (!c.pcm16)
        {
            EXPECT_EQ(fixture.platform->renderedSamples("out"), expected);
        }
        else
        {
            std::vector<int16_t> truncated;
            for (float value : expected)
                truncated.push_back(static_cast<int16_t>(static_cast<int>(value * 32767)));
            EXPECT_EQ(pcm16(fixture.platform->renderedBytes("out")), truncated);
        }
        EXPECT_GT(fixture.core->mMixLoad.load(), 0.0f);
    }
}

TEST(WasapiOutputTest, AWakeThatFindsThePassStillQueuedSkipsIt)
{
    BackendFixture fixture;
    fixture.platform->addEndpoint(outputEndpoint("out"));
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    ASSERT_TRUE(fixture.idle());
    const uint64_t gets = fixture.platform->callCount(VirtualAudioCall::GetBuffer);
    const uint64_t clock = fixture.core->mSampleClock.load();
    // The wake comes without any clock movement, so all 960 frames are still queued and there is
    // no room to fill.
    fixture.platform->wake("out");
    ASSERT_TRUE(fixture.idle());
    // One padding query belongs to the first pass, the other to this wake.
    EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::Padding), 2u) << "the thread did wake";
    EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::GetBuffer), gets);
    EXPECT_EQ(fixture.core->mSampleClock.load(), clock) << "nothing was mixed";
    EXPECT_TRUE(std::isfinite(fixture.core->mMixLoad.load()));
    ASSERT_TRUE(fixture.advance());
    EXPECT_EQ(fixture.core->mSampleClock.load(), clock + 480);
}

TEST(WasapiOutputTest, AFailedPassReopensTheEndpointAndOutputResumes)
{
    for (VirtualAudioCall failing : {VirtualAudioCall::Padding, VirtualAudioCall::GetBuffer,
                                     VirtualAudioCall::ReleaseBuffer})
    {
        BackendFixture fixture;
        fixture.platform->addEndpoint(outputEndpoint("out"));
        ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
        ASSERT_TRUE(fixture.idle());
        fixture.core->setGlobalVolume(0.5f);
        const uint64_t opened = fixture.platform->callCount(VirtualAudioCall::Activate);
        // Armed after idle(), so that the failure hits the next pass and not the one that init()
        // set off.
        fixture.platform->failOnce(failing);
        ASSERT_TRUE(fixture.advance());
        EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::Activate), opened + 1)
            << static_cast<int>(failing);
        EXPECT_EQ(fixture.platform->queuedFrames("out"), 960u) << "the new stream got a full pass";
        // The baseline is taken after the re-open, so the check does not depend on how much the
        // failed pass and the new stream's first pass mixed.
        const uint64_t clock = fixture.core->mSampleClock.load();
        ASSERT_TRUE(fixture.advance());
        EXPECT_EQ(fixture.core->mSampleClock.load(), clock + 480);
        EXPECT_EQ(fixture.core->mGlobalVolume, 0.5f);
    }
}

TEST(WasapiOutputTest, LosingTheDefaultEndpointMovesOutputToTheNextAtItsRate)
{
    BackendFixture fixture;
    fixture.platform->addEndpoint(outputEndpoint("speakers", 48000));
    fixture.platform->addEndpoint(outputEndpoint("usb", 44100));
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    MemorySound sound = MemorySound::constant(0.5f, 200000);
    sound.mPlayLimit = 0;
    fixture.core->play(sound);
    fixture.core->setGlobalVolume(0.25f);
    ASSERT_TRUE(fixture.advance());

    // Removal and the new default are two notifications: one re-open or two.
    fixture.platform->removeEndpoint("speakers");
    ASSERT_TRUE(fixture.idle());
    EXPECT_EQ(fixture.core->mSamplerate, 44100u);
    EXPECT_EQ(fixture.backend().mFramesPerPass, 882u);
    EXPECT_EQ(fixture.core->mGlobalVolume, 0.25f) << "the volume survives the re-open";
    EXPECT_EQ(fixture.platform->queuedFrames("usb"), 882u);
    // One or two re-opens may have left a different amount of rendered data. Clearing it makes the
    // next size exact: one period of 441 frames in two channels.
    fixture.platform->clearRendered("usb");
    ASSERT_TRUE(fixture.advance());
    std::vector<float> samples = fixture.platform->renderedSamples("usb");
    ASSERT_EQ(samples.size(), 441u * 2u);
    EXPECT_EQ(fixture.platform->renderedFormat("usb").samplesPerSec, 44100u);
    EXPECT_GT(samples.back(), 0.0f) << "the sound goes on at the new endpoint";
    // With the volume kept, the constant 0.5 comes to at most 0.5 * 0.25 = 0.125, well below the
    // limit.
    EXPECT_LT(samples.back(), 0.25f) << "at the kept volume";
}

TEST(WasapiOutputTest, ReopeningOntoA16BitEndpointWrites16Bit)
{
    BackendFixture fixture;
    fixture.platform->addEndpoint(outputEndpoint("speakers"));
    VirtualEndpointConfig pcm = outputEndpoint("pcm");
    pcm.policy = VirtualFormatPolicy::ProposeClosest;
    pcm.closest = makeExtensibleAudioFormat(AudioSubFormat::Pcm, 16, 2, 48000, 0x3);
    fixture.platform->addEndpoint(pcm);
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    MemorySound sound = MemorySound::constant(0.5f, 200000);
    fixture.core->play(sound);
    // The sample type must change from float to 16-bit on a running backend, so it has to be
    // negotiated again at the re-open and not just at init().
    fixture.platform->setDefaultEndpoint(AudioFlow::Render, "pcm");
    ASSERT_TRUE(fixture.idle());
    ASSERT_TRUE(fixture.advance());
    EXPECT_EQ(fixture.backend().mOutputSampleType, 1u);
    std::vector<int16_t> samples = pcm16(fixture.platform->renderedBytes("pcm"));
    ASSERT_EQ(samples.size(), (960u + 480u) * 2u);
    // The source is constant, so the last sample of a 960-frame reference pass serves as the
    // steady level, though the endpoint received 1440 frames.
    const float steady = referenceOutput(48000, 960, Core::SPEAKERS_STEREO, sound, {960}).back();
    EXPECT_EQ(samples.back(), static_cast<int16_t>(static_cast<int>(steady * 32767)));
}

TEST(WasapiOutputTest, WithoutAnEndpointRetriesFollowTheClockUntilOneArrives)
{
    BackendFixture fixture;
    fixture.platform->addEndpoint(outputEndpoint("out"));
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    fixture.platform->removeEndpoint("out");
    ASSERT_TRUE(fixture.idle());
    // Counted only after idle(), so that the attempts caused by the removal itself are part of the
    // baseline.
    const uint64_t attempts = fixture.platform->callCount(VirtualAudioCall::DefaultEndpoint);
    // The pause between attempts is 200 ms of virtual time: nothing happens after 199 ms, one
    // attempt comes at 200 and a second at 400.
    ASSERT_TRUE(fixture.advance(199 * kMs));
    EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::DefaultEndpoint), attempts) << "no spinning";
    ASSERT_TRUE(fixture.advance(1 * kMs));
    EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::DefaultEndpoint), attempts + 1);
    ASSERT_TRUE(fixture.advance(200 * kMs));
    EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::DefaultEndpoint), attempts + 2);

    fixture.platform->addEndpoint(outputEndpoint("new", 44100));
    ASSERT_TRUE(fixture.idle()) << "an arriving endpoint ends the wait at once";
    EXPECT_EQ(fixture.platform->queuedFrames("new"), 882u);
    ASSERT_TRUE(fixture.advance());
    EXPECT_EQ(fixture.platform->renderedSamples("new").size(), (882u + 441u) * 2u);
}

TEST(WasapiOutputTest, AFailingReopenIsRetriedAfterAPause)
{
    BackendFixture fixture;
    fixture.platform->addEndpoint(outputEndpoint("out"));
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    ASSERT_TRUE(fixture.idle());
    fixture.platform->failAlways(VirtualAudioCall::Initialize);
    // The endpoint is already playing, so this serves only to raise a notification, and the
    // re-open it causes runs into the failing Initialize.
    fixture.platform->setEndpointState("out", kAudioEndpointActive);
    ASSERT_TRUE(fixture.idle());
    const uint64_t attempts = fixture.platform->callCount(VirtualAudioCall::Initialize);
    ASSERT_TRUE(fixture.advance(200 * kMs));
    EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::Initialize), attempts + 1);
    fixture.platform->clearFailures();
    // Clearing the failure raises no notification, so the next attempt still has to wait for the
    // clock.
    ASSERT_TRUE(fixture.advance(200 * kMs));
    EXPECT_EQ(fixture.platform->queuedFrames("out"), 960u) << "output resumes";
}

TEST(WasapiOutputTest, UsageTwoPrefersAHeadset)
{
    BackendFixture fixture;
    fixture.platform->addEndpoint(outputEndpoint("speakers"));
    VirtualEndpointConfig unlabelled = outputEndpoint("unlabelled");
    // An endpoint without a form factor stands before the headset, so the search has to pass over
    // it and go on.
    unlabelled.formFactor = kAudioFormFactorEmpty;
    fixture.platform->addEndpoint(unlabelled);
    VirtualEndpointConfig headset = outputEndpoint("headset", 44100);
    headset.formFactor = kAudioFormFactorHeadset;
    fixture.platform->addEndpoint(headset);
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    ASSERT_TRUE(fixture.idle());
    EXPECT_EQ(fixture.platform->queuedFrames("speakers"), 960u);

    // The change is made on a running stream. The headset's rate differs from that of the
    // speakers, so 882 queued frames instead of 960 also show that the pass size was worked out
    // anew.
    fixture.core->mBackendSetUsageFunc(fixture.core.get(), 2);
    ASSERT_TRUE(fixture.idle());
    EXPECT_EQ(fixture.platform->queuedFrames("headset"), 882u);
    EXPECT_EQ(fixture.core->mSamplerate, 44100u);

    BackendFixture started;
    started.platform->addEndpoint(outputEndpoint("speakers"));
    started.platform->addEndpoint(headset);
    ASSERT_EQ(started.init(0, 0, 2), SoLoud::SO_NO_ERROR);
    ASSERT_TRUE(started.idle());
    EXPECT_EQ(started.platform->queuedFrames("headset"), 882u) << "chosen at the start too";
}

TEST(WasapiOutputTest, NotificationsOtherThanPropertiesAndCaptureDefaultsReopen)
{
    BackendFixture fixture;
    fixture.platform->addEndpoint(outputEndpoint("out"));
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    ASSERT_TRUE(fixture.idle());
    uint64_t opened = fixture.platform->callCount(VirtualAudioCall::Activate);
    fixture.platform->notifyPropertyChanged("out");
    fixture.platform->setDefaultEndpoint(AudioFlow::Capture, "mic");
    ASSERT_TRUE(fixture.idle());
    EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::Activate), opened);
    // The default endpoint stays the same here, yet the arrival of another one is enough for
    // exactly one re-open.
    fixture.platform->addEndpoint(outputEndpoint("other"));
    ASSERT_TRUE(fixture.idle());
    EXPECT_EQ(fixture.platform->callCount(VirtualAudioCall::Activate), opened + 1);
    fixture.platform->setDefaultEndpoint(AudioFlow::Render, "other");
    ASSERT_TRUE(fixture.idle());
    EXPECT_EQ(fixture.platform->queuedFrames("other"), 960u);
}

TEST(WasapiOutputTest, ADeviceChangeWhileStartingIsSafe)
{
    // Repeated because each round may interleave the announcement and the start differently;
    // whichever comes first, the outcome must be the same.
    for (int i = 0; i < 20; ++i)
    {
        BackendFixture fixture;
        fixture.platform->addEndpoint(outputEndpoint("out"));
        // Unflushed: the endpoint's announcement reaches the backend at any point of its start.
        ASSERT_EQ(SoLoud::initWasapi(fixture.core.get(), 0, 4096, 0, 0), SoLoud::SO_NO_ERROR);
        ASSERT_TRUE(fixture.idle());
        ASSERT_TRUE(fixture.advance());
        // The 480 frames played during advance() have been topped up: 960 - 480 + 480.
        EXPECT_EQ(fixture.platform->queuedFrames("out"), 960u) << "playing";
    }
}

TEST(WasapiOutputTest, CleanUpEndsTheThreadWhereverItIs)
{
    {
        BackendFixture waiting;
        waiting.platform->addEndpoint(outputEndpoint("out"));
        ASSERT_EQ(waiting.init(), SoLoud::SO_NO_ERROR);
        ASSERT_TRUE(waiting.idle());
        waiting.core->deinit();
        EXPECT_EQ(waiting.core->mBackendData, nullptr);
        EXPECT_EQ(waiting.platform->queuedFrames("out"), 0u) << "the stream was stopped";
    }
    {
        BackendFixture retrying;
        retrying.platform->addEndpoint(outputEndpoint("out"));
        ASSERT_EQ(retrying.init(), SoLoud::SO_NO_ERROR);
        retrying.platform->removeEndpoint("out");
        ASSERT_TRUE(retrying.idle());
        retrying.core->deinit();
        EXPECT_EQ(retrying.core->mBackendData, nullptr);
    }
    {
        BackendFixture mixing;
        mixing.platform->addEndpoint(outputEndpoint("out"));
        ASSERT_EQ(mixing.init(), SoLoud::SO_NO_ERROR);
        ASSERT_TRUE(mixing.idle());
        GateSound sound;
        mixing.core->play(sound);
        // A bare tick() is used because the thread cannot settle while the gate holds it.
        // waitEntered() then makes sure that it is inside the pass before the clean-up begins.
        mixing.platform->tick(10 * kMs);
        ASSERT_TRUE(sound.waitEntered());
        // The clean-up waits for the thread, which is stuck at the gate. Called directly it would
        // block this test before open() could be reached, so it runs on a thread of its own.
        std::future<void> cleanup = std::async(std::launch::async, [&] { SoLoud::cleanupWasapi(mixing.core.get()); });
        sound.open();
        cleanup.get();
        EXPECT_EQ(mixing.core->mBackendData, nullptr);
        EXPECT_EQ(mixing.platform->renderedSamples("out").size(), (960u + 480u) * 2u) << "the pass was finished";
        // The sound is declared after the fixture and so destroyed before it. Its voices refer to
        // it and must be gone by then.
        mixing.core->stopAudioSource(sound);
    }
}

TEST(WasapiOutputTest, APassAllocatesNothing)
{
    BackendFixture fixture;
    fixture.platform->addEndpoint(outputEndpoint("out"));
    // Storing the rendered data would allocate as it grows and spoil the count.
    fixture.platform->setKeepRendered(false);
    ASSERT_EQ(fixture.init(), SoLoud::SO_NO_ERROR);
    ASSERT_TRUE(fixture.idle());
    // The test thread takes over the passes.
    SoLoud::WasapiBackend& backend = fixture.backend();
    // The stop is raised first, so that a thread woken by the buffer event finds it already set.
    backend.mStopEvent.signal();
    backend.mBufferEvent.signal();
    backend.mThread->join();
    // Reset after the join, so that the thread object goes only once its thread has ended, and the
    // clean-up finds none left to wait for.
    backend.mThread.reset();
    MemorySound sound = stereoSound(100000, 44100.0f);
    fixture.core->play(sound);
    // The queue is still full, so this call succeeds without mixing; the sample clock checked at
    // the end includes nothing for it.
    ASSERT_TRUE(SoLoud::renderPass(&backend));
    uint64_t allocations = 0;
    bool passed = true;
    {
        // Only ticks and passes run while the counter lives. The results are kept in plain
        // variables and checked afterwards, since the test macros may allocate themselves.
        AllocationCounter counter;
        for (int i = 0; i < 20; ++i)
        {
            fixture.platform->tick(10 * kMs);
            // renderPass() stands on the left of &&, so it still runs after an earlier pass has
            // failed.
            passed = SoLoud::renderPass(&backend) && passed;
        }
        allocations = counter.count();
    }
    EXPECT_TRUE(passed);
    EXPECT_EQ(allocations, 0u);
    // 960 frames come from the output thread's first pass and 20 * 480 = 9600 from the loop, 10560
    // in all. This proves that the counted passes really mixed and did not return early.
    EXPECT_EQ(fixture.core->mSampleClock.load(), 960u + 20u * 480u);
}
