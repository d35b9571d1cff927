#include "DeviceFixtures.h"

#include "support/AllocationCounter.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <memory>

// The output thread's work with static, Ogg and streamed voices playing, looping and
// ending: after the first passes nothing is allocated.
TEST(SoftAudioAllocationTest, MixingVoicesAllocatesNothingAfterWarmUp)
{
    MixedDevice mixed(48000, 882);
    const std::string ogg = encodeOgg(sineFrames(3000, 44100, {440.0, 550.0}, 0.5), 2, 44100);
    CountingStream stream;
    stream.setScript({{100, false}, {0, false}, {1024, false}});
    std::vector<std::unique_ptr<IAudioBuffer>> buffers;
    buffers.emplace_back(mixed.buffer(floatInfo(sineFrames(20000, 44100, {300.0}, 0.3))));
    buffers.emplace_back(mixed.buffer(oggInfo(ogg)));
    buffers.emplace_back(mixed.buffer(streamInfo(&stream)));
    buffers.emplace_back(mixed.buffer(floatInfo(sineFrames(30000, 44100, {500.0}, 0.3))));
    std::vector<std::unique_ptr<IAudioSource>> sources;
    for (auto& buffer : buffers)
        sources.emplace_back(mixed.source(buffer.get()));
    std::unique_ptr<IAudioSource> oggOnce(mixed.source(buffers[1].get()));
    sources[0]->play(0.5f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    sources[1]->play(0.5f, 1.1f, 0, 0.0f, 0.0f, nullptr);
    sources[2]->play(0.5f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    sources[3]->play(0.5f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    oggOnce->play(0.5f, 1.0f, 2, 0.0f, 0.0f, nullptr);
    sources[3]->stop(100.0f, 200.0f);
    for (int b = 0; b < 3; ++b)
        mixed.core().mix(882);

    uint64_t allocations = 0;
    {
        AllocationCounter counter;
        // Looping sounds, an Ogg voice and a fading one that end, a stream with a gap.
        for (int b = 0; b < 200; ++b)
            mixed.core().mix(b % 2 == 0 ? 882 : 441);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_FALSE(oggOnce->isPlaying()) << "the Ogg voice ended within the counted passes";
    EXPECT_TRUE(sources[1]->isPlaying());
    EXPECT_GT(stream.reads.load(), 50);
}
