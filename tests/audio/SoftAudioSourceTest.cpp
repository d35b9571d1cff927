// Sources, voices and readers on a software device whose core the test mixes block by
// block, as the output thread would.

#include "DeviceFixtures.h"

#include "audio/OggVorbisDecoder.h"
#include "audio/SoftAudioBuffer.h"
#include "audio/SoftAudioSource.h"

#include "support/CapturedLog.h"
#include "AudioFixtures.h"
#include "support/SoundFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
// Plays generated sounds on a mixed device and checks the rendered left channel sample by sample,
// next to what the source and the device report about their state. No output thread runs here:
// time passes only when a test calls mixLeft, so delays, fades and ends of voices fall on known
// frames. Resampling puts source sample k - 1 at output frame k when the pitch is 1, which is why
// most ranges start at 1 and a sound of n frames ends with frame n. Constant sounds make gaps,
// overlaps and wrong gains visible, while ramps show which source frame is heard. Expected values
// carry kCentrePan, the gain of one output channel.
std::vector<float> constant(float value, size_t frames)
{
    return std::vector<float>(frames, value);
}

// A sound and one source over it on a mixed device.
struct Sound
{
    // The initialisers run in the order the members are declared, so the buffer exists by the time
    // its pointer is handed to the source.
    Sound(MixedDevice& device, const AudioFileInfo& info, bool positional = false)
        : buffer(device.buffer(info)), source(device.source(buffer.get(), positional))
    {
    }

    // The cast is unchecked and holds because the software device creates the source. It gives the
    // tests the calls that IAudioSource lacks, such as getVoiceHandle and getEffectSlot.
    SoftAudioSource& soft() { return static_cast<SoftAudioSource&>(*source); }

    // Declared before the source so that it is destroyed after it: the source goes first and still
    // has its buffer while it stops its voice. A stream or device used by a Sound has to be
    // declared before the Sound for the same reason.
    std::unique_ptr<IAudioBuffer> buffer;
    std::unique_ptr<IAudioSource> source;
};

// Counts the occupied voice slots of the core, so a voice that is still fading counts although its
// source no longer reports that it is playing. The slots are read without a lock, which works
// because the test's own thread does the mixing.
int liveVoices(SoLoud::Core& core)
{
    int count = 0;
    for (SoLoud::AudioSourceInstance* voice : core.mVoice)
        count += voice != nullptr;
    return count;
}

// Frames [from, to) all hold `value` (within a float rounding).
::testing::AssertionResult holds(const std::vector<float>& samples, size_t from, size_t to, float value)
{
    // The range is half open and is also cut at the end of the samples. Frames beyond them are not
    // compared, so a caller has to mix at least `to` frames for the whole range to count.
    for (size_t i = from; i < to && i < samples.size(); ++i)
    {
        // The first frame that differs ends the check and is named in the message, which shows
        // where a sound started, stopped or changed level.
        if (std::fabs(samples[i] - value) > 1e-6f)
            return ::testing::AssertionFailure() << "frame " << i << " is " << samples[i] << ", not " << value;
    }
    return ::testing::AssertionSuccess();
}
}

TEST(SoftAudioSourceTest, AHeldSoundReachesTheMixCentredAfterOneFrame)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 44100)));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    EXPECT_TRUE(sound.source->isPlaying());
    std::vector<float> left = mixed.mixLeft(882);
    EXPECT_EQ(left[0], 0.0f) << "resampling starts from the silence before the sound";
    EXPECT_TRUE(holds(left, 1, 882, 0.5f * kCentrePan));
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 1u);
    std::vector<IAudioSource*> playing;
    mixed.device.getPlayingSources(playing);
    EXPECT_EQ(playing, std::vector<IAudioSource*>{sound.source.get()});
}

TEST(SoftAudioSourceTest, PlayCountsEndTheVoice)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 1000)));
    sound.source->play(1.0f, 1.0f, 2, 0.0f, 0.0f, nullptr);
    std::vector<float> left;
    uint64_t highest = 0;
    // The position is read after each 100-frame block because it falls back to 0 once the voice
    // has ended. Only the highest value seen on the way can show that both plays were counted, 2 x
    // 1000 = 2000.
    while (left.size() < 4000)
    {
        std::vector<float> block = mixed.mixLeft(100, 100);
        left.insert(left.end(), block.begin(), block.end());
        highest = std::max(highest, sound.source->getPosition());
    }
    EXPECT_EQ(highest, 2000u) << "two plays of 1000 frames";
    // The second play follows the first without a gap: the 2000 source frames land on output
    // frames 1 to 2000, and frame 2001 is the first silent one.
    EXPECT_TRUE(holds(left, 1, 2001, 0.5f * kCentrePan));
    EXPECT_TRUE(holds(left, 2001, 4000, 0.0f));
    EXPECT_FALSE(sound.source->isPlaying());
    EXPECT_EQ(sound.source->getPosition(), 0u) << "no voice any more";
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 0u);
    EXPECT_EQ(mixed.device.getMaxPlayingSourceCount(), 1u);
    EXPECT_EQ(liveVoices(mixed.core()), 0);
}

TEST(SoftAudioSourceTest, PositionRemainingAndDelayInFrames)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 1000)));
    // A delay of 10 ms is 441 frames at 44100 Hz. The time remaining includes it, so three plays
    // of 1000 frames give 441 + 3000 before anything is mixed.
    sound.source->play(1.0f, 1.0f, 3, 0.0f, 10.0f, nullptr);
    EXPECT_EQ(sound.source->getPendingDelay(), 441u);
    EXPECT_EQ(sound.source->getRemaining(), 441u + 3000u);
    // One block of 541 frames uses up the delay and then needs 100 frames of sound. The position
    // still moves by a whole 512-frame read, since it counts what the voice has taken from the
    // sound and not what has been heard.
    mixed.mixLeft(441 + 100, 541);
    EXPECT_EQ(sound.source->getPendingDelay(), 0u);
    EXPECT_EQ(sound.source->getPosition(), 512u) << "the core reads its blocks ahead";
    EXPECT_EQ(sound.source->getRemaining(), 3000u - 512u);

    // A play count of 0 loops without end. The position keeps growing over the loops instead of
    // wrapping at the 1000 frames of the sound, so it passes 2000 here.
    sound.source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(2000);
    EXPECT_GT(sound.source->getPosition(), 2000u);
    EXPECT_EQ(sound.source->getRemaining(), 0u) << "endless play has nothing remaining";
}

TEST(SoftAudioSourceTest, PitchChangesTheSpeedOfTheVoice)
{
    MixedDevice mixed;
    std::vector<float> ramp(4000);
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i) / 4000.0f;
    Sound sound(mixed, floatInfo(ramp));
    sound.source->play(1.0f, 2.0f, 1, 0.0f, 0.0f, nullptr);
    std::vector<float> left = mixed.mixLeft(441);
    // At pitch p output frame k holds source position k * p - 1. For k = 101 and p = 2 that is
    // 201.
    EXPECT_NEAR(left[101], ramp[201] * kCentrePan, 1e-6f) << "two source frames per output frame";
    sound.source->setPitch(0.5f);
    left = mixed.mixLeft(882);
    // The slope is compared instead of single samples, so the test need not know at which source
    // frame the new pitch took hold. Two output frames at pitch 0.5 are one source frame apart, a
    // step of 1/4000 before the pan gain.
    EXPECT_NEAR(left[881] - left[879], (ramp[2] - ramp[1]) * kCentrePan, 1e-6f) << "half a source frame per frame";
}

TEST(SoftAudioSourceTest, StopAtOnceEndsTheVoice)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 44100)));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(441);
    // With neither delay nor fade the voice ends inside the call. Nothing becomes pending, and no
    // mix or device update is needed before the counts are right.
    sound.source->stop(0.0f, 0.0f);
    EXPECT_FALSE(sound.source->isPlaying());
    EXPECT_EQ(liveVoices(mixed.core()), 0);
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 0u);
    EXPECT_EQ(mixed.device.getPendingStopCount(), 0u);
    EXPECT_TRUE(holds(mixed.mixLeft(441), 0, 441, 0.0f));
}

TEST(SoftAudioSourceTest, StopWithDelayAndFadeHoldsThenFadesWhileNoLongerPlaying)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 441000)));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(4410);
    // From here the source and its voice disagree on purpose: the source counts as stopped, while
    // the voice stays in the core for 100 ms at full level and 500 ms of fade. The pending stop is
    // what keeps track of it.
    sound.source->stop(100.0f, 500.0f);
    EXPECT_FALSE(sound.source->isPlaying()) << "not playing from the moment of the stop";
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 0u);
    EXPECT_EQ(mixed.device.getPendingStopCount(), 1u);

    // Seven times 4410 frames are 700 ms, which covers the 600 ms of delay and fade and leaves a
    // silent tail to check.
    std::vector<float> left = mixed.mixLeft(4410 * 7);
    const float full = 0.5f * kCentrePan;
    EXPECT_TRUE(holds(left, 0, 4410, full)) << "the volume holds for 100 ms";
    // Then it falls linearly to 0 over 500 ms (ramped block by block).
    for (int ms : {150, 250, 350, 450, 550})
        EXPECT_NEAR(left[ms * 441 / 10], full * (600 - ms) / 500.0f, 0.01f) << ms << " ms";
    // The check starts at frame 26460 + 441, 10 ms after the nominal end, because the volume moves
    // in block steps and may reach 0 slightly late.
    EXPECT_TRUE(holds(left, 600 * 441 / 10 + 441, left.size(), 0.0f)) << "silent from 600 ms";
    EXPECT_EQ(liveVoices(mixed.core()), 0);

    // Mixing ends the voice, but the entry in the device's list is dropped only by update(). Code
    // that waits for pending stops to clear therefore has to keep calling update().
    EXPECT_EQ(mixed.device.getPendingStopCount(), 1u) << "pending until the next update";
    mixed.device.update();
    EXPECT_EQ(mixed.device.getPendingStopCount(), 0u);
}

TEST(SoftAudioSourceTest, TheFadingSourceStaysPendingUntilItsFadeHasEnded)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 441000)));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    sound.source->stop(0.0f, 100.0f);
    // The fade lasts 100 ms, or 4410 frames. After 2205 frames it is half done and update() must
    // keep the entry; the next 2646 bring the total to 4851, past the end, and update() may drop
    // it.
    mixed.mixLeft(2205);
    mixed.device.update();
    EXPECT_EQ(mixed.device.getPendingStopCount(), 1u);
    mixed.mixLeft(2646);
    mixed.device.update();
    EXPECT_EQ(mixed.device.getPendingStopCount(), 0u);
}

TEST(SoftAudioSourceTest, PlayDuringAFadeCutsIt)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 441000)));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(441);
    sound.source->stop(0.0f, 500.0f);
    mixed.mixLeft(4410);
    // A source has one voice of its own at a time, so a new play removes the fading one without
    // waiting for the remaining 400 ms. The level of 0.25 is the sample 0.5 times the new volume
    // 0.5; any rest of the old voice would add to it.
    sound.source->play(0.5f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    EXPECT_EQ(liveVoices(mixed.core()), 1) << "the fading voice is gone at once";
    EXPECT_TRUE(sound.source->isPlaying());
    std::vector<float> left = mixed.mixLeft(882);
    EXPECT_TRUE(holds(left, 1, 882, 0.25f * kCentrePan)) << "only the new voice sounds";
    mixed.device.update();
    EXPECT_EQ(mixed.device.getPendingStopCount(), 0u);
}

TEST(SoftAudioSourceTest, StartAfterFollowsTheLastFrameOfTheOtherSound)
{
    struct Case
    {
        const char* what;
        uint32_t mixedBefore;  // output frames of the first sound before the second is played
        float pitch;           // of the first sound
    };
    // The second sound is requested at different points of the first: before any mixing, inside a
    // block, on the 512-frame block boundary and after a pitch has changed how many output frames
    // the first one lasts.
    for (const Case& c : {Case{"both at once", 0, 1.0f}, Case{"the second during the first", 300, 1.0f},
                          Case{"after a whole block", 512, 1.0f}, Case{"the first at double speed", 700, 2.0f}})
    {
        SCOPED_TRACE(c.what);
        MixedDevice mixed;
        Sound first(mixed, floatInfo(constant(0.5f, 4000)));
        Sound second(mixed, floatInfo(constant(0.25f, 1000)));
        first.source->play(1.0f, c.pitch, 1, 0.0f, 0.0f, nullptr);
        // With no frames to mix beforehand the block size is passed as 1 instead of 0.
        std::vector<float> left = mixed.mixLeft(c.mixedBefore, c.mixedBefore > 0 ? c.mixedBefore : 1);
        second.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, first.source.get());
        std::vector<float> rest = mixed.mixLeft(6000);
        left.insert(left.end(), rest.begin(), rest.end());
        // At pitch 1 the first sound ends on output frame 4000, at pitch 2 on frame 2000. The
        // second must begin on the very next frame: an overlap would read 0.75 before the pan
        // gain, and a gap would read 0.
        const size_t firstEnd = static_cast<size_t>(4000 / c.pitch);  // output frame of the first's last frame
        EXPECT_NEAR(left[firstEnd], 0.5f * kCentrePan, 1e-6f);
        EXPECT_TRUE(holds(left, firstEnd + 1, firstEnd + 1001, 0.25f * kCentrePan));
        EXPECT_TRUE(holds(left, firstEnd + 1001, left.size(), 0.0f));
    }
}

TEST(SoftAudioSourceTest, StartOffsetSkipsIntoTheSoundAndNeverPastItsEnd)
{
    MixedDevice mixed;
    std::vector<float> ramp(4000);
    // The ramp begins at 1/4000 and not at 0, so even its first sample can be told from silence.
    for (size_t i = 0; i < ramp.size(); ++i)
        ramp[i] = static_cast<float>(i + 1) / 4000.0f;
    Sound sound(mixed, floatInfo(ramp));
    sound.source->play(1.0f, 1.0f, 1, 62.5f, 0.0f, nullptr);
    std::vector<float> left = mixed.mixLeft(1300);
    // 62.5 ms x 44.1 frames per ms is 2756.25, and the fraction is dropped. That leaves 4000 -
    // 2756 = 1244 frames, the last of them at output frame 1244.
    EXPECT_NEAR(left[1], ramp[2756] * kCentrePan, 1e-6f) << "62.5 ms in: frame 2756.25";
    EXPECT_NEAR(left[1244], ramp[3999] * kCentrePan, 1e-6f);
    EXPECT_TRUE(holds(left, 1245, 1300, 0.0f)) << "1244 frames were left";

    // The first offset is exactly the length of the sound, about 90.7 ms, and the second lies far
    // beyond it. Both must give silence and a source that has stopped, with no read outside the
    // samples.
    for (float offsetMs : {4000.0f * 1000 / 44100, 500.0f})
    {
        SCOPED_TRACE(offsetMs);
        sound.source->play(1.0f, 1.0f, 1, offsetMs, 0.0f, nullptr);
        EXPECT_TRUE(holds(mixed.mixLeft(882), 0, 882, 0.0f)) << "nothing beyond the sound's samples";
        EXPECT_FALSE(sound.source->isPlaying());
    }
}

TEST(SoftAudioSourceTest, PauseHoldsTheVoiceAndResumeGoesOn)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 44100)));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(441);
    sound.source->pause();
    EXPECT_FALSE(sound.source->isPlaying());
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 0u);
    // The position is kept to show that the paused voice still exists and takes nothing from the
    // sound while the mix runs on. A stopped voice would report 0 instead.
    const uint64_t position = sound.source->getPosition();
    EXPECT_TRUE(holds(mixed.mixLeft(882), 0, 882, 0.0f));
    EXPECT_EQ(sound.source->getPosition(), position);
    // A volume set during the pause has to reach the held voice, so after resume() the level is
    // 0.5 x 0.5 = 0.25.
    sound.source->setVolume(0.5f);
    sound.source->resume();
    EXPECT_TRUE(sound.source->isPlaying());
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 1u);
    // A paused voice gives up its resampling blocks: it sounds again from its next block.
    std::vector<float> left = mixed.mixLeft(1323);
    EXPECT_TRUE(holds(left, 882, 1323, 0.25f * kCentrePan));
    EXPECT_GT(sound.source->getPosition(), position);
}

TEST(SoftAudioSourceTest, AVoiceThatEndsAtOnceLeavesTheSourceNotPlaying)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 5)));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    // The five frames are over long before the mix is. The source must notice by itself that its
    // voice has gone, without stop() or update(), and its handle then reads 0.
    mixed.mixLeft(2000);
    EXPECT_FALSE(sound.source->isPlaying());
    EXPECT_EQ(sound.soft().getVoiceHandle(), 0u);
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 0u);
}

TEST(SoftAudioSourceTest, GroupVolumeReachesPlayingAndFadingVoices)
{
    MixedDevice mixed;
    Sound playing(mixed, floatInfo(constant(0.5f, 441000)));
    Sound fading(mixed, floatInfo(constant(0.25f, 441000)));
    Sound other(mixed, floatInfo(constant(0.125f, 441000)));
    playing.source->setGroup(3);
    fading.source->setGroup(3);
    playing.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    fading.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    other.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(441);
    // The fading source holds a voice it no longer counts as playing, so a group change has to
    // look at pending stops as well as at playing sources. The third sound stays outside group 3
    // and must keep its level.
    fading.source->stop(1000.0f, 1000.0f);
    mixed.device.setGroupVolume(3, 0.5f);
    mixed.mixLeft(441);
    std::vector<float> left = mixed.mixLeft(441);
    // The fade of the stopped source starts again from the new level and lasts the
    // whole 2 s from now.
    const float fadingLevel = 0.5f * (1.0f - 0.02f / 2.0f);
    // The two mixes since the change are 882 frames, or 20 ms, which is 1% of the 2 s fade. The
    // sum before the pan gain is 0.25 + 0.25 x 0.495 + 0.125 = 0.49875.
    EXPECT_NEAR(left[440], (0.5f * 0.5f + 0.25f * fadingLevel + 0.125f) * kCentrePan, 1e-4f);

    CapturedLog log;
    mixed.device.setGroupVolume(200, 0.1f);
    EXPECT_EQ(log.warned, "SoftAudioDevice groupId must be less than 128.");
    left = mixed.mixLeft(441);
    // The refused group number must change no level. In 10 ms the fade alone falls by 0.5% of 0.25
    // x 0.5, about 0.0006 before the pan gain.
    EXPECT_NEAR(left[0] - left[440], 0.25f * 0.5f * (0.01f / 2.0f) * kCentrePan, 1e-4f)
        << "only the fade moves";
}

TEST(SoftAudioSourceTest, AGroupOutOfRangeWarnsAndPlaysAtFullVolume)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 44100)));
    CapturedLog log;
    sound.source->setGroup(130);
    sound.source->play(0.5f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    // The text is searched for and not compared whole, so the test does not depend on how often
    // the warning is given.
    EXPECT_NE(log.warned.find("SoftAudioDevice groupId must be less than 128."), std::string::npos);
    EXPECT_TRUE(holds(mixed.mixLeft(441), 1, 441, 0.25f * kCentrePan));
}

TEST(SoftAudioSourceTest, FilterLowPassesOnlyWithHighFrequencyGainBelowOne)
{
    MixedDevice mixed;
    const std::vector<float> tone = sineFrames(44100, 44100, {8000.0}, 0.5);
    Sound sound(mixed, floatInfo(tone));
    sound.source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    // Each call mixes 100 ms and leaves the first 10 ms out of the measurement, so the start of
    // the sound does not count. After a filter change the tests call it once and ignore the
    // result, which gives the filter time to settle.
    auto rms = [&]() {
        std::vector<float> left = mixed.mixLeft(4410);
        return rootMeanSquare(left.data() + 441, left.size() - 441, 1);
    };
    const double dry = rms();
    EXPECT_NEAR(dry, 0.5 / std::sqrt(2.0) * kCentrePan, 0.01);

    // The first two arguments are the gains for low and high frequencies, and together they choose
    // the kind of filter: only the second below 1 is a low-pass, only the first a high-pass, both
    // a band-pass, and neither means no filter. The 8000 Hz tone lies far above the 500 Hz cutoff.
    sound.source->setFilter(1.0f, 0.0f, -1.0f, 500.0f, -1.0f, 1.0f);
    rms();
    EXPECT_LT(rms(), dry * 0.05) << "fully wet, cut off at 500 Hz";

    CapturedLog log;
    sound.source->setFilter(0.5f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f);
    sound.source->setFilter(0.5f, 0.5f, -1.0f, -1.0f, -1.0f, -1.0f);
    EXPECT_EQ(log.warned, "SoftAudioSource: High Pass filter is currently not supported.\n"
                          "SoftAudioSource: Band Pass filter is currently not supported.\n");
    EXPECT_LT(rms(), dry * 0.05) << "an unsupported filter leaves the low-pass as it was";

    sound.source->setFilter(1.0f, 1.0f, -1.0f, -1.0f, -1.0f, -1.0f);
    EXPECT_NEAR(rms(), dry, 1e-4) << "a gain of 1 turns the filter off";

    // The group's values take part too, and reach the voice when the group changes.
    mixed.device.setGroupFilter(0, 1.0f, 0.0f, 0.0f, 500.0f, 0.0f, 1.0f);
    rms();
    EXPECT_LT(rms(), dry * 0.05);
}

TEST(SoftAudioSourceTest, OneEffectSlotStoredWhileNotPlaying)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 44100)));
    CapturedLog log;
    sound.source->addEffect(2);
    // The slot is already taken by effect 2, so effect 5 is refused with an error and the first
    // one stays.
    sound.source->addEffect(5);
    EXPECT_EQ(log.errors, "SoftAudioSource: Attempted to add more than one effect to audio source.\n");
    EXPECT_EQ(sound.soft().getEffectSlot(), 2);
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    log.errors.clear();
    sound.source->addEffect(3);
    sound.source->removeEffect(2);
    EXPECT_EQ(log.errors, "SoftAudioSource: Attempted to add effect while audio source is playing.\n"
                          "SoftAudioSource: Attempted to remove effect while audio source is playing.\n");
    sound.source->stop(0.0f, 0.0f);
    // Removing an effect that is not the stored one changes nothing. Only the matching number
    // empties the slot, which then reads -1.
    sound.source->removeEffect(3);
    EXPECT_EQ(sound.soft().getEffectSlot(), 2);
    sound.source->removeEffect(2);
    EXPECT_EQ(sound.soft().getEffectSlot(), -1);
}

TEST(SoftAudioSourceTest, PositionalSourcesAreAttenuatedAndFarOnesNeverStart)
{
    MixedDevice mixed;
    Sound near(mixed, floatInfo(constant(0.5f, 44100)), true);
    Sound far(mixed, floatInfo(constant(0.5f, 44100)), true);
    const float ahead[3] = {0.0f, 0.0f, 1.0f};
    const float away[3] = {0.0f, 0.0f, 100.0f};
    // The positions are set before play() because play() itself decides whether the source can be
    // heard, and creates no voice if it cannot.
    near.source->setPosition(ahead);
    far.source->setPosition(away);
    near.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    far.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    EXPECT_TRUE(near.source->isPlaying());
    EXPECT_FALSE(far.source->isPlaying()) << "inaudible at once: no voice";
    EXPECT_EQ(mixed.device.getPlayingSourceCount(), 1u);
    std::vector<float> left = mixed.mixLeft(441);
    EXPECT_GT(left[400], 0.0f);
}

TEST(SoftAudioSourceTest, DebugRowsDescribeTheVoice)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(constant(0.5f, 1000), 1, 44100, "sounds/engine/idle.wav"));
    char line[256];
    EXPECT_FALSE(sound.source->printDebugRow(line)) << "no voice, no row";
    ASSERT_TRUE(sound.source->printDebugHeader(line));
    EXPECT_STREQ(line, "name                                 group  i  voiceI  volume  rms  lufsI  lufsM");
    sound.source->setGroup(7);
    sound.source->play(0.5f, 1.5f, 3, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(441);
    ASSERT_TRUE(sound.source->printDebugRow(line));
    // Only the part up to the volume is compared, since the columns after it are measured levels.
    // The name is the file name without its directories.
    EXPECT_EQ(std::string(line).substr(0, 63),
              "idle.wav                              7      0      0  0.5000  ");

    mixed.device.setVoiceMetering(0);
    ASSERT_TRUE(sound.source->printDebugHeader(line));
    EXPECT_STREQ(line, "name                                 offset  loop/max  volume  pitch  group");
    ASSERT_TRUE(sound.source->printDebugRow(line));
    // 441 output frames at pitch 1.5 need about 662 source frames, so two blocks of 512 have been
    // read and the offset is 1024. That is past the 1000 frames of the sound, which puts the voice
    // in loop 1 of 3.
    EXPECT_STREQ(line, "idle.wav                               1024     1/  3  0.5000  1.500      7");
}

TEST(SoftAudioSourceTest, VoiceLevelAndLoudnessOfTheSourcesOwnVoice)
{
    MixedDevice mixed;
    Sound sound(mixed, floatInfo(sineFrames(44100 * 2, 44100, {1000.0}, 1.0)));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(44100);
    // The low 12 bits of a voice handle hold the slot index plus one, so that a handle of 0 can
    // mean no voice.
    const int slot = static_cast<int>((sound.soft().getVoiceHandle() & 0xfff) - 1);
    EXPECT_NEAR(sound.source->getVoiceLevel(slot), 0.0f, 0.05f) << "a full-scale sine reads 0 dB";
    EXPECT_NEAR(sound.source->getVoiceLoudness(slot), -3.0f, 0.3f);
    // A source answers only for the slot of its own voice. For another slot the level is 0 and the
    // loudness -300; since a full-scale voice also reads a level near 0, the loudness is the value
    // that tells the two apart.
    EXPECT_EQ(sound.source->getVoiceLevel(slot + 1), 0.0f);
    EXPECT_EQ(sound.source->getVoiceLoudness(slot + 1), -300.0f);
    sound.source->stop(0.0f, 0.0f);
    EXPECT_EQ(sound.source->getVoiceLoudness(slot), -300.0f) << "the voice is gone";
}

TEST(SoftAudioSourceTest, OggSoundsPlayTheDecodersSamples)
{
    for (uint32_t channels : {1u, 2u})
    {
        SCOPED_TRACE(channels);
        const std::vector<double> tones = channels == 1 ? std::vector<double>{440.0} : std::vector<double>{440.0, 700.0};
        const std::string ogg = encodeOgg(sineFrames(3000, 44100, tones, 0.5), channels, 44100);
        // Vorbis is lossy, so the mix is compared with what the decoder makes of the same bytes
        // and not with the sine that was encoded. The stereo case uses a different tone per
        // channel, so swapped channels would fail.
        OggVorbisDecoder decoder;
        ASSERT_TRUE(decoder.open(reinterpret_cast<const uint8_t*>(ogg.data()), static_cast<uint32_t>(ogg.size())));
        std::vector<float> decoded(3000 * channels);
        ASSERT_EQ(decoder.readInterleaved(decoded.data(), channels, 3000), 3000u);

        MixedDevice mixed;
        Sound sound(mixed, oggInfo(ogg));
        sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
        std::vector<float> left = mixed.mixLeft(4000);
        // A stereo voice's left channel reaches the left output only, at the pan gain.
        for (size_t i = 1; i <= 3000; ++i)
            ASSERT_NEAR(left[i], decoded[(i - 1) * channels] * kCentrePan, 1e-6f) << i;
        EXPECT_TRUE(holds(left, 3001, 4000, 0.0f));
        EXPECT_FALSE(sound.source->isPlaying());
    }
}

TEST(SoftAudioSourceTest, AnOggSoundWithoutAPlaceInTheMixPlaysNothing)
{
    const std::string ogg = encodeOgg(sineFrames(3000, 44100, {440.0, 550.0, 660.0}, 0.5), 3, 44100);
    MixedDevice mixed;
    Sound sound(mixed, oggInfo(ogg));
    ASSERT_TRUE(sound.buffer);
    // A buffer is still created for three channels, but its frame size of 0 marks it as
    // unplayable, and play() then leaves the source without a voice.
    EXPECT_EQ(sound.soft().getBuffer()->getBytesPerFrame(), 0u);
    sound.source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    EXPECT_FALSE(sound.source->isPlaying()) << "no voice";
    EXPECT_EQ(liveVoices(mixed.core()), 0);
    EXPECT_TRUE(holds(mixed.mixLeft(882), 0, 882, 0.0f));
}

TEST(SoftAudioSourceTest, AFifthOggVoiceGrowsThePool)
{
    const std::string ogg = encodeOgg(sineFrames(3000, 44100, {440.0}, 0.5), 1, 44100);
    MixedDevice mixed;
    std::unique_ptr<IAudioBuffer> buffer(mixed.buffer(oggInfo(ogg)));
    std::vector<std::unique_ptr<IAudioSource>> sources;
    // The voices loop without end, so all five need a decoder at the same time although they share
    // one buffer.
    for (int i = 0; i < 5; ++i)
    {
        sources.emplace_back(mixed.source(buffer.get()));
        sources.back()->play(0.1f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    }
    auto& soft = static_cast<SoftAudioBuffer&>(*buffer);
    EXPECT_EQ(soft.getDecodersOpened(), 5u);
    // The encoded bytes are held once for the buffer, and each open decoder adds 16384 bytes.
    // Destroying the sources gives the decoder memory back while the buffer keeps its data.
    EXPECT_EQ(mixed.device.getMemoryBytes(), ogg.size() + 5 * 16384);
    mixed.mixLeft(8820);
    for (auto& source : sources)
        EXPECT_TRUE(source->isPlaying());
    sources.clear();
    EXPECT_EQ(mixed.device.getMemoryBytes(), ogg.size());
    EXPECT_EQ(mixed.device.getSourceCount(), 0u);
    EXPECT_EQ(mixed.device.getMaxSourceCount(), 5u);
}

TEST(SoftAudioSourceTest, AStreamPlaysItsBlocksInOrder)
{
    MixedDevice mixed;
    CountingStream stream(400);
    // Nothing ready for one read: silence for that block, and the stream is asked again.
    stream.setScript({{100, false}, {0, false}, {100, false}});
    stream.setLength(250);
    Sound sound(mixed, streamInfo(&stream));
    sound.source->play(1.0f, 1.0f, 1, 0.0f, 0.0f, nullptr);
    EXPECT_EQ(stream.starts.load(), 1);
    std::vector<float> left = mixed.mixLeft(2000, 441);
    // Output frame k holds source sample k - 1; the core's 512-frame blocks took 100
    // frames, then nothing (the rest of that block is silence), then the rest.
    EXPECT_NEAR(left[1], 1.0f * kCentrePan, 1e-6f);
    EXPECT_NEAR(left[100], 100.0f * kCentrePan, 1e-6f);
    EXPECT_TRUE(holds(left, 101, 513, 0.0f));
    // The second read delivered sample 101 at the start of the next block, so the late data is
    // delayed and not skipped. The remaining 150 samples end at frame 513 + 149 = 662.
    EXPECT_NEAR(left[513], 101.0f * kCentrePan, 1e-6f);
    EXPECT_NEAR(left[662], 250.0f * kCentrePan, 1e-4f);
    EXPECT_TRUE(holds(left, 663, 2000, 0.0f)) << "the end with play count 1 ends the voice";
    EXPECT_FALSE(sound.source->isPlaying());
    EXPECT_EQ(stream.stops.load(), 1) << "stopped with its reader";
    EXPECT_EQ(mixed.device.getMemoryBytes(), 0u);
}

TEST(SoftAudioSourceTest, RewindingAStreamedVoiceResetsTheStream)
{
    MixedDevice mixed;
    CountingStream stream(400);
    Sound sound(mixed, streamInfo(&stream));
    sound.source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(1000);
    SoLoud::Core& core = mixed.core();
    // The voice is taken from the core's table and rewound directly, so the audio mutex is held
    // from the lookup until the rewind is done.
    core.lockAudioMutex();
    const int slot = static_cast<int>((sound.soft().getVoiceHandle() & 0xfff) - 1);
    EXPECT_EQ(core.mVoice[slot]->rewind(), SoLoud::SO_NO_ERROR);
    core.unlockAudioMutex();
    EXPECT_EQ(sound.source->getPosition(), 0u);
    mixed.mixLeft(441);
    EXPECT_EQ(stream.resets.load(), 1);
    EXPECT_EQ(sound.source->getPosition(), 512u) << "counted from the reset";
}

TEST(SoftAudioSourceTest, DestroyingAPlayingSourceStopsItsVoicesFirst)
{
    MixedDevice mixed;
    CountingStream stream;
    std::unique_ptr<IAudioBuffer> buffer(mixed.buffer(streamInfo(&stream)));
    std::unique_ptr<IAudioSource> source(mixed.source(buffer.get()));
    source->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    mixed.mixLeft(441);
    // The source is destroyed in the middle of its fade, the case where both the core and the list
    // of pending stops still hold something of it. Both must be cleared, and the stream stopped
    // exactly once.
    source->stop(0.0f, 500.0f);
    source.reset();
    EXPECT_EQ(liveVoices(mixed.core()), 0);
    EXPECT_EQ(stream.stops.load(), 1);
    EXPECT_EQ(mixed.device.getPendingStopCount(), 0u);
    EXPECT_EQ(mixed.device.getSourceCount(), 0u);
    // Mixing and updating once more would run into anything that still referred to the destroyed
    // source.
    mixed.mixLeft(441);
    mixed.device.update();
}

TEST(SoftAudioDeviceTest, MasterVolumeAndMute)
{
    MixedDevice mixed;
    SoftAudioDevice& device = mixed.device;
    device.setMasterVolume(0.5f);
    EXPECT_EQ(mixed.core().mGlobalVolume, 0.5f);
    device.setMuted(true);
    // Muting twice and unmuting once restores the sound, so mute is a state and not a count. The
    // volume set in between is the one that comes back.
    device.setMuted(true);
    EXPECT_TRUE(device.isMuted());
    EXPECT_EQ(mixed.core().mGlobalVolume, 0.0f);
    device.setMasterVolume(0.8f);
    EXPECT_EQ(mixed.core().mGlobalVolume, 0.0f) << "muted: only stored";
    device.setMuted(false);
    EXPECT_EQ(mixed.core().mGlobalVolume, 0.8f);
    EXPECT_EQ(device.getMasterVolume(), 0.8f);
}

TEST(SoftAudioDeviceTest, ClockAndInformation)
{
    MixedDevice mixed(48000, 480);
    SoftAudioDevice& device = mixed.device;
    EXPECT_EQ(device.millisecondsToClock(1000.0), 48000u);
    EXPECT_EQ(device.clockToMilliseconds(24000), 500.0);
    mixed.mixLeft(960, 480);
    EXPECT_EQ(device.getClock(), 960u);
    EXPECT_EQ(device.getSampleRate(), 48000u);
    EXPECT_EQ(device.getSpeakerMode(), 2u);
    EXPECT_STREQ(device.getDeviceName(), "SoftAudioDevice");
    EXPECT_STREQ(device.getVendorName(), "KORVEL");
    EXPECT_EQ(device.getCapabilities(), 7u);
    EXPECT_TRUE(device.isRecordingSupported());
    // Recording is reported as supported although there are no devices: the count is 0, opening
    // one gives null, and the default index is -1.
    EXPECT_EQ(device.getRecordingDeviceCount(), 0u);
    EXPECT_EQ(device.openRecordingDevice(0, 1, 44100), nullptr);
    char name[64] = "unchanged";
    EXPECT_FALSE(device.getRecordingDeviceName(0, name));
    EXPECT_EQ(device.getDefaultRecordingDevice(), -1);
}
