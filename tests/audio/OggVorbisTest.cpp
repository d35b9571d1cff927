#include "AudioFixtures.h"

#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"
#include "audio/AudioLoaderTables.h"
#include "audio/OggVorbisDecoder.h"

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

uint32_t sizeOf(const std::string& text)
{
    return static_cast<uint32_t>(text.size());
}

class OggVorbisTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};

TEST_F(OggVorbisTest, EncodedFileIsKeptAndMeasured)
{
    for (uint32_t channels : {1u, 2u})
    {
        SCOPED_TRACE(channels);
        std::vector<double> frequencies(channels, 440.0);
        std::string ogg = encodeOgg(sineFrames(22050, 32000, frequencies, 0.5), channels, 32000);
        std::string path = dir.file("loop.ogg");
        writeFileBytes(path, ogg);

        CapturedLog log;
        AudioFileInfo info;
        ASSERT_TRUE(loadAudioFile(path.c_str(), kSoftAudioLoaderTable, info));
        EXPECT_EQ(AudioFormatOggVorbis, info.format);
        EXPECT_EQ(22050u, info.frames);
        EXPECT_EQ(32000u, info.sampleRate);
        EXPECT_EQ(channels, info.channels);
        EXPECT_FALSE(info.interleaved);
        EXPECT_EQ(ogg, std::string(reinterpret_cast<const char*>(info.data), info.dataBytes));
        EXPECT_EQ("", log.warned);
        EXPECT_EQ("", log.errors);
    }
}

TEST_F(OggVorbisTest, CorruptOrTruncatedDataIsRefusedAtLoad)
{
    size_t headerBytes = 0;
    std::string ogg = encodeOgg(sineFrames(44100, 44100, {440.0}, 0.5), 1, 44100, &headerBytes);
    ASSERT_GT(ogg.size(), headerBytes);
    struct Case
    {
        const char* label;
        std::string bytes;
    };
    for (const Case& c : {Case{"not Ogg at all", std::string(5000, '\x42')},
                          Case{"empty", std::string()},
                          Case{"cut inside the headers", ogg.substr(0, headerBytes / 2)},
                          Case{"headers without audio", ogg.substr(0, headerBytes)}})
    {
        SCOPED_TRACE(c.label);
        std::string path = dir.file("broken.ogg");
        writeFileBytes(path, c.bytes);
        AudioFileInfo info;
        EXPECT_FALSE(loadEncodedFile(path.c_str(), info));
        EXPECT_EQ(nullptr, info.data);
        EXPECT_EQ(0u, info.dataBytes);
    }
}

TEST_F(OggVorbisTest, DecoderKeepsFrequencyAndLevelOfASine)
{
    const uint32_t frames = 44100;
    std::string ogg = encodeOgg(sineFrames(frames, 44100, {440.0}, 0.5), 1, 44100);

    OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.open(bytesOf(ogg), sizeOf(ogg)));
    EXPECT_EQ(1u, decoder.getChannels());
    EXPECT_EQ(44100u, decoder.getSampleRate());
    EXPECT_EQ(frames, decoder.getLengthFrames());

    std::vector<float> decoded(frames + 100);
    uint32_t total = 0;
    while (uint32_t got = decoder.readInterleaved(decoded.data() + total, 1, 1000))
        total += got;
    ASSERT_EQ(frames, total);
    EXPECT_NEAR(440.0, estimateFrequency(decoded.data(), frames, 1, 44100), 2.0);
    EXPECT_NEAR(0.5 / std::sqrt(2.0), rootMeanSquare(decoded.data(), frames, 1), 0.02);

    // Seeking lands on the exact frame: the samples match the straight decode.
    ASSERT_TRUE(decoder.seekToFrame(12345));
    float after[64];
    ASSERT_EQ(64u, decoder.readInterleaved(after, 1, 64));
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(decoded[12345 + i], after[i], 1e-4) << "frame " << 12345 + i;

    ASSERT_TRUE(decoder.seekToStart());
    ASSERT_EQ(64u, decoder.readInterleaved(after, 1, 64));
    for (int i = 0; i < 64; ++i)
        EXPECT_NEAR(decoded[i], after[i], 1e-4) << "frame " << i;
}

TEST_F(OggVorbisTest, DecoderReadsChannelsApart)
{
    const uint32_t frames = 44100;
    std::string ogg = encodeOgg(sineFrames(frames, 44100, {440.0, 1000.0}, 0.5), 2, 44100);

    OggVorbisDecoder decoder;
    ASSERT_TRUE(decoder.open(bytesOf(ogg), sizeOf(ogg)));
    EXPECT_EQ(2u, decoder.getChannels());

    std::vector<float> left(frames);
    std::vector<float> right(frames);
    uint32_t total = 0;
    while (total < frames)
    {
        float* planes[2] = {left.data() + total, right.data() + total};
        uint32_t got = decoder.readPlanar(planes, 2, std::min(4096u, frames - total));
        if (got == 0)
            break;
        total += got;
    }
    ASSERT_EQ(frames, total);
    EXPECT_NEAR(440.0, estimateFrequency(left.data(), frames, 1, 44100), 2.0);
    EXPECT_NEAR(1000.0, estimateFrequency(right.data(), frames, 1, 44100), 4.0);

    // Interleaved mono of a stereo stream is its first channel.
    ASSERT_TRUE(decoder.seekToStart());
    std::vector<float> mono(2048);
    ASSERT_EQ(2048u, decoder.readInterleaved(mono.data(), 1, 2048));
    for (int i = 0; i < 2048; ++i)
        ASSERT_NEAR(left[i], mono[i], 1e-4) << "frame " << i;
}

TEST_F(OggVorbisTest, DecoderThatDidNotOpenReadsNothing)
{
    std::string garbage(1000, '\x17');
    OggVorbisDecoder decoder;
    EXPECT_FALSE(decoder.open(bytesOf(garbage), sizeOf(garbage)));
    EXPECT_FALSE(decoder.isOpen());
    EXPECT_EQ(0u, decoder.getLengthFrames());
    float out[16];
    EXPECT_EQ(0u, decoder.readInterleaved(out, 1, 16));
    EXPECT_FALSE(decoder.seekToStart());
}
} // namespace
