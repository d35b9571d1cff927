/*
 * Covers a plain settings record that owns its sound data: its defaults, its copying and the text
 * it prints. Two fixtures supply one Ogg and one PCM sound, each filling only the buffer of its
 * own format, so the tests can tell whether the right buffer is duplicated and the other one stays
 * empty.
 */
#include "synthesis/StaticSoundRuntimeSettings.h"

#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// The scalar fields differ from the defaults, so a copy that forgets one of them fails the
// comparison.
StaticSoundRuntimeSettings oggSound()
{
    StaticSoundRuntimeSettings sound;
    sound.name = "sounds/start.ogg";
    sound.format = 1;
    sound.bytes = 5;
    sound.numSamples = 44100;
    sound.oggData.reset(new uint8_t[5]{'O', 'g', 'g', 'S', 0});
    sound.gain = 0.5f;
    sound.fadeMs = 250;
    sound.rpm = 900;
    sound.useEqualPowerFade = true;
    return sound;
}

// Three samples of two bytes each give the 6 bytes. The remaining fields keep their defaults.
StaticSoundRuntimeSettings pcmSound()
{
    StaticSoundRuntimeSettings sound;
    sound.name = "sounds/stop.wav";
    sound.format = 0;
    sound.bytes = 6;
    sound.numSamples = 3;
    sound.pcmData.reset(new int16_t[3]{100, -200, 300});
    return sound;
}

// Compares everything except the two buffers, whose addresses and contents the caller checks
// itself because equal pointers would be an error.
void expectSameValues(const StaticSoundRuntimeSettings& copy, const StaticSoundRuntimeSettings& original)
{
    EXPECT_EQ(copy.name, original.name);
    EXPECT_EQ(copy.format, original.format);
    EXPECT_EQ(copy.bytes, original.bytes);
    EXPECT_EQ(copy.numSamples, original.numSamples);
    EXPECT_EQ(copy.gain, original.gain);
    EXPECT_EQ(copy.fadeMs, original.fadeMs);
    EXPECT_EQ(copy.rpm, original.rpm);
    EXPECT_EQ(copy.useEqualPowerFade, original.useEqualPowerFade);
}
}

TEST(StaticSoundRuntimeSettingsTest, DefaultsHaveNoSound)
{
    StaticSoundRuntimeSettings sound;
    EXPECT_TRUE(sound.name.empty());
    EXPECT_EQ(sound.oggData, nullptr);
    EXPECT_EQ(sound.pcmData, nullptr);
    EXPECT_EQ(sound.bytes, 0u);
    EXPECT_EQ(sound.numSamples, 0u);
    EXPECT_EQ(sound.gain, 1.0f);
    EXPECT_EQ(sound.fadeMs, 0);
    EXPECT_EQ(sound.rpm, 0);
    EXPECT_FALSE(sound.useEqualPowerFade);
}

TEST(StaticSoundRuntimeSettingsTest, CopiesOwnTheirBuffers)
{
    const StaticSoundRuntimeSettings ogg = oggSound();
    StaticSoundRuntimeSettings constructed(ogg);
    expectSameValues(constructed, ogg);
    ASSERT_NE(constructed.oggData, nullptr);
    EXPECT_NE(constructed.oggData.get(), ogg.oggData.get());
    EXPECT_EQ(std::memcmp(constructed.oggData.get(), ogg.oggData.get(), 5), 0);
    EXPECT_EQ(constructed.pcmData, nullptr);
    // Writing through the copy and then reading the original proves the buffers are separate,
    // beyond their addresses being different.
    constructed.oggData[0] = 'X';
    constructed.name = "changed";
    EXPECT_EQ(ogg.oggData[0], 'O');
    EXPECT_EQ(ogg.name, "sounds/start.ogg");

    const StaticSoundRuntimeSettings pcm = pcmSound();
    // The target starts as an Ogg sound, so assigning a PCM one must also clear the buffer the
    // source does not have.
    StaticSoundRuntimeSettings assigned = oggSound();
    assigned = pcm;
    expectSameValues(assigned, pcm);
    EXPECT_EQ(assigned.oggData, nullptr) << "the previous sound is released";
    ASSERT_NE(assigned.pcmData, nullptr);
    EXPECT_NE(assigned.pcmData.get(), pcm.pcmData.get());
    EXPECT_EQ(assigned.pcmData[2], 300);
    assigned.pcmData[2] = 1;
    EXPECT_EQ(pcm.pcmData[2], 300);

    StaticSoundRuntimeSettings& self = assigned;
    // An assignment that released its own buffer before copying would destroy its source here.
    assigned = self;
    EXPECT_EQ(assigned.pcmData[1], -200) << "self-assignment keeps the sound";

    // Only the new object is examined afterwards; the test makes no demand on what the moved-from
    // one contains.
    StaticSoundRuntimeSettings moved(std::move(assigned));
    EXPECT_EQ(moved.pcmData[0], 100);
}

TEST(StaticSoundRuntimeSettingsTest, PrintShowsTheSound)
{
    CapturedLog log;
    oggSound().print();
    // The linear gain is printed in decibels: 20 * log10(0.5) is -6.0206, shown as -6.02.
    EXPECT_EQ(log.logged, "==== StaticSoundRuntimeSettings ====\n"
                          "filename=sounds/start.ogg format=ogg numSamples=44100 bytes=5\n"
                          "gain dB=-6.02\n"
                          "fade time (ms): 250\n"
                          "rpm fade: 900\n"
                          "equal power fade: true\n");

    // Clearing the text lets the next comparison see the second print alone.
    log.logged.clear();
    StaticSoundRuntimeSettings().print();
    // The empty name prints as NONE, and the default gain of 1 is 0 dB.
    EXPECT_EQ(log.logged, "==== StaticSoundRuntimeSettings ====\n"
                          "filename=NONE format=16bit pcm numSamples=0 bytes=0\n"
                          "gain dB=0.00\n"
                          "fade time (ms): 0\n"
                          "rpm fade: 0\n"
                          "equal power fade: false\n");
    EXPECT_EQ(log.errors, "");
}
