/*
 * Runs the audio output against a private sound server and checks that the output thread sleeps
 * between periods while the sink still hears the mix, and that capture endpoints are listed
 * without opening a stream on them. The fixture starts the server, installs the platform whose
 * wake-ups are counted and creates a core; the tests then call initWasapi themselves. The helpers
 * poll the core's sample clock up to a 30 second deadline, so a stalled output fails a check and
 * does not hang the run.
 */
#include "audio/core/Core.h"
#include "audio/core/MemorySound.h"
#include "audio/core/WasapiBackend.h"
#include "platform/AlsaAudioPlatform.h"
#include "platform/AudioPlatform.h"
#include "support/Goertzel.h"
#include "support/PulseTestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

SONOVAR_IGNORE_LIBPULSE_RACES()

namespace
{
constexpr unsigned int kRate = 48000;

// The output backend on ALSA's "default", which leads to the test's own sound server.
class WasapiPulseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PulseTestServer::isInstalled())
            GTEST_SKIP() << "needs the pulseaudio binary (scripts/install-deps installs it)";
        m_server = std::make_unique<PulseTestServer>();
        ASSERT_TRUE(m_server->started()) << m_server->log();
        m_platform = std::make_shared<AlsaAudioPlatform>();
        installAudioPlatform(m_platform);
        m_core = std::make_unique<SoLoud::Core>();
        m_core->mAudioThreadMutex = std::make_unique<std::recursive_mutex>();
    }
    void TearDown() override
    {
        // TearDown also runs after a skip or a failed assertion in SetUp, so m_core can be null
        // here. The rest undoes SetUp in reverse: backend and core first, then the platform, and
        // the server they play to last.
        if (m_core)
            SoLoud::cleanupWasapi(m_core.get());
        m_core.reset();
        installAudioPlatform(nullptr);
        m_platform.reset();
        m_server.reset();
    }

    // The server takes a while to start playing a new stream (the stream's first pass stays
    // queued meanwhile): true once it plays.
    bool waitUntilPlaying(unsigned int periodFrames)
    {
        // The clock may already have moved for the queued first pass, so progress counts from its
        // value on entry: with 4096 frames primed and a period of 480, the wait ends at 4576.
        const uint64_t primed = m_core->mSampleClock.load();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (m_core->mSampleClock.load() < primed + periodFrames && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return m_core->mSampleClock.load() >= primed + periodFrames;
    }

    // Lets `seconds` of sound be mixed; the output thread's wake-ups per period of the
    // steady clock meanwhile (a thread that sleeps between periods wakes about once).
    double wakeUpsPerPeriod(double seconds, unsigned int periodFrames)
    {
        using Clock = std::chrono::steady_clock;
        const uint64_t firstWake = m_platform->wakeUps();
        const uint64_t firstFrame = m_core->mSampleClock.load();
        const Clock::time_point start = Clock::now();
        const uint64_t frames = static_cast<uint64_t>(seconds * m_core->mSamplerate);
        const auto deadline = start + std::chrono::seconds(30);
        while (m_core->mSampleClock.load() - firstFrame < frames && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const uint64_t wakes = m_platform->wakeUps() - firstWake;
        // The measured time is the divisor, not `seconds`, since the polling overshoots and the
        // stream may run late. For example, 100 wake-ups in 1 s with periods of 480 frames at
        // 48000 Hz give 100 * 480 / 48000 = 1.
        const std::chrono::duration<double> elapsed = Clock::now() - start;
        EXPECT_GE(m_core->mSampleClock.load() - firstFrame, frames) << "the output stopped";
        const double perSecond = wakes / elapsed.count();
        RecordProperty("wakeUpsPerSecond", std::to_string(perSecond));
        return perSecond * periodFrames / m_core->mSamplerate;
    }

    std::unique_ptr<PulseTestServer> m_server;
    std::shared_ptr<AlsaAudioPlatform> m_platform;
    std::unique_ptr<SoLoud::Core> m_core;
};
}

TEST_F(WasapiPulseTest, TheOutputThreadWakesAboutOncePerPeriodAndTheSinkHearsTheSound)
{
    ASSERT_EQ(SoLoud::initWasapi(m_core.get(), kRate, 4096, 0, 0), SoLoud::SO_NO_ERROR);
    auto* backend = static_cast<SoLoud::WasapiBackend*>(m_core->mBackendData);
    int64_t period = 0;
    ASSERT_TRUE(backend->mClient->getDevicePeriod(&period));
    // The period is in units of 100 ns and is rounded up to whole frames: 100000 units give 480
    // frames, 100001 give 481. The product is computed in 64 bits because period is an int64_t.
    const unsigned int periodFrames = static_cast<unsigned int>((kRate * period + 9999999) / 10000000);
    ASSERT_GT(periodFrames, 0u);
    ASSERT_TRUE(waitUntilPlaying(periodFrames)) << "the server never played the stream";

    // Nothing plays: the thread mixes silence once a period, and sleeps in between.
    const double idle = wakeUpsPerPeriod(1.0, periodFrames);
    EXPECT_LE(idle, 2.0) << "wake-ups per period of " << periodFrames << " frames with nothing to play";

    // The recording starts before the sound does, so the beginning cannot be missed; the silence
    // in front is skipped further down.
    PulseTestServer::MonitorRecording recording(*m_server);
    ASSERT_TRUE(recording.running());
    std::vector<float> sine(5 * kRate);
    for (size_t i = 0; i < sine.size(); ++i)
        sine[i] = 0.5f * static_cast<float>(std::sin(6.283185307179586 * 1000.0 * i / kRate));
    MemorySound sound(std::move(sine), 1, static_cast<float>(kRate));
    m_core->play(sound);
    const double playing = wakeUpsPerPeriod(1.5, periodFrames);
    EXPECT_LE(playing, 2.0) << "wake-ups per period of " << periodFrames << " frames while a sound plays";

    std::vector<float> heard = recording.stop();
    // The sound is a local and the backend runs on until TearDown, so it must be stopped before
    // this scope ends.
    m_core->stopAudioSource(sound);
    // A quarter second of the sound, from where it begins in the recording.
    const auto begins = std::find_if(heard.begin(), heard.end(), [](float x) { return std::fabs(x) > 0.1f; });
    // When no sample exceeds 0.1, begins equals end and the difference is 0, which fails here
    // before the copy below could read past the end.
    ASSERT_GE(heard.end() - begins, static_cast<long>(kRate / 4)) << "the sink's monitor heard " << heard.size()
                                                                  << " samples, nearly all silent";
    const std::vector<float> heardSound(begins, begins + kRate / 4);
    double energy = 0.0;
    for (float x : heardSound)
        energy += static_cast<double>(x) * x;
    EXPECT_GT(std::sqrt(energy / heardSound.size()), 0.1) << "the heard sound is mostly silence";
    EXPECT_NEAR(dominantFrequency(heardSound, kRate, 900.0, 1100.0), 1000.0, 4.0);
}

TEST_F(WasapiPulseTest, CaptureEndpointsAreListedWithoutOpeningAndOpenedOnlyForARecording)
{
    PulseTestServer::EventWatch watch(*m_server);
    ASSERT_TRUE(watch.ready());
    // The JACK library would complain on the standard error stream of a PCM it opened.
    TempDir dir;
    // Descriptor 2 itself is redirected, so text written by C libraries is caught too. Flushing
    // before each switch keeps buffered text on the side where it was written.
    fflush(stderr);
    const int saved = dup(2);
    const int sink = open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT, 0600);
    dup2(sink, 2);
    const SoLoud::result started = SoLoud::initWasapi(m_core.get(), kRate, 4096, 0, 0);
    fflush(stderr);
    // Standard error is restored before the first assertion that follows, since a failing ASSERT
    // returns at once and would leave it redirected.
    dup2(saved, 2);
    close(saved);
    close(sink);
    ASSERT_EQ(started, SoLoud::SO_NO_ERROR);
    EXPECT_EQ(readFileBytes(dir.file("stderr")), "");
    ASSERT_EQ(m_core->mCaptureDeviceCount, 2u);
    EXPECT_STREQ(m_core->mCaptureDevice[0].mName, "Sound server");
    EXPECT_STREQ(m_core->mCaptureDevice[1].mName, "JACK Audio Connection Kit");
    EXPECT_EQ(m_core->mDefaultCaptureDevice, 0);
    EXPECT_EQ(m_core->mCaptureDevice[0].mNativeSampleRate, 48000u);
    // sourceOutputs shows what is open now; the watch, ready since before initWasapi, would also
    // show a stream opened and closed again during it.
    EXPECT_EQ(m_server->sourceOutputs(), "");
    EXPECT_EQ(watch.events().find("source-output"), std::string::npos) << watch.events();

    // A recording opens the endpoint's stream, and closing it ends the stream.
    unsigned int id = 0;
    ASSERT_EQ(m_core->openRecordingDevice(0, 1, 16000, &id), SoLoud::SO_NO_ERROR);
    EXPECT_NE(m_server->sourceOutputs(), "");
    m_core->mBackendCloseRecordingFunc(m_core.get(), &m_core->mCaptureDevice[0]);
    EXPECT_EQ(m_server->sourceOutputs(), "");
}
