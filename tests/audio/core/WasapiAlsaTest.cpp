/*
 * Runs the mixer core's output backend on the ALSA platform, with a test configuration in place of
 * a sound card, and compares what reaches a file with a reference rendering. The core starts its
 * own rendering thread, so a sound that can block its reader keeps that thread in check. The order
 * is to play, start the backend, wait until the thread is held, begin the cleanup, release the
 * sound, and read the file once the cleanup has finished.
 */
#include "audio/core/BackendFixture.h"
#include "audio/core/MemorySound.h"
#include "support/AlsaTestConfig.h"
#include "support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>

namespace
{
// The ALSA platform, as SONOVAR_AUDIO unset chooses it.
struct AlsaCore
{
    AlsaCore() : core(std::make_unique<SoLoud::Core>())
    {
        // The variable has to be gone before the platform is reset, or a value left in the
        // environment could decide the choice.
        unsetenv("SONOVAR_AUDIO");
        installAudioPlatform(nullptr);
        core->mAudioThreadMutex = std::make_unique<std::recursive_mutex>();
    }
    std::unique_ptr<SoLoud::Core> core;
};

// A sound that holds the thread reading it once it has given `limit` frames, until released.
class GatedSound : public MemorySound
{
public:
    GatedSound(std::vector<float> planar, unsigned int limit) : MemorySound(std::move(planar), 2), m_limit(limit) {}

    class Instance : public MemorySound::Instance
    {
    public:
        explicit Instance(GatedSound& sound) : MemorySound::Instance(sound), m_sound(sound) {}
        unsigned int getAudio(float* buffer, unsigned int frames, unsigned int stride) override
        {
            // The count is checked before reading, so the read that reaches the limit is still
            // delivered whole and the next one blocks. After the release the predicate is already
            // true and later reads pass straight through.
            if (m_given >= m_sound.m_limit)
            {
                std::unique_lock<std::mutex> lock(m_sound.m_lock);
                m_sound.m_held = true;
                m_sound.m_changed.notify_all();
                m_sound.m_changed.wait(lock, [this] { return m_sound.m_released; });
            }
            const unsigned int given = MemorySound::Instance::getAudio(buffer, frames, stride);
            m_given += given;
            return given;
        }

    private:
        GatedSound& m_sound;
        unsigned int m_given = 0;
    };

    // Without this override the core would play plain MemorySound instances, which never hold the
    // thread.
    SoLoud::AudioSourceInstance* createInstance() override { return new Instance(*this); }

    bool waitHeld()
    {
        // Returns false if the reader isn't held within 20 seconds, so a backend that never reads
        // fails the test and doesn't hang it.
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(20), [this] { return m_held; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    const unsigned int m_limit;
    // Guards m_held and m_released, which the test's thread and the rendering thread share. Both
    // flags stay true once set, so a wait that begins after the notification still succeeds.
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
};

std::vector<float> fileFloats(const std::string& path)
{
    std::string bytes = readFileBytes(path);
    // Treats the file as raw 32-bit floats. Up to three trailing bytes that don't fill a sample
    // are dropped.
    std::vector<float> samples(bytes.size() / 4);
    std::memcpy(samples.data(), bytes.data(), samples.size() * 4);
    return samples;
}
}

TEST(WasapiAlsaTest, WithoutACardTheStartFails)
{
    AlsaTestConfig config(true);
    AlsaCore alsa;
    EXPECT_EQ(SoLoud::initWasapi(alsa.core.get(), 0, 4096, 0, 0), SoLoud::UNKNOWN_ERROR);
}

TEST(WasapiAlsaTest, RendersThroughTheFilePlugin)
{
    AlsaTestConfig config;
    AlsaCore alsa;
    std::vector<float> planar(2 * 50000);
    for (unsigned int i = 0; i < 50000; ++i)
    {
        // A sine on the left and a constant on the right make swapped or mixed channels visible.
        planar[i] = 0.5f * std::sin(0.03f * static_cast<float>(i));
        planar[50000 + i] = -0.25f;
    }
    // The null PCM plays everything at once, so the thread renders as fast as it can: the
    // sound holds it once it has read 12 blocks, which bounds the file (and should that
    // fail, so does the limit).
    FileSizeLimit limit(64 << 20);
    // `planar` is copied into this sound before the next line moves it away, so the two must stay
    // in this order.
    GatedSound sound(planar, 12 * SoLoud::SAMPLE_GRANULARITY);
    MemorySound reference(std::move(planar), 2, 44100.0f);
    // The voice is queued before the backend starts, so it is there from the first rendered block,
    // as it is in the reference.
    alsa.core->play(sound);
    ASSERT_EQ(SoLoud::initWasapi(alsa.core.get(), 0, 4096, 0, 0), SoLoud::SO_NO_ERROR);
    EXPECT_STREQ(alsa.core->mBackendString, "ALSA");
    EXPECT_EQ(alsa.core->mSamplerate, 48000u);
    EXPECT_EQ(alsa.core->mSpeakerMode, static_cast<unsigned int>(SoLoud::Core::SPEAKERS_STEREO));
    const unsigned int pass = static_cast<SoLoud::WasapiBackend*>(alsa.core->mBackendData)->mFramesPerPass;
    EXPECT_EQ(pass, 960u) << "two ALSA periods of 10 ms";
    // The result is kept and asserted only after the cleanup. An assertion here would leave the
    // test with the rendering thread possibly still held.
    const bool held = sound.waitHeld();
    // The cleanup runs on a thread of its own because the sound is still holding the rendering
    // thread. Called directly, it would have to return before release() could run.
    std::future<void> cleanup = std::async(std::launch::async, [&] { SoLoud::cleanupWasapi(alsa.core.get()); });
    sound.release();
    cleanup.get();
    ASSERT_TRUE(held);
    // Closing the PCM flushes what the file plugin still buffers.
    std::vector<float> written = fileFloats(config.output());

    const std::vector<unsigned int> blocks(5, pass);
    std::vector<float> expected = referenceOutput(48000, pass, SoLoud::Core::SPEAKERS_STEREO, reference, blocks);
    // The file may hold more than the five blocks compared, 4800 frames at 960 each. The size is
    // checked first, since resize() would fill a shorter result with zeros.
    ASSERT_GE(written.size(), expected.size());
    written.resize(expected.size());
    EXPECT_EQ(written, expected) << "the file holds the rendered frames";
}
