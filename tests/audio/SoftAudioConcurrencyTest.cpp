// Sources used from the GUI thread while another thread mixes, as the output thread
// does. Built also under ThreadSanitizer.

#include "DeviceFixtures.h"

#include "audio/SoftAudioSource.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace
{
// Mixes the device's core on its own thread until it goes.
class MixingThread
{
public:
    explicit MixingThread(MixedDevice& mixed)
        : m_thread([this, &mixed] {
              while (!m_stop.load())
              {
                  mixed.core().mix(441);
                  m_passes.fetch_add(1);
              }
          })
    {
    }
    ~MixingThread()
    {
        m_stop = true;
        m_thread.join();
    }

    int passes() const { return m_passes.load(); }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_passes{0};
    std::thread m_thread;
};

// Spins until `done` holds or too many turns have passed.
template <typename Condition>
bool spinUntil(Condition done)
{
    for (long turn = 0; turn < 20000000L; ++turn)
    {
        if (done())
            return true;
        std::this_thread::yield();
    }
    return false;
}
}

// A voice may end in the very first pass after play: the source must still not stay
// listed as playing.
TEST(SoftAudioConcurrencyTest, AVoiceEndingInItsFirstPassNeverLeavesTheSourcePlaying)
{
    MixedDevice mixed;
    std::unique_ptr<IAudioBuffer> buffer(mixed.buffer(floatInfo(std::vector<float>(3, 0.5f))));
    std::unique_ptr<IAudioSource> source(mixed.source(buffer.get()));
    auto& soft = static_cast<SoftAudioSource&>(*source);
    MixingThread output(mixed);
    for (int round = 0; round < 300; ++round)
    {
        source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
        ASSERT_TRUE(spinUntil([&] { return soft.getVoiceHandle() == 0 && mixed.device.getPlayingSourceCount() == 0; }))
            << "round " << round << ": the source stays listed as playing";
        ASSERT_FALSE(source->isPlaying()) << "round " << round;
    }
}

// Sources of every kind are played, changed, stopped and destroyed while the output
// mixes; voices end on the output thread meanwhile.
TEST(SoftAudioConcurrencyTest, GuiOperationsWhileTheOutputMixes)
{
    MixedDevice mixed;
    const std::string ogg = encodeOgg(sineFrames(2000, 44100, {440.0}, 0.5), 1, 44100);
    CountingStream stream;
    stream.setLength(3000);
    std::vector<std::unique_ptr<IAudioBuffer>> buffers;
    buffers.emplace_back(mixed.buffer(floatInfo(sineFrames(1500, 44100, {300.0}, 0.3))));
    buffers.emplace_back(mixed.buffer(oggInfo(ogg)));
    buffers.emplace_back(mixed.buffer(streamInfo(&stream)));
    const uint32_t bufferMemory = mixed.device.getMemoryBytes();
    MixingThread output(mixed);

    std::vector<std::unique_ptr<IAudioSource>> sources;
    for (int round = 0; round < 400 || output.passes() < 400; ++round)
    {
        IAudioBuffer* buffer = buffers[round % buffers.size()].get();
        sources.emplace_back(mixed.source(buffer));
        IAudioSource& source = *sources.back();
        source.play(0.3f, 0.8f + 0.1f * (round % 5), round % 3, 0.0f, static_cast<float>(round % 4), nullptr);
        source.setVolume(0.2f);
        if (round % 4 == 1)
            source.stop(static_cast<float>(round % 3), 5.0f);
        if (round % 7 == 0)
            mixed.device.setGroupVolume(0, 0.5f + 0.1f * (round % 3));
        if (round % 5 == 0)
            source.setFilter(1.0f, 0.5f, -1.0f, 2000.0f, -1.0f, 2.0f);
        if (sources.size() > 12)
            sources.erase(sources.begin());
        mixed.device.update();
        (void)source.isPlaying();
        (void)source.getPosition();
        (void)mixed.device.getPlayingSourceCount();
        (void)mixed.device.getMemoryBytes();
    }
    sources.clear();
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 0u);
    EXPECT_EQ(mixed.device.getSourceCount(), 0u);
    EXPECT_EQ(mixed.device.getPendingStopCount(), 0u);
    EXPECT_EQ(mixed.device.getMemoryBytes(), bufferMemory) << "every reader's memory came back";
    EXPECT_EQ(stream.starts.load(), stream.stops.load());
}
