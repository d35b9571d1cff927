/*
 * Drives a static sound player through whole playbacks of Ogg and PCM sounds and compares each
 * delivered sample with a separately computed reference. The helpers build settings that own their
 * sample data, and the player is handed a pointer to them before it is read block by block. Reads
 * return the number of samples written, and the tests follow that count together with the
 * position. The two formats differ at the end: an Ogg sound starts over on the next read, while a
 * PCM sound keeps returning 0 until it is rewound.
 */
#include "synthesis/StaticSoundPlayer.h"

#include "audio/OggVorbisDecoder.h"
#include "synthesis/StaticSoundRuntimeSettings.h"

#include "support/CapturedLog.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace
{
// Copies the encoded bytes into the settings. numSamples is passed separately from the data, so a
// test can claim a length that the stream does not have, including 0.
StaticSoundRuntimeSettings oggSound(const std::string& ogg, uint32_t numSamples, float gain = 1.0f)
{
    StaticSoundRuntimeSettings sound;
    sound.name = "sounds/start.ogg";
    sound.format = 1;
    sound.bytes = static_cast<uint32_t>(ogg.size());
    sound.oggData.reset(new uint8_t[ogg.size()]);
    std::memcpy(sound.oggData.get(), ogg.data(), ogg.size());
    sound.numSamples = numSamples;
    sound.gain = gain;
    return sound;
}

// Here bytes and numSamples both follow from the vector, so they agree unless a test overwrites
// one of them afterwards.
StaticSoundRuntimeSettings pcmSound(const std::vector<int16_t>& samples, float gain = 1.0f)
{
    StaticSoundRuntimeSettings sound;
    sound.name = "sounds/stop.wav";
    sound.format = 0;
    sound.bytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    sound.pcmData.reset(new int16_t[samples.size()]);
    std::copy(samples.begin(), samples.end(), sound.pcmData.get());
    sound.numSamples = static_cast<uint32_t>(samples.size());
    sound.gain = gain;
    return sound;
}

std::string sineOgg(uint32_t frames)
{
    return encodeOgg(sineFrames(frames, 44100, {440.0}, 0.5), 1, 44100);
}

// The whole stream as a fresh decoder delivers it.
std::vector<float> decodeAll(const std::string& ogg)
{
    // Reading through the decoder directly gives samples without the player's gain, block limit or
    // rewinding. The loop ends at the first read that returns 0.
    OggVorbisDecoder decoder;
    EXPECT_TRUE(decoder.open(reinterpret_cast<const uint8_t*>(ogg.data()), static_cast<uint32_t>(ogg.size())));
    std::vector<float> all;
    float block[512];
    while (uint32_t got = decoder.readInterleaved(block, 1, 512))
        all.insert(all.end(), block, block + got);
    return all;
}

bool allZero(const float* samples, size_t count)
{
    return std::all_of(samples, samples + count, [](float v) { return v == 0.0f; });
}
}

TEST(StaticSoundPlayerTest, RefusesAMissingSoundAndBrokenOggData)
{
    StaticSoundPlayer player;
    {
        CapturedLog log;
        EXPECT_FALSE(player.setSound(nullptr));
        EXPECT_EQ("No static sound settings.\n", log.errors);
    }

    // A valid sound goes in first, so that the null pointer seen after the broken one proves the
    // old sound was dropped and not merely never set.
    const StaticSoundRuntimeSettings good = pcmSound({1, 2, 3});
    ASSERT_TRUE(player.setSound(&good));
    const StaticSoundRuntimeSettings broken = oggSound(std::string(300, 'x'), 1000);
    {
        CapturedLog log;
        EXPECT_FALSE(player.setSound(&broken));
        EXPECT_EQ("Ogg Vorbis decoder failed to initialize (is the ogg data broken?) 'sounds/start.ogg'\n", log.errors);
    }
    EXPECT_EQ(nullptr, player.getSound()) << "a refused sound also drops the previous one";

    // Without a sound: silence of the requested length, and the position stays.
    std::vector<float> out(16, 7.0f);
    // Having no sound is not an end of playback: the full 16 samples are reported and written as
    // zeros, whereas a finished sound reports fewer.
    EXPECT_EQ(16u, player.read(16, out.data()));
    EXPECT_TRUE(allZero(out.data(), out.size()));
    EXPECT_EQ(0u, player.getPosition());

    // An Ogg sound without samples is never opened, so its data is not judged.
    const StaticSoundRuntimeSettings empty = oggSound(std::string(300, 'x'), 0);
    CapturedLog log;
    EXPECT_TRUE(player.setSound(&empty));
    EXPECT_EQ("", log.errors);
}

TEST(StaticSoundPlayerTest, OggReadInBlocksEndsShortAndRewinds)
{
    const std::string ogg = sineOgg(1000);
    const std::vector<float> reference = decodeAll(ogg);
    ASSERT_EQ(1000u, reference.size());
    // A gain of 0.5 only lowers the float exponent, so the products can be compared for exact
    // equality.
    const StaticSoundRuntimeSettings sound = oggSound(ogg, 1000, 0.5f);
    StaticSoundPlayer player;
    ASSERT_TRUE(player.setSound(&sound));

    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass == 0 ? "first pass" : "after the decoder rewound itself");
        std::vector<float> out(1024, 7.0f);
        // The request for 1024 crosses the end at 1000. The player returns the short count instead
        // of filling the remaining 24 from the start, and the second pass then begins at sample 0
        // again.
        ASSERT_EQ(1000u, player.read(1024, out.data()));
        for (size_t i = 0; i < 1000; ++i)
            ASSERT_EQ(reference[i] * 0.5f, out[i]) << "sample " << i;
        EXPECT_EQ(7.0f, out[1000]) << "nothing written past the delivered samples";
    }
    EXPECT_EQ(2000u, player.getPosition()) << "the position counts on past the end";

    // rewind moves to sample 0 mid-stream too.
    std::vector<float> out(300);
    // Both passes ended the stream, so this read covers samples 0 to 299 and leaves the decoder in
    // the middle. Without a working rewind the next ten samples would come from 300 onwards.
    ASSERT_EQ(300u, player.read(300, out.data()));
    player.rewind();
    EXPECT_EQ(0u, player.getPosition());
    ASSERT_EQ(10u, player.read(10, out.data()));
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(reference[i] * 0.5f, out[i]);
}

TEST(StaticSoundPlayerTest, OggReadsAtMost4096SamplesPerCall)
{
    const std::string ogg = sineOgg(10000);
    const StaticSoundRuntimeSettings sound = oggSound(ogg, 10000);
    StaticSoundPlayer player;
    ASSERT_TRUE(player.setSound(&sound));
    std::vector<float> out(5000);
    // A request for nothing returns 0 and must not count as reaching the end or use up samples;
    // the block counts below still add up to 10000.
    EXPECT_EQ(0u, player.decode(0, out.data()));
    EXPECT_EQ(4096u, player.read(5000, out.data()));
    EXPECT_EQ(4096u, player.read(5000, out.data()));
    // Two full blocks take 8192 samples, which leaves 10000 - 8192 = 1808 for this call.
    EXPECT_EQ(1808u, player.read(5000, out.data()));
    EXPECT_EQ(4096u, player.read(5000, out.data())) << "rewound at the end";
}

TEST(StaticSoundPlayerTest, OggStreamWithoutAudioDeliversNothingOnEveryPass)
{
    size_t headerBytes = 0;
    const std::string ogg = encodeOgg(sineFrames(2000, 44100, {440.0}, 0.5), 1, 44100, &headerBytes);
    // Cutting at headerBytes leaves a stream that opens but holds no audio, although the settings
    // still claim 2000 samples. A read that kept rewinding until it got samples would never return
    // here.
    const StaticSoundRuntimeSettings sound = oggSound(ogg.substr(0, headerBytes), 2000);
    StaticSoundPlayer player;
    ASSERT_TRUE(player.setSound(&sound)) << "the headers open a decoder";
    std::vector<float> out(1024);
    for (int pass = 0; pass < 3; ++pass)
        EXPECT_EQ(0u, player.read(1024, out.data())) << "pass " << pass;
    player.rewind();
    EXPECT_EQ(0u, player.read(1024, out.data()));
}

TEST(StaticSoundPlayerTest, StopClosesTheDecoderAndStartReopensIt)
{
    const std::string ogg = sineOgg(1000);
    const std::vector<float> reference = decodeAll(ogg);
    const StaticSoundRuntimeSettings sound = oggSound(ogg, 1000);
    StaticSoundPlayer player;
    ASSERT_TRUE(player.setSound(&sound));
    std::vector<float> out(100);
    ASSERT_EQ(100u, player.read(100, out.data()));

    // Stopping keeps the sound set but gives up the decoder, and with it the place in the stream.
    player.stop();
    EXPECT_EQ(0u, player.read(100, out.data())) << "no decoder, no samples";
    player.start();
    ASSERT_EQ(100u, player.read(100, out.data()));
    for (size_t i = 0; i < 100; ++i)
        EXPECT_EQ(reference[i], out[i]) << "a reopened decoder starts at sample 0";
    // The decoder is already open and stands at sample 100, so a second start must not reopen it;
    // otherwise the next block would repeat samples 0 to 99.
    player.start();
    ASSERT_EQ(100u, player.read(100, out.data()));
    EXPECT_EQ(reference[100], out[0]) << "start keeps an open decoder where it is";
}

TEST(StaticSoundPlayerTest, PcmIsScaledByTheGainAndEndsAtNumSamples)
{
    // The list holds both int16 extremes, and its length of 10 is no multiple of the block size 4.
    const std::vector<int16_t> samples = {1000, -2000, 32767, -32768, 5, 6, 7, 8, 9, 10};
    const StaticSoundRuntimeSettings sound = pcmSound(samples, 0.25f);
    StaticSoundPlayer player;
    ASSERT_TRUE(player.setSound(&sound));

    std::vector<float> all;
    // Ten samples in blocks of four give 4, 4 and 2. The two zeros show that a finished PCM sound
    // stays finished instead of starting over.
    const uint32_t expectedCounts[] = {4, 4, 2, 0, 0};
    for (uint32_t expected : expectedCounts)
    {
        float out[4];
        ASSERT_EQ(expected, player.read(4, out));
        all.insert(all.end(), out, out + expected);
    }
    ASSERT_EQ(samples.size(), all.size());
    // Both factors are powers of two, so no rounding occurs: 1000 becomes 1000 / 131072 =
    // 0.00762939453125 exactly.
    for (size_t i = 0; i < samples.size(); ++i)
        EXPECT_EQ(samples[i] * (1.0f / 32768.0f) * 0.25f, all[i]) << "sample " << i;
    EXPECT_EQ(10u, player.getPosition());

    player.rewind();
    float out[4];
    EXPECT_EQ(4u, player.read(4, out));
    EXPECT_EQ(1000 * (1.0f / 32768.0f) * 0.25f, out[0]);

    // A buffer holding fewer samples than numSamples claims plays only what it holds.
    StaticSoundRuntimeSettings shortBuffer = pcmSound(samples);
    // Only numSamples is raised; bytes stays at 20, which is 10 samples and the bound that has to
    // win.
    shortBuffer.numSamples = 1000;
    ASSERT_TRUE(player.setSound(&shortBuffer));
    std::vector<float> big(1024);
    EXPECT_EQ(10u, player.read(1024, big.data()));
    EXPECT_EQ(0u, player.read(1024, big.data()));
}

TEST(StaticSoundPlayerTest, SilenceStandsInForTheSoundWithoutGain)
{
    // An infinite gain would turn any zero it touched into NaN.
    const float infinite = std::numeric_limits<float>::infinity();
    // Both sounds have no samples, which makes the silence length decide how long they play.
    const StaticSoundRuntimeSettings pcm = pcmSound({}, infinite);
    const StaticSoundRuntimeSettings ogg = oggSound(sineOgg(1000), 0, infinite);
    for (const StaticSoundRuntimeSettings* sound : {&pcm, &ogg})
    {
        SCOPED_TRACE(sound->name);
        StaticSoundPlayer player;
        ASSERT_TRUE(player.setSound(sound));
        // The 100 silent samples are delivered as 64 and then 36, and the position counts them
        // like real samples.
        player.setSilenceLength(100);
        std::vector<float> out(64, 7.0f);
        EXPECT_EQ(64u, player.read(64, out.data()));
        EXPECT_TRUE(allZero(out.data(), 64));
        std::fill(out.begin(), out.end(), 7.0f);
        EXPECT_EQ(36u, player.read(64, out.data()));
        EXPECT_TRUE(allZero(out.data(), 36));
        EXPECT_EQ(7.0f, out[36]);
        EXPECT_EQ(0u, player.read(64, out.data())) << "the silence is over";
        EXPECT_EQ(100u, player.getPosition());
        // The silence length survives a rewind, so a full block is available again.
        player.rewind();
        EXPECT_EQ(64u, player.read(64, out.data()));
    }
}

TEST(StaticSoundPlayerTest, ShorteningTheSilenceWhilePlayingDoesNotWrap)
{
    // The three PCM samples are far fewer than the silence, so the silence length sets the end
    // while it is on.
    const StaticSoundRuntimeSettings sound = pcmSound({100, 200, 300});
    StaticSoundPlayer player;
    ASSERT_TRUE(player.setSound(&sound));
    player.setSilenceLength(100);
    std::vector<float> out(1024, 7.0f);
    ASSERT_EQ(80u, player.read(80, out.data()));

    // The position of 80 is now beyond the new end. In unsigned arithmetic 50 - 80 would give
    // 4294967266 remaining samples, so the player has to treat this as nothing left.
    player.setSilenceLength(50);
    EXPECT_EQ(0u, player.read(1024, out.data()));
    EXPECT_EQ(80u, player.getPosition());
    EXPECT_EQ(7.0f, out[80]);

    // Silence switched off past the end of the PCM sound: nothing left either.
    player.setSilenceLength(0);
    // The end is now the sound's own 3 samples, and 3 - 80 would wrap in the same way.
    EXPECT_EQ(0u, player.read(1024, out.data()));
    EXPECT_EQ(80u, player.getPosition());
}
