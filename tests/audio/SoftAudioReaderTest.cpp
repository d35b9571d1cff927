/*
 * Drives the readers that supply a playing sound with samples directly, without a mixer: over
 * samples in memory, over a stream and over Ogg Vorbis data. The caller owns the count of finished
 * plays and passes it to readBlock() with the limit, where 0 means endless; the reader raises it
 * on reaching an end. Blocks go back through releaseBlock(), and a streamed reader has just four
 * to give out. Streamed and Ogg readers are created by a device's buffer and are destroyed before
 * it.
 */
#include "DeviceFixtures.h"

#include "audio/OggVorbisDecoder.h"
#include "audio/SoftAudioBuffer.h"
#include "audio/SoftAudioStaticReader.h"
#include "audio/SoftAudioStreamedReader.h"

#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
// Each readBlock's result as text: "s<startFrame>+<frames>@<first sample>", "-" for false.
std::string readSteps(ISoftAudioReader& reader, uint32_t& playsDone, uint32_t playCount, int steps)
{
    std::string text;
    for (int i = 0; i < steps; ++i)
    {
        ReaderBlock block;
        if (!reader.readBlock(block, playsDone, playCount))
        {
            // Goes on after a false, so that the text also shows whether an ended reader stays
            // ended.
            text += "- ";
            continue;
        }
        text += "s" + std::to_string(block.startFrame) + "+" + std::to_string(block.frames);
        // An empty block may have a null data pointer, so the first sample is read only if there
        // are frames.
        if (block.frames > 0)
            text += "@" + std::to_string(static_cast<int>(block.data[0]));
        text += " ";
        reader.releaseBlock(block);
    }
    return text;
}
}

TEST(SoftAudioStaticReaderTest, HandsOutTheRestOfTheSoundAsOneBlockPerPlay)
{
    std::vector<float> samples = {0, 1, 2, 3, 4};
    struct Case
    {
        uint32_t playCount;
        float seekSeconds;  // < 0: none
        std::string steps;
        uint32_t playsDone;
    };
    // At 10 frames a second a seek to 0.2 s lands on frame 2 and leaves 3 frames, while 0.5 s is
    // frame 5, the end. A play is counted when the read after its last block finds the end, so
    // three endless reads have finished 2 plays. With two plays and a seek past the end, the first
    // play is counted without giving a block.
    const Case cases[] = {
        {1, -1.0f, "s0+5@0 - - ", 1},
        {2, -1.0f, "s0+5@0 s0+5@0 - ", 2},
        {0, -1.0f, "s0+5@0 s0+5@0 s0+5@0 ", 2},
        {1, 0.2f, "s2+3@2 - - ", 1},
        // A start at or past the end never reaches beyond the samples.
        {1, 0.5f, "- - - ", 1},
        {1, 100.0f, "- - - ", 1},
        {2, 7.0f, "s0+5@0 - - ", 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "play count " << c.playCount << ", seek " << c.seekSeconds);
        SoftAudioStaticReader reader(samples.data(), 5, 1, 10.0f);
        if (c.seekSeconds >= 0.0f)
            reader.seek(c.seekSeconds);
        uint32_t playsDone = 0;
        EXPECT_EQ(readSteps(reader, playsDone, c.playCount, 3), c.steps);
        EXPECT_EQ(playsDone, c.playsDone);
    }
}

TEST(SoftAudioStaticReaderTest, RewindStartsAnEndedSoundAgain)
{
    std::vector<float> samples = {5, 6, 7, 8};  // two stereo frames, planar
    SoftAudioStaticReader reader(samples.data(), 2, 2, 44100.0f);
    uint32_t playsDone = 0;
    EXPECT_EQ(readSteps(reader, playsDone, 1, 2), "s0+2@5 - ");
    reader.rewind();
    ReaderBlock block;
    // rewind() does not touch the caller's playsDone, which is still 1, so the limit is raised to
    // 2 to leave one play.
    ASSERT_TRUE(reader.readBlock(block, playsDone, 2));
    EXPECT_EQ(block.capacity, 2u);
    EXPECT_EQ(block.data[block.capacity], 7.0f) << "the second channel's plane";
}

TEST(SoftAudioStreamedReaderTest, PullsTheStreamBlockByBlock)
{
    SoftAudioDevice device;
    CountingStream stream(400);  // 100 float frames a block
    // One entry per read: the frames delivered and whether the stream has ended. A read of nothing
    // without the end flag must not end the sound.
    stream.setScript({{100, false}, {0, false}, {30, false}, {0, true}});
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(streamInfo(&stream)));
    {
        std::unique_ptr<ISoftAudioReader> reader(static_cast<SoftAudioBuffer&>(*buffer).createReader());
        EXPECT_EQ(stream.starts.load(), 1);
        EXPECT_EQ(device.getMemoryBytes(), 4u * 400 + 400) << "four blocks and the scratch";
        EXPECT_EQ(reader->getLengthFrames(), 0u);
        uint32_t playsDone = 0;
        // Nothing ready: an empty block, and the stream is asked again. Its end with play
        // count 1 ends the reader.
        EXPECT_EQ(readSteps(*reader, playsDone, 1, 5), "s0+100@1 s100+0 s100+30@101 - - ");
        // Five steps but four reads: once ended, the reader no longer asks the stream.
        EXPECT_EQ(stream.reads.load(), 4);
        EXPECT_EQ(playsDone, 1u);

        // A rewind resets the stream before the next read.
        reader->rewind();
        EXPECT_EQ(readSteps(*reader, playsDone, 0, 1), "s0+100@1 ");
        EXPECT_EQ(stream.resets.load(), 1);
    }
    EXPECT_EQ(stream.stops.load(), 1);
    EXPECT_EQ(device.getMemoryBytes(), 0u);
}

TEST(SoftAudioStreamedReaderTest, EndlessPlayResetsTheStreamAtItsEnd)
{
    SoftAudioDevice device;
    CountingStream stream(400);
    // 150 samples fill one block and half of the next. The third read then meets the end, resets
    // the stream and delivers from frame 0 within the same call, so no empty block comes between
    // the plays.
    stream.setLength(150);
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(streamInfo(&stream)));
    std::unique_ptr<ISoftAudioReader> reader(static_cast<SoftAudioBuffer&>(*buffer).createReader());
    uint32_t playsDone = 0;
    EXPECT_EQ(readSteps(*reader, playsDone, 0, 3), "s0+100@1 s100+50@101 s0+100@1 ");
    EXPECT_EQ(stream.resets.load(), 1);
    EXPECT_EQ(playsDone, 1u);
}

TEST(SoftAudioStreamedReaderTest, FourBlocksAtMostAreOut)
{
    SoftAudioDevice device;
    CountingStream stream(400);
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(streamInfo(&stream)));
    std::unique_ptr<ISoftAudioReader> reader(static_cast<SoftAudioBuffer&>(*buffer).createReader());
    uint32_t playsDone = 0;
    // Five reads with nothing released, one more than there are blocks. The fifth still returns
    // true, since false would mean the end of the sound, and it leaves the stream alone: four
    // reads.
    ReaderBlock blocks[5];
    for (ReaderBlock& block : blocks)
        ASSERT_TRUE(reader->readBlock(block, playsDone, 0));
    EXPECT_EQ(blocks[3].startFrame, 300u);
    EXPECT_EQ(blocks[4].data, nullptr) << "no free block: an empty one";
    EXPECT_EQ(stream.reads.load(), 4);
    reader->releaseBlock(blocks[1]);
    ReaderBlock again;
    ASSERT_TRUE(reader->readBlock(again, playsDone, 0));
    EXPECT_EQ(again.data, blocks[1].data);
    // Four blocks of 100 samples came before, so this one starts with 401: the read that found no
    // free block lost nothing.
    EXPECT_EQ(again.data[0], 401.0f);
}

TEST(SoftAudioStreamedReaderTest, ConvertsWhatIsNotPlanarFloat)
{
    // A stereo stream of interleaved floats, one frame short of a block: the planes
    // still start a block's capacity apart.
    class StereoStream : public CountingStream
    {
    public:
        // 32 bytes hold 4 stereo float frames, the block's capacity; read() fills 3 of them, 24
        // bytes.
        StereoStream() : CountingStream(32) {}
        uint32_t read(uint32_t, void* buffer, bool* ended) override
        {
            const float frames[6] = {1, -1, 2, -2, 3, -3};
            std::memcpy(buffer, frames, sizeof(frames));
            *ended = false;
            return sizeof(frames);
        }
    } stream;
    SoftAudioDevice device;
    AudioFileInfo info = streamInfo(&stream);
    info.format = AudioFormatFloatStereo;
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(info));
    std::unique_ptr<ISoftAudioReader> reader(static_cast<SoftAudioBuffer&>(*buffer).createReader());
    ReaderBlock block;
    uint32_t playsDone = 0;
    ASSERT_TRUE(reader->readBlock(block, playsDone, 0));
    EXPECT_EQ(block.capacity, 4u);
    EXPECT_EQ(block.frames, 3u);
    EXPECT_EQ(std::vector<float>(block.data, block.data + 3), (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(std::vector<float>(block.data + 4, block.data + 7), (std::vector<float>{-1, -2, -3}));
}

TEST(SoftAudioStaticOggReaderTest, DecodesBlocksAndLoopsAsTheDecoderDoes)
{
    const std::string ogg = encodeOgg(sineFrames(10000, 44100, {440.0, 550.0}, 0.5), 2, 44100);
    OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.open(reinterpret_cast<const uint8_t*>(ogg.data()), static_cast<uint32_t>(ogg.size())));
    // Vorbis is lossy, so the reference is the same data decoded in one go and not the sine that
    // was encoded.
    std::vector<float> expected(20000);
    ASSERT_EQ(decoder.readInterleaved(expected.data(), 2, 10000), 10000u);

    SoftAudioDevice device;
    std::unique_ptr<IAudioBuffer> buffer(device.createBuffer(oggInfo(ogg)));
    std::unique_ptr<ISoftAudioReader> reader(static_cast<SoftAudioBuffer&>(*buffer).createReader());
    ASSERT_EQ(reader->getLengthFrames(), 10000u);
    reader->seek(0.0625f);  // frame 2756.25
    uint32_t playsDone = 0;
    uint32_t next = 2756;
    int blocks = 0;
    ReaderBlock block;
    // 18 blocks are expected; the limit of 40 ends the test if the reader never reports its end.
    // The play shortened by the seek counts as one of the two.
    while (reader->readBlock(block, playsDone, 2) && blocks < 40)
    {
        ++blocks;
        ASSERT_EQ(block.capacity, 4096u);
        ASSERT_EQ(block.startFrame, next % 10000);
        for (uint32_t i = 0; i < block.frames; ++i)
        {
            const uint32_t frame = (block.startFrame + i) % 10000;
            ASSERT_NEAR(block.data[i], expected[frame * 2], 1e-6f) << frame;
            ASSERT_NEAR(block.data[4096 + i], expected[frame * 2 + 1], 1e-6f) << frame;
        }
        next = block.startFrame + block.frames;
        if (next == 10000)
            next = 0;
    }
    EXPECT_EQ(playsDone, 2u);
    EXPECT_EQ(next, 0u) << "the second play ran to the end";
    // 7244 frames need 8 blocks of 1024 and 10000 need 10. If a block ran on from one play into
    // the next, all 17244 frames would fit in 17.
    EXPECT_EQ(blocks, 8 + 10) << "7244 frames after the seek, then a whole play, 1024 frames a block";
}
