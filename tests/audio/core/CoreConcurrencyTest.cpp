// The audio mutex and the core used from two threads, as the device layer and the output
// thread use it. Built also under ThreadSanitizer.

#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using SoLoud::handle;

// The second lock finds the inside flag set and reports it rather than waiting for itself. The
// first unlock clears the flag, so the second unlock reports the opposite condition.
TEST(CoreConcurrencyTest, ReenteringTheMutexIsReportedInsteadOfDeadlocking)
{
    MixerFixture mixer;
    testing::internal::CaptureStderr();
    mixer.core->lockAudioMutex();
    mixer.core->lockAudioMutex();
    mixer.core->unlockAudioMutex();
    mixer.core->unlockAudioMutex();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("assert(!mInsideAudioThreadMutex) failed.\n")) << reported;
    // The leading "): " belongs to the file and line prefix, so this also checks how the report is
    // laid out.
    EXPECT_NE(std::string::npos, reported.find("): assert(mInsideAudioThreadMutex) failed.\n")) << reported;
    EXPECT_NE(std::string::npos, reported.find("Core.cpp(")) << reported;
}

TEST(CoreConcurrencyTest, VoiceOperationsCheckTheMutexAndTheSlot)
{
    MixerFixture mixer;
    testing::internal::CaptureStderr();
    // Called without the lock on purpose, to trigger the mutex check.
    mixer.core->setVoiceVolume(3, 0.5f);
    mixer.core->lockAudioMutex();
    // VOICE_COUNT is one past the last slot. The lock is held here, so it is the slot check that
    // reports.
    mixer.core->stopVoice(SoLoud::VOICE_COUNT);
    mixer.core->unlockAudioMutex();
    const std::string reported = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, reported.find("assert(mInsideAudioThreadMutex) failed.\n")) << reported;
    EXPECT_NE(std::string::npos, reported.find("assert(aVoice < VOICE_COUNT) failed.\n")) << reported;
}

// The output thread mixes while the GUI thread starts, changes and stops voices, resizes
// the active voice count (the device does so once the backend runs) and reads the meters.
TEST(CoreConcurrencyTest, GuiOperationsWhileTheOutputThreadMixes)
{
    MixerFixture mixer(48000, 480);
    MemorySound sound = MemorySound::constant(0.25f, 30000);
    sound.mPlayLimit = 0;
    std::atomic<int> blocks{0};
    std::atomic<bool> stop{false};
    std::thread output([&] {
        while (!stop.load())
        {
            mixer.core->mix(480);
            blocks.fetch_add(1);
        }
    });

    std::vector<handle> voices;
    float readings = 0.0f;
    // Runs on until both threads have done 200 passes; otherwise a slowly scheduled output thread
    // might hardly overlap with this one.
    for (int round = 0; round < 200 || blocks.load() < 200; ++round)
    {
        voices.push_back(mixer.core->play(sound, 0.5f, 0.0f, 1.0f + 0.01f * (round % 7)));
        mixer.core->setVolume(voices.back(), 0.3f);
        // Keeps at most 20 voices, so the oldest is stopped while the output thread may be mixing
        // it.
        if (voices.size() > 20)
        {
            mixer.core->stop(voices.front());
            voices.erase(voices.begin());
        }
        // Alternates between 16 and 256: round 0 sets 16, round 25 sets 256. At 16 there can be
        // more voices than active places.
        if (round % 25 == 0)
            mixer.core->setMaxActiveVoiceCount(round % 50 == 0 ? 16 : 256);
        if (round % 10 == 0)
            mixer.core->mMeteringEnabled = round % 20 != 0;
        for (unsigned int slot = 0; slot < 24; ++slot)
        {
            readings += mixer.core->getVoiceLevel(slot);
            readings += mixer.core->getVoiceLoudnessMeter(slot).momentaryLoudness.load();
        }
        readings += mixer.core->mMixLoad.load();
        readings += static_cast<float>(mixer.core->mSampleClock.load() % 2);
    }
    stop = true;
    // After the join no more blocks are mixed, so the block count and the sample clock below are
    // final and belong together.
    output.join();
    // False only for NaN. Using the sum also keeps the meter reads from being dropped as unused.
    EXPECT_TRUE(readings == readings);
    EXPECT_GE(blocks.load(), 200);
    // Each mix advances the clock by its 480 frames, so 200 blocks give 96000; a lost or doubled
    // block would break the equality.
    EXPECT_EQ(static_cast<uint64_t>(blocks.load()) * 480, mixer.core->mSampleClock.load());
}
