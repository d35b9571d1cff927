/*
 * Tests decodeOggToShort with streams encoded in memory: how it scales and clamps, what it reports
 * when the stream is shorter than requested, and what it leaves behind when the data is no Ogg
 * stream. Vorbis is lossy, so the expected samples don't come from the signal that was encoded but
 * from decoding the same bytes to floats with OggVorbisDecoder.
 */
#include "synthesis/OggDecoding.h"

#include "audio/OggVorbisDecoder.h"
#include "support/CapturedLog.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
// The pointer is into the string's own buffer, so the string must stay alive and unchanged while
// it is used. The tests keep it in a named local for that reason.
const uint8_t* bytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

uint32_t sizeOf(const std::string& text)
{
    return static_cast<uint32_t>(text.size());
}

// A full-scale 200 Hz square wave: the encoded signal overshoots 1.0.
std::string fullScaleSquareOgg(uint32_t frames)
{
    // The sign flips after every 110 samples, so a period is 220 samples, and 44100 / 220 is about
    // 200 Hz.
    std::vector<float> samples(frames);
    for (uint32_t i = 0; i < frames; ++i)
        samples[i] = (i / 110) % 2 == 0 ? 1.0f : -1.0f;
    return encodeOgg(samples, 1, 44100);
}

// Gives the reference samples. A failed open or a short read is reported, but the vector still has
// the requested length.
std::vector<float> decodeFloats(const std::string& ogg, uint32_t frames)
{
    OggVorbisDecoder decoder;
    EXPECT_TRUE(decoder.open(bytesOf(ogg), sizeOf(ogg)));
    std::vector<float> samples(frames);
    EXPECT_EQ(decoder.readInterleaved(samples.data(), 1, frames), frames);
    return samples;
}
} // namespace

TEST(OggDecodingTest, DecodesToScaledShortsClampedAtFullScale)
{
    const uint32_t frames = 20000;
    const std::string ogg = fullScaleSquareOgg(frames);
    const std::vector<float> floats = decodeFloats(ogg, frames);

    // The fill value would show up in the comparison if a sample were left unwritten.
    std::vector<int16_t> out(frames, 123);
    CapturedLog log;
    ASSERT_TRUE(decodeOggToShort(bytesOf(ogg), sizeOf(ogg), frames, 1, out.data()));
    EXPECT_EQ(log.errors, "");

    int clippedHigh = 0;
    int clippedLow = 0;
    for (uint32_t i = 0; i < frames; ++i)
    {
        // The limits are not symmetrical: 1.0 scales to 32768, one more than a short can hold,
        // while -1.0 scales to -32768, which fits.
        const float scaled = floats[i] * 32768.0f;
        if (scaled >= 32767.0f)
        {
            ++clippedHigh;
            ASSERT_EQ(out[i], 32767) << "sample " << i << " float " << floats[i];
        }
        else if (scaled <= -32768.0f)
        {
            ++clippedLow;
            ASSERT_EQ(out[i], -32768) << "sample " << i << " float " << floats[i];
        }
        else
        {
            // Half a step is the largest error of rounding to the nearest value. Cutting off the
            // fraction could miss by almost 1 and would fail.
            ASSERT_LE(std::fabs(out[i] - scaled), 0.5f) << "sample " << i << " float " << floats[i];
        }
    }
    // The fixture must really reach full scale, or the clamping went untested.
    EXPECT_GT(clippedHigh, 0);
    EXPECT_GT(clippedLow, 0);
}

TEST(OggDecodingTest, TrueOnlyWhenTheWholeFrameCountDecodes)
{
    const std::string ogg = encodeOgg(sineFrames(10000, 44100, {440.0}, 0.5), 1, 44100);

    std::vector<int16_t> part(6000);
    EXPECT_TRUE(decodeOggToShort(bytesOf(ogg), sizeOf(ogg), 6000, 1, part.data()));

    // Asking for more than the stream holds: the stream is decoded, the rest stays 0.
    std::vector<int16_t> more(12000, 55);
    // The stream holds 10000 frames, so the last 2000 of the 12000 must have been overwritten with
    // 0; untouched they would still read 55.
    EXPECT_FALSE(decodeOggToShort(bytesOf(ogg), sizeOf(ogg), 12000, 1, more.data()));
    EXPECT_EQ(std::vector<int16_t>(more.begin(), more.begin() + 6000), part);
    EXPECT_EQ(std::vector<int16_t>(more.begin() + 10000, more.end()), std::vector<int16_t>(2000, 0));
}

TEST(OggDecodingTest, BrokenDataFailsWithTheDecoderMessage)
{
    const std::string junk(4000, 'x');
    std::vector<int16_t> out(100, 7);
    CapturedLog log;
    EXPECT_FALSE(decodeOggToShort(bytesOf(junk), sizeOf(junk), 100, 1, out.data()));
    EXPECT_EQ(log.errors, "Ogg Vorbis decoder failed to initialize (is the ogg data broken?)");
    // The buffer is cleared even though decoding never began, so a caller that plays it anyway
    // gets silence.
    EXPECT_EQ(out, std::vector<int16_t>(100, 0));
}
