/*
 * Checks the device that plays nothing but keeps the timing of sources as if it did. Time comes
 * from a clock that the tests step by hand, and sources move on when the device is updated, so
 * positions can be predicted to the frame. Plain buffers show position, delay, pause and stop; a
 * counting stream shows when blocks are pulled and when the stream is started, reset and stopped.
 * In the stepped tests a source is declared after its buffer, stream and device, so it is
 * destroyed before them.
 */
#include "DeviceFixtures.h"

#include "audio/AudioLoaderTables.h"
#include "audio/NullAudioBuffer.h"
#include "audio/NullAudioDevice.h"
#include "platform/PerformanceCounter.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// A null device on a clock the test steps.
struct SteppedNullDevice
{
    // The device gets a pointer to the clock, so the clock must stay declared before it: members
    // are built in that order and destroyed in reverse.
    SteppedNullDevice() : device(&clock) { device.init(AudioDeviceSettings()); }

    // The time passes, then the device updates.
    void pass(double ms)
    {
        // The clock moves first; an update before the step would not see the time that passed.
        clock.stepMilliseconds(ms);
        device.update();
    }

    std::unique_ptr<IAudioSource> source(IAudioBuffer* buffer)
    {
        AudioSourceDesc desc;
        desc.buffer = buffer;
        return std::unique_ptr<IAudioSource>(device.createSource(desc));
    }

    SteppedPerformanceCounter clock;
    NullAudioDevice device;
};

AudioFileInfo silence(uint32_t frames)
{
    std::vector<int16_t> samples(frames);
    // The info gets its own copy of the zeroed samples, so the vector may go when this returns.
    return soundInfo(AudioFormatPcm16Mono, samples.data(), samples.size() * 2, 44100);
}
}

TEST(NullAudioDeviceTest, AnnouncesItselfAndAnswersAsTheSilentDevice)
{
    // The log has to exist before the device, which announces itself on construction, before init
    // is called.
    CapturedLog log;
    SteppedPerformanceCounter clock;
    NullAudioDevice device(&clock);
    EXPECT_EQ(log.logged, "Sound System\n  Driver: NULL\n");
    clock.step(123456);
    EXPECT_TRUE(device.init(AudioDeviceSettings()));
    EXPECT_EQ(device.getClock(), 123456u);
    EXPECT_EQ(device.getLoaderTable(), kNullAudioLoaderTable);
    EXPECT_EQ(device.getSampleRate(), 44100u);
    EXPECT_EQ(device.getSpeakerMode(), 2u);
    EXPECT_STREQ(device.getDeviceName(), "NullAudioDevice");
    EXPECT_STREQ(device.getVendorName(), "KORVEL");
    EXPECT_FALSE(device.hasFailed());
    EXPECT_FALSE(device.isRecordingSupported());
    EXPECT_EQ(device.openRecordingDevice(0, 1, 44100), nullptr);
    // The clock runs at a million ticks per millisecond, so 2500000 ticks are 2.5 ms.
    EXPECT_EQ(device.millisecondsToClock(1000.0), 1000000000u);
    EXPECT_EQ(device.clockToMilliseconds(2500000), 2.5);
}

TEST(NullAudioDeviceTest, BuffersDescribeTheirSound)
{
    SteppedNullDevice null;
    struct Case
    {
        uint32_t format;
        uint32_t channels;
        uint32_t expectedFormat;
        uint32_t bytesPerFrame;
        uint32_t expectedChannels;
    };
    // Ogg Vorbis is reported as 16-bit PCM of the same channel count, since its frames have no
    // fixed size; XMA2 keeps its format and counts 2 bytes per frame.
    const Case cases[] = {
        {AudioFormatPcm8Stereo, 2, AudioFormatPcm8Stereo, 2, 2},
        {AudioFormatFloatStereo, 2, AudioFormatFloatStereo, 8, 2},
        {AudioFormatOggVorbis, 2, AudioFormatPcm16Stereo, 4, 2},
        {AudioFormatOggVorbis, 1, AudioFormatPcm16Mono, 2, 1},
        {AudioFormatXma2, 1, AudioFormatXma2, 2, 1},
    };
    for (const Case& c : cases)
    {
        AudioFileInfo info;
        info.format = c.format;
        info.channels = c.channels;
        info.frames = 1000;
        info.sampleRate = 22050;
        info.name = "a.wav";
        std::unique_ptr<IAudioBuffer> buffer(null.device.createBuffer(info));
        ASSERT_TRUE(buffer);
        EXPECT_EQ(buffer->getFormat(), c.expectedFormat);
        EXPECT_EQ(buffer->getBytesPerFrame(), c.bytesPerFrame);
        EXPECT_EQ(static_cast<NullAudioBuffer&>(*buffer).getChannels(), c.expectedChannels);
        // The info carries no data, so the size comes from the frame count: 1000 frames of float
        // stereo give 8000 bytes.
        EXPECT_EQ(buffer->getSizeBytes(), 1000 * c.bytesPerFrame);
        EXPECT_FLOAT_EQ(buffer->getDurationMs(), 1000.0f / 22050 * 1000);
    }
}

TEST(NullAudioDeviceTest, SourcesAdvanceWithTheTimeBetweenUpdates)
{
    struct Case
    {
        float pitch;
        double ms;
        float delayMs;
        uint64_t position;
        uint64_t delay;
    };
    // The expected position is 44.1 frames per millisecond divided by the pitch: 100 ms at 0.5
    // gives 4410 / 0.5 = 8820. A delay is used up first: 100 ms are 4410 frames, so 50 ms leave
    // 2205 of them, and 150 ms finish the delay and play 2205.
    const Case cases[] = {
        {1.0f, 1000.0, 0.0f, 44100, 0},
        {2.0f, 1000.0, 0.0f, 22050, 0},
        {0.5f, 100.0, 0.0f, 8820, 0},
        {0.001f, 1.0, 0.0f, 4410, 0},  // a pitch below 0.01 counts as 0.01
        {1.0f, 50.0, 100.0f, 0, 2205},
        {1.0f, 150.0, 100.0f, 2205, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "pitch " << c.pitch << ", " << c.ms << " ms");
        SteppedNullDevice null;
        // Longer than the largest expected position, 44100, so no case reaches the end.
        std::unique_ptr<IAudioBuffer> buffer(null.device.createBuffer(silence(100000)));
        std::unique_ptr<IAudioSource> source = null.source(buffer.get());
        source->play(1.0f, c.pitch, 1, 0.0f, c.delayMs, nullptr);
        EXPECT_TRUE(source->isPlaying());
        null.pass(c.ms);
        EXPECT_EQ(source->getPosition(), c.position);
        EXPECT_EQ(source->getPendingDelay(), c.delay);
        EXPECT_EQ(source->getRemaining(), 100000 - c.position);
    }
}

TEST(NullAudioDeviceTest, PauseStopAndResume)
{
    SteppedNullDevice null;
    std::unique_ptr<IAudioBuffer> buffer(null.device.createBuffer(silence(1000)));
    std::unique_ptr<IAudioSource> source = null.source(buffer.get());
    source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    null.pass(10.0);
    EXPECT_EQ(source->getPosition(), 441u);
    source->resume();
    EXPECT_FALSE(source->isPlaying()) << "resume of a playing source pauses it";
    // Time that passes during the pause must not count, or the position would be 882 already here.
    null.pass(10.0);
    EXPECT_EQ(source->getPosition(), 441u);
    source->resume();
    null.pass(10.0);
    EXPECT_EQ(source->getPosition(), 882u);
    // 882 + 441 = 1323 lies past the 1000 frames; the position returns to 0, and the 323 frames
    // over are not carried on.
    null.pass(10.0);
    EXPECT_EQ(source->getPosition(), 0u) << "at its end the sound runs on from the start";
    source->setPitch(0.05f);
    // 1 ms is 44.1 frames; divided by the raised pitch of 0.1 it gives 441, while 0.05 would give
    // 882.
    null.pass(1.0);
    EXPECT_NEAR(static_cast<double>(source->getPosition()), 441.0, 1.0) << "setPitch takes at least 0.1";
    source->stop(0.0f, 0.0f);
    EXPECT_FALSE(source->isPlaying());
}

TEST(NullAudioDeviceTest, StreamedSourcesPullOneBlockPerBlockDuration)
{
    SteppedNullDevice null;
    CountingStream stream;  // 1024 float frames a block: 23.2 ms
    std::unique_ptr<IAudioBuffer> buffer(null.device.createBuffer(streamInfo(&stream)));
    EXPECT_EQ(buffer->getSizeBytes(), 4096u);
    std::unique_ptr<IAudioSource> source = null.source(buffer.get());
    EXPECT_EQ(stream.starts.load(), 1) << "started when the source is made";
    EXPECT_EQ(stream.reads.load(), 1) << "and read once";
    source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    // The play panel's 16 ms timer for ten seconds.
    for (int tick = 0; tick < 625; ++tick)
        null.pass(16.0);
    // 625 ticks of 16 ms are 10 s, or about 430.7 blocks. The read made at creation is taken off,
    // and one block of tolerance covers the unfinished one.
    EXPECT_NEAR(stream.reads.load() - 1, 10.0 * 44100 / 1024, 1.0);
    EXPECT_NEAR(static_cast<double>(source->getPosition()), 10.0 * 44100, 1024.0);

    source->stop(0.0f, 0.0f);
    EXPECT_EQ(stream.resets.load(), 1);
    EXPECT_LT(source->getPosition(), 1024u) << "the stream's frames count from its start again";
    // This destroys the source through its smart pointer; it does not call the stream's reset.
    source.reset();
    EXPECT_EQ(stream.stops.load(), 1) << "stopped when the source goes";
    const int reads = stream.reads.load();
    null.pass(1000.0);
    EXPECT_EQ(stream.reads.load(), reads) << "a destroyed source is not advanced";
}

TEST(NullAudioDeviceTest, AStreamThatEndsStopsItsCountedPlay)
{
    SteppedNullDevice null;
    CountingStream stream;
    // 2500 frames arrive as 1024, 1024 and 452, the last read reporting the end.
    stream.setLength(2500);
    std::unique_ptr<IAudioBuffer> buffer(null.device.createBuffer(streamInfo(&stream)));
    std::unique_ptr<IAudioSource> source = null.source(buffer.get());
    source->play(1.0f, 1.0f, 2, 0.0f, 0.0f, nullptr);
    // Exactly one block's duration, so the first of the two plays is still under way.
    null.pass(1000.0 * 1024 / 44100);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(stream.resets.load(), 0);
    // Two plays need six blocks, so 20 ticks are ample, and the limit keeps a source that never
    // stops from hanging the test.
    for (int tick = 0; tick < 20 && source->isPlaying(); ++tick)
        null.pass(1000.0 * 1024 / 44100);
    EXPECT_FALSE(source->isPlaying());
    EXPECT_EQ(stream.resets.load(), 3) << "one reset per ended play and one by the stop";
}

TEST(NullAudioDeviceTest, NothingReadyIsNotTheEnd)
{
    SteppedNullDevice null;
    CountingStream stream;
    // Three reads that bring no frames and do not report the end; after them the stream gives full
    // blocks. The first is used up when the source is made.
    stream.setScript({{0, false}, {0, false}, {0, false}});
    std::unique_ptr<IAudioBuffer> buffer(null.device.createBuffer(streamInfo(&stream)));
    std::unique_ptr<IAudioSource> source = null.source(buffer.get());
    source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    for (int tick = 0; tick < 5; ++tick)
        null.pass(1000.0 * 1024 / 44100 + 0.01);
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(stream.resets.load(), 0);
}
