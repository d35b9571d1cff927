/*
 * Checks FLAC loading in both forms: whole files decoded into planar floats, and a loader object
 * that streams block by block. The tests encode known 16-bit ramps to a temporary file, sometimes
 * change its bytes, load it again and compare sample by sample. Because FLAC is lossless, the
 * comparisons ask for exact equality. Damaged input is covered as well: a cut file keeps what
 * could be decoded, while a false length, foreign bytes or a missing file must fail.
 */
#include "AudioFixtures.h"

#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"
#include "audio/AudioLoaderFlac.h"
#include "audio/AudioLoaderTables.h"

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Two distinct channels, so that a misplaced plane shows.
std::vector<int16_t> stereoRamp(uint32_t frames)
{
    std::vector<int16_t> samples(frames * 2);
    for (uint32_t i = 0; i < frames; ++i)
    {
        // Rises by 37 a frame from -10000 and wraps at 20000: frame 540 gives 9980, frame 541
        // gives -9983. The unsigned subtraction wraps for small remainders, and narrowing to 16
        // bits brings the negative value back.
        samples[i * 2] = static_cast<int16_t>((i * 37) % 20000 - 10000);
        // Falls by 11 a frame from 5000 and stays within 5000 to -24999, so it fits 16 bits.
        samples[i * 2 + 1] = static_cast<int16_t>(-static_cast<int32_t>((i * 11) % 30000) + 5000);
    }
    return samples;
}

float expectedSample(const std::vector<int16_t>& samples, uint32_t channels, uint32_t frame, uint32_t channel)
{
    // Dividing by a power of two is exact in float, which is why the tests can compare with
    // ASSERT_EQ: -10000 becomes -0.30517578125.
    return static_cast<float>(samples[frame * channels + channel]) / 32768.0f;
}

// Compares planar floats (channel c at c * frames) with the first frames of the source.
void expectPlanar(const float* planar, uint32_t frames, const std::vector<int16_t>& samples, uint32_t channels)
{
    for (uint32_t c = 0; c < channels; ++c)
    {
        for (uint32_t i = 0; i < frames; ++i)
        {
            // A failed assertion leaves only this helper, so one misplaced plane gives one
            // message, and the calling test goes on.
            ASSERT_EQ(expectedSample(samples, channels, i, c), planar[c * frames + i])
                << "channel " << c << " frame " << i;
        }
    }
}

class FlacLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};

TEST_F(FlacLoaderTest, StereoFileDecodesToPlanarFloatsAndLeavesFramesAlone)
{
    std::vector<int16_t> samples = stereoRamp(1000);
    std::string path = dir.file("engine.flac");
    ASSERT_TRUE(writeFlac(path, samples, 2, 44100, 256));

    CapturedLog log;
    AudioFileInfo info;
    // A value the loader would not produce itself, to show that it leaves the field as it was.
    info.frames = 777;
    ASSERT_TRUE(loadAudioFile(path.c_str(), kSoftAudioLoaderTable, info));
    // 1000 frames of two 4-byte floats.
    EXPECT_EQ(8000u, info.dataBytes);
    EXPECT_EQ(777u, info.frames) << "the buffer derives the frames from the byte count";
    EXPECT_EQ(AudioFormatFloatStereo, info.format);
    EXPECT_EQ(2u, info.channels);
    EXPECT_EQ(44100u, info.sampleRate);
    EXPECT_FALSE(info.interleaved);
    EXPECT_EQ(nullptr, info.stream);
    EXPECT_EQ("", log.warned);
    expectPlanar(reinterpret_cast<const float*>(info.data), 1000, samples, 2);
}

TEST_F(FlacLoaderTest, MonoFileGivesOnePlane)
{
    std::vector<int16_t> samples(5000);
    // The ramp passes 32767 at sample 4829 and comes round to -32759, so values near both ends of
    // the 16-bit range are decoded. With blocks of 4096 the second one holds just 904 samples.
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>(i * 13 - 30000);
    std::string path = dir.file("mono.flac");
    ASSERT_TRUE(writeFlac(path, samples, 1, 22050, 4096));

    AudioFileInfo info;
    ASSERT_TRUE(loadFlac(path.c_str(), info));
    EXPECT_EQ(AudioFormatFloatMono, info.format);
    EXPECT_EQ(1u, info.channels);
    EXPECT_EQ(5000u * 4u, info.dataBytes);
    expectPlanar(reinterpret_cast<const float*>(info.data), 5000, samples, 1);
}

TEST_F(FlacLoaderTest, TruncatedFileKeepsExactlyTheFramesDecoded)
{
    const uint32_t frames = 10000;
    std::vector<int16_t> samples = stereoRamp(frames);
    std::string whole = dir.file("whole.flac");
    ASSERT_TRUE(writeFlac(whole, samples, 2, 44100, 1024));
    std::string bytes = readFileBytes(whole);
    std::string path = dir.file("cut.flac");
    // Keeping six tenths of the bytes leaves the header, which still states 10000 frames, but ends
    // the audio early.
    writeFileBytes(path, bytes.substr(0, bytes.size() * 6 / 10));

    AudioFileInfo info;
    ASSERT_TRUE(loadFlac(path.c_str(), info));
    // A stereo frame takes 8 bytes; multiplying back shows that no part of a frame was counted.
    uint32_t produced = info.dataBytes / 8;
    EXPECT_EQ(produced * 8, info.dataBytes);
    EXPECT_GT(produced, 0u);
    EXPECT_LT(produced, frames);
    // Channel 1 must follow channel 0 directly, not at the stated length.
    expectPlanar(reinterpret_cast<const float*>(info.data), produced, samples, 2);
}

TEST_F(FlacLoaderTest, AbsurdStatedLengthIsRefusedBeforeAllocating)
{
    std::vector<int16_t> samples = stereoRamp(1000);
    std::string path = dir.file("huge.flac");
    ASSERT_TRUE(writeFlac(path, samples, 2, 44100, 256));
    // STREAMINFO starts at byte 8; its 36-bit total sample count takes the
    // low nibble of byte 13 and bytes 14 to 17.
    std::string bytes = readFileBytes(path);
    // The OR keeps the high nibble, which belongs to the bits per sample. With all 36 bits set the
    // count is 2^36 - 1 = 68719476735, the number in the expected message. FLAC metadata has no
    // checksum, so nothing needs sealing again.
    bytes[8 + 13] = static_cast<char>(bytes[8 + 13] | 0x0F);
    bytes.replace(8 + 14, 4, "\xFF\xFF\xFF\xFF");
    writeFileBytes(path, bytes);

    CapturedLog log;
    AudioFileInfo info;
    EXPECT_FALSE(loadFlac(path.c_str(), info));
    EXPECT_EQ(nullptr, info.data);
    EXPECT_EQ("Error: Could not load " + path + ", its length of 68719476735 frames is too large.\n", log.errors);
}

TEST_F(FlacLoaderTest, FileThatIsNoFlacFails)
{
    std::string path = dir.file("fake.flac");
    // These bytes lack the "fLaC" marker that opens a FLAC file.
    writeFileBytes(path, std::string(4000, '\x33'));
    AudioFileInfo info;
    EXPECT_FALSE(loadFlac(path.c_str(), info));
    EXPECT_EQ(nullptr, info.data);
    EXPECT_FALSE(loadFlac(dir.file("missing.flac").c_str(), info));
}

// Reads the whole stream as the engine does, block by block, into interleaved frames.
std::vector<float> readStream(AudioLoaderFlac& loader)
{
    uint32_t blockBytes = loader.getBlockSize();
    uint32_t channels = loader.getChannels();
    // The block size is in bytes for all channels together: 36864 bytes of stereo hold 36864 / 2 /
    // 4 = 4608 frames.
    uint32_t blockFrames = blockBytes / channels / 4;
    std::vector<float> block(blockBytes / 4);
    std::vector<float> frames;
    bool ended = false;
    // The guard ends the loop if the loader never reports the end; the check after it then fails.
    for (int guard = 0; guard < 1000 && !ended; ++guard)
    {
        // The read that reports the end may still deliver frames, so they are appended before the
        // flag is tested.
        uint32_t bytes = loader.read(blockBytes, block.data(), &ended);
        uint32_t got = bytes / channels / 4;
        for (uint32_t i = 0; i < got; ++i)
        {
            for (uint32_t c = 0; c < channels; ++c)
                frames.push_back(block[c * blockFrames + i]);
        }
    }
    EXPECT_TRUE(ended);
    return frames;
}

TEST_F(FlacLoaderTest, StreamsTheSameSamplesAgainAfterReset)
{
    // At 4608 frames a read this takes four full blocks and 1568 frames more, while the encoder's
    // blocks of 4096 end elsewhere.
    const uint32_t frames = 20000;  // several blocks, with frames spilling over block ends
    std::vector<int16_t> samples = stereoRamp(frames);
    std::string path = dir.file("stream.flac");
    ASSERT_TRUE(writeFlac(path, samples, 2, 44100, 4096));

    AudioLoaderFlac loader;
    ASSERT_TRUE(loader.open(path.c_str()));
    EXPECT_EQ(2u * 18432u, loader.getBlockSize());
    EXPECT_EQ(frames, loader.getTotalFrames());

    std::vector<float> first = readStream(loader);
    ASSERT_EQ(frames * 2, first.size());
    for (uint32_t i = 0; i < frames * 2; ++i)
        ASSERT_EQ(static_cast<float>(samples[i]) / 32768.0f, first[i]) << "sample " << i;

    loader.reset();
    std::vector<float> second = readStream(loader);
    EXPECT_EQ(first, second);
}

TEST_F(FlacLoaderTest, ReadsArtistAlbumAndTitleTags)
{
    std::string path = dir.file("tagged.flac");
    // The names differ in case on purpose: the tags must be found whichever way they are written.
    // The '#' holds the place of one byte.
    ASSERT_TRUE(writeFlac(path, stereoRamp(100), 2, 44100, 256,
                          {"artist=Zo#", "ALBUM=Caf\xC3\xA9", "Title=V8 idle", "COMMENT=other"}));
    // The encoder takes only UTF-8 tags: put the Latin-1 byte in afterwards.
    std::string bytes = readFileBytes(path);
    size_t at = bytes.find("artist=Zo#");
    ASSERT_NE(std::string::npos, at);
    // Offset 9 is the '#' after "artist=Zo". One byte replaces one byte, so the length stored
    // before the comment stays right. 0xEB alone is not valid UTF-8, which tells it from the
    // album's two-byte character.
    bytes[at + 9] = '\xEB';
    writeFileBytes(path, bytes);

    AudioLoaderFlac loader;
    ASSERT_TRUE(loader.open(path.c_str()));
    EXPECT_STREQ("Zo\xC3\xAB", loader.getArtist()) << "Latin-1 is converted";
    EXPECT_STREQ("Caf\xC3\xA9", loader.getAlbum()) << "UTF-8 is kept";
    EXPECT_STREQ("V8 idle", loader.getTitle());
}
} // namespace
