/*
 * Checks MP3 loading through the file loader and through the MP3 function itself. Sines are
 * encoded in memory, written to a temporary directory and decoded again. As MP3 is lossy, the
 * tests compare frame count, pitch and level instead of single samples. Bytes without MP3 frames
 * must fail, whereas a stream with a format and no samples counts as a success of zero length.
 */
#include "AudioFixtures.h"

#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"
#include "audio/AudioLoaderTables.h"

#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace
{
class Mp3LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};

TEST_F(Mp3LoaderTest, FramesCountPerChannelForMonoAndStereo)
{
    const uint32_t frames = 44100;
    struct Case
    {
        const char* name;
        std::vector<double> frequencies;
        uint32_t format;
    };
    // The number of frequencies sets the channel count, and different tones in stereo would show
    // swapped channels.
    for (const Case& c : {Case{"mono.mp3", {440.0}, AudioFormatFloatMono},
                          Case{"stereo.mp3", {440.0, 1000.0}, AudioFormatFloatStereo}})
    {
        SCOPED_TRACE(c.name);
        uint32_t channels = static_cast<uint32_t>(c.frequencies.size());
        std::string mp3 = encodeMp3(toPcm16(sineFrames(frames, 44100, c.frequencies, 0.5)), channels, 44100);
        ASSERT_FALSE(mp3.empty());
        writeFileBytes(dir.file(c.name), mp3);

        AudioFileInfo info;
        ASSERT_TRUE(loadAudioFile(dir.file(c.name).c_str(), kSoftAudioLoaderTable, info));
        EXPECT_EQ(c.format, info.format);
        EXPECT_EQ(channels, info.channels);
        EXPECT_EQ(44100u, info.sampleRate);
        EXPECT_TRUE(info.interleaved);
        // The LAME tag lets the decoder drop the encoder's delay and padding.
        EXPECT_EQ(frames, info.frames);
        // Frames count per channel, bytes do not: 44100 stereo frames take 44100 * 2 * 4 = 352800
        // bytes.
        EXPECT_EQ(info.frames * channels * 4, info.dataBytes);

        const float* samples = reinterpret_cast<const float*>(info.data);
        for (uint32_t ch = 0; ch < channels; ++ch)
        {
            // Starting at sample ch and stepping by the channel count reads one channel of the
            // interleaved data. The tolerance of 1% is 4.4 Hz at 440 Hz.
            EXPECT_NEAR(c.frequencies[ch], estimateFrequency(samples + ch, info.frames, channels, 44100),
                        c.frequencies[ch] * 0.01);
            // A sine of amplitude 0.5 has a level of 0.5 / sqrt(2) = 0.3536.
            EXPECT_NEAR(0.3536, rootMeanSquare(samples + ch, info.frames, channels), 0.03);
        }
    }
}

TEST_F(Mp3LoaderTest, BytesThatAreNoMp3Fail)
{
    // An MP3 frame begins with eleven set bits, which zeros cannot contain.
    writeFileBytes(dir.file("noise.mp3"), std::string(3000, '\0'));
    AudioFileInfo info;
    EXPECT_FALSE(loadMp3(dir.file("noise.mp3").c_str(), info));
    EXPECT_EQ(nullptr, info.data);
    EXPECT_FALSE(loadMp3(dir.file("missing.mp3").c_str(), info));
}
// Found by the fuzzer: a stream that states its format and then holds no sample loads
// as an empty sound.
TEST_F(Mp3LoaderTest, AFormatWithoutSamplesLoadsEmpty)
{
    const std::string path = std::string(SONOVAR_TEST_DATA_DIR) + "/fuzz/mp3/format-without-samples.mp3";
    AudioFileInfo info;
    ASSERT_TRUE(loadMp3(path.c_str(), info));
    EXPECT_EQ(0u, info.frames);
    EXPECT_EQ(0u, info.dataBytes);
}
} // namespace
