// Voices and handles of the mixer core, checked on what mix renders.

#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using SoLoud::Core;
using SoLoud::handle;

namespace
{
constexpr float kCentre = 0.70710677f;  // pan 0 gain

// Frames of channel 0 that are not silent, over `blocks` blocks of `frames`.
unsigned int audibleFrames(MixerFixture& mixer, unsigned int frames, unsigned int blocks)
{
    // Silence means exactly 0.0f, so the count is right only for sounds without zero samples.
    // Channel 0 comes first in the planar block, so the first `frames` values are enough.
    unsigned int count = 0;
    for (unsigned int b = 0; b < blocks; ++b)
    {
        const std::vector<float> out = mixer.mixUnclipped(frames);
        for (unsigned int k = 0; k < frames; ++k)
            count += out[k] != 0.0f;
    }
    return count;
}
}

// The centre pan brings 0.5 down to 0.35355, and the fixture's CLIP_ROUNDOFF stage lowers that to
// 0.2880. This test reads mix() and not mixUnclipped(), so it covers the clipped output as well.
TEST(CoreVoiceTest, HeldMonoValueRendersZeroThenTheClippedLevel)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(0.5f, 44100);
    mixer.core->play(sound);
    const std::vector<float> out = mixer.mix(441);
    // Frame 0 interpolates from the (silent) block before the first.
    EXPECT_EQ(0.0f, out[0]);
    EXPECT_EQ(0.0f, out[441]);
    for (unsigned int k : {1u, 2u, 220u, 440u})
    {
        EXPECT_NEAR(0.2880134f, out[k], 1e-6f) << "left frame " << k;
        EXPECT_NEAR(0.2880134f, out[441 + k], 1e-6f) << "right frame " << k;
    }
}

// A play limit of n plays the sound n times, and 0 repeats it without end. Later plays start at
// the loop point, which is given in seconds, while the first starts at the beginning.
TEST(CoreVoiceTest, PlayLimitsAndLoopPoint)
{
    struct Case
    {
        unsigned int playLimit;
        double loopPoint;
        unsigned int expectedFrames;  // audible frames in 40 blocks of 441
        bool ends;
    };
    // The sound has 1000 frames. With the loop point at frame 441 the second play adds only 1000 -
    // 441 = 559, hence 1559. The endless case fills all 17640 frames except frame 0, which is
    // interpolated from silence.
    const Case cases[] = {
        {1, 0.0, 1000, true},
        {2, 0.0, 2000, true},
        {3, 0.0, 3000, true},
        {2, 441.0 / 44100.0, 1559, true},  // the second play starts at frame 441
        {0, 0.0, 40 * 441 - 1, false},     // endless
    };
    for (const Case& c : cases)
    {
        MixerFixture mixer;
        // Sample i is (i + 1) / 1000, so the loop point shows in the values.
        std::vector<float> ramp(1000);
        // The ramp starts at 0.001 and not at 0, because a zero sample would be missed by the
        // audible count.
        for (unsigned int i = 0; i < ramp.size(); ++i)
            ramp[i] = static_cast<float>(i + 1) / 1000.0f;
        MemorySound sound(ramp, 1);
        sound.mPlayLimit = c.playLimit;
        sound.mLoopPoint = c.loopPoint;
        const handle voice = mixer.core->play(sound, 1.0f, -1.0f);  // left only, gain 1
        std::vector<float> left;
        for (int b = 0; b < 40; ++b)
        {
            const std::vector<float> out = mixer.mixUnclipped(441);
            left.insert(left.end(), out.begin(), out.begin() + 441);
        }
        unsigned int audible = 0;
        for (float v : left)
            audible += v != 0.0f;
        EXPECT_EQ(c.expectedFrames, audible) << "limit " << c.playLimit << ", loop point " << c.loopPoint;
        // A voice that has ended frees its handle, so the lookup turns negative. The 40 blocks
        // outlast even the 3000 frames of the longest limited case.
        EXPECT_EQ(c.ends, mixer.core->getVoiceFromHandle(voice) < 0) << "limit " << c.playLimit;
        if (c.playLimit == 2)
        {
            // Output frame k holds sample k - 1: the second play follows the first seamlessly.
            const unsigned int second = c.loopPoint > 0.0 ? 441 : 0;
            // Frame 1000 holds the last sample, 999, whose value is 1.0. Frame 1001 must already
            // hold the first sample of the second play: 0.001 from the start, or 0.442 from loop
            // point 441. A gap or a repeated sample at the seam would show here.
            EXPECT_FLOAT_EQ(1.0f, left[1000]);
            EXPECT_FLOAT_EQ(static_cast<float>(second + 1) / 1000.0f, left[1001]) << "loop point " << c.loopPoint;
        }
    }
}

// The play limit asks for endless looping, but rewind() returns NOT_IMPLEMENTED. The voice must
// then end after its 1000 frames and not hang or repeat, so the 4410 mixed frames hold exactly
// 1000 audible ones.
TEST(CoreVoiceTest, LoopingWithoutRewindPlaysOnce)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(0.5f, 1000);
    sound.m_canRewind = false;
    sound.mPlayLimit = 0;
    mixer.core->play(sound, 1.0f, -1.0f);
    EXPECT_EQ(1000u, audibleFrames(mixer, 441, 10));
}

TEST(CoreVoiceTest, PausedStartIsSilentAndUnmeasuredUntilResumed)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(0.5f, 44100);
    const handle voice = mixer.core->play(sound, 1.0f, 0.0f, 1.0f, true);
    // Loudness data is indexed by voice slot and not by handle, so the slot is looked up while the
    // voice is alive.
    const unsigned int slot = static_cast<unsigned int>(mixer.core->getVoiceFromHandle(voice));
    EXPECT_EQ(0u, audibleFrames(mixer, 441, 20));
    // Paused blocks must not be counted, or the silence would pull down the measured loudness. The
    // meter still reads -300, its value with nothing measured.
    EXPECT_EQ(0, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
    EXPECT_EQ(-300.0f, mixer.core->getVoiceLoudnessMeter(slot).momentaryLoudness.load());

    mixer.core->setPause(voice, false);
    // The pause didn't use up any of the sound. Only the first frame after resuming is silent, as
    // at any start, which leaves 441 * 20 - 1 = 8819 audible frames. From here on each mixed block
    // is measured once.
    EXPECT_EQ(441u * 20 - 1, audibleFrames(mixer, 441, 20));
    EXPECT_EQ(20, mixer.core->mVoiceLoudness[slot].mLevelBlockCount.load());
}

// With all voice slots taken, play() reuses the slot of the voice with the lowest play index,
// passing over protected ones. The handle of the voice that lost its slot must go dead, although
// the slot itself is in use again.
TEST(CoreVoiceTest, The1025thPlayStealsTheLowestUnprotectedPlayIndex)
{
    for (bool protectFirst : {false, true})
    {
        MixerFixture mixer;
        MemorySound quiet = MemorySound::constant(0.25f, 100);
        quiet.mPlayLimit = 0;
        MemorySound loud = MemorySound::constant(0.5f, 100);
        loud.mPlayLimit = 0;
        std::vector<handle> handles;
        // The sounds loop so that no slot frees itself. Only the voices in slots 0 and 1 are
        // audible, so whichever is stolen, the other adds exactly 0.25 to the mix.
        for (unsigned int i = 0; i < SoLoud::VOICE_COUNT; ++i)
            handles.push_back(mixer.core->play(quiet, i < 2 ? 1.0f : 0.0f, -1.0f));
        if (protectFirst)
            mixer.core->mVoice[0]->mFlags |= SoLoud::AudioSourceInstance::PROTECTED;
        mixer.mixUnclipped(441);

        const unsigned int stolen = protectFirst ? 1 : 0;
        const handle newest = mixer.core->play(loud, 1.0f, -1.0f);
        EXPECT_EQ(static_cast<int>(stolen), mixer.core->getVoiceFromHandle(newest)) << protectFirst;
        EXPECT_EQ(-1, mixer.core->getVoiceFromHandle(handles[stolen])) << protectFirst;
        // Both handles lead to the same slot, but the play index in their upper bits differs. That
        // difference is what keeps the old handle from reaching the new voice.
        EXPECT_NE(handles[stolen], newest);

        // The old handle reaches nothing, the new voice keeps its volume.
        mixer.core->setVolume(handles[stolen], 0.0f);
        EXPECT_EQ(0.0f, mixer.core->getVolume(handles[stolen]));
        EXPECT_EQ(1.0f, mixer.core->getVolume(newest));
        // The first block after the steal takes in the new voice's silent first frame. The level
        // is read from the block after it.
        mixer.mixUnclipped(441);
        const std::vector<float> out = mixer.mixUnclipped(441);
        // One quiet voice (gain 1) and the new loud one remain audible.
        EXPECT_NEAR(0.25f + 0.5f, out[100], 1e-6f) << protectFirst;
    }
}

// The fixture allows 256 active voices, so of volumes 1 to 300 (times 1e-4) the loudest 256, 45 to
// 300, should sound. Their sum is 4.416, far above full scale, so the block is read before
// clipping.
TEST(CoreVoiceTest, OnlyTheLoudest256Of300VoicesAreMixed)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(1.0f, 100);
    sound.mPlayLimit = 0;
    double expected = 0.0;
    for (int i = 1; i <= 300; ++i)
    {
        // Played in a scrambled order so that the slots do not follow the volumes.
        const int volume = (i * 97) % 300 + 1;
        mixer.core->play(sound, static_cast<float>(volume) * 1e-4f, -1.0f);
        if (volume > 44)
            expected += volume * 1e-4;
    }
    mixer.mixUnclipped(441);
    const std::vector<float> out = mixer.mixUnclipped(441);
    EXPECT_EQ(256u, mixer.core->mActiveVoiceCount);
    EXPECT_NEAR(expected, out[200], 1e-4) << "the 44 quietest voices are left out";
}

// Source positions advance in fixed point with 20 fractional bits. One output frame at 48000 Hz
// moves 44100 / 48000 = 0.91875 source frames, and 0.91875 * 2^20 cut to an integer is 963379.
TEST(CoreVoiceTest, ResamplesFrom44100To48000)
{
    MixerFixture mixer(48000, 480);
    MemorySound sound = MemorySound::constant(0.5f, 44100);
    const handle voice = mixer.core->play(sound, 1.0f, -1.0f);
    // Mixing a single frame leaves exactly one step in the offset. A longer block would leave the
    // sum of many.
    mixer.mixUnclipped(1);
    EXPECT_EQ(963379u, mixer.core->mVoice[mixer.core->getVoiceFromHandle(voice)]->mSrcOffset);
    // The 1 stands for the frame mixed above. One second of source should become about 48000
    // output frames, and the 120 blocks make 57600, so the voice also has time to end.
    const unsigned int audible = 1 + audibleFrames(mixer, 480, 120);
    EXPECT_NEAR(48000.0, audible, 2.0);
    EXPECT_EQ(-1, mixer.core->getVoiceFromHandle(voice));
}

TEST(CoreVoiceTest, DelayedVoiceStartsLater)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(0.5f, 44100);
    // The voice starts paused so that the delay is in place before any of it is mixed.
    const handle voice = mixer.core->play(sound, 1.0f, -1.0f, 1.0f, true);
    mixer.core->setDelaySamples(voice, 500);
    mixer.core->setPause(voice, false);
    std::vector<float> left;
    for (int b = 0; b < 3; ++b)
    {
        const std::vector<float> out = mixer.mixUnclipped(441);
        left.insert(left.end(), out.begin(), out.begin() + 441);
    }
    // The delay covers frames 0 to 499. Frame 500 is the voice's own first frame, still
    // interpolated from silence, so the sound is first heard at 501.
    EXPECT_EQ(0.0f, left[500]);
    EXPECT_EQ(0.5f, left[501]);
    for (unsigned int k = 0; k < 500; ++k)
        ASSERT_EQ(0.0f, left[k]) << k;
}

TEST(CoreVoiceTest, StopFadeHoldsThenFadesThenEnds)
{
    // The device layer's stop with a 500 ms delay and a 1000 ms fade, at 48000 Hz in 10 ms blocks.
    MixerFixture mixer(48000, 480);
    MemorySound sound = MemorySound::constant(1.0f, 480000);
    const handle voice = mixer.core->play(sound, 0.8f, -1.0f);
    {
        // The fader and the scheduler are set directly on the voice and not through a core call,
        // so the test takes the audio mutex itself.
        mixer.core->lockAudioMutex();
        SoLoud::AudioSourceInstance* instance = mixer.core->mVoice[mixer.core->getHandleFromVoice(0) == voice ? 0 : 1];
        const double now = instance->mStreamTime;
        // The line falls from 1.2 to 0 over 1.5 s and is capped at 0.8. It meets the cap at 0.5 s,
        // since 1.2 - 0.8 * 0.5 = 0.8, so the one ramp gives both the 500 ms hold and the 1000 ms
        // fade.
        instance->mVolumeFader.setWithLimit(0.8f * 1.5f, 0.0f, 0.8f, 1.5, now);
        // The fade only brings the volume to 0. This second ramp runs out after the same 1.5 s and
        // ends the voice, which frees its handle.
        instance->mStopScheduler.set(1.0f, 0.0f, 1.5, now);
        mixer.core->unlockAudioMutex();
    }
    struct Check
    {
        int block;  // 10 ms each
        float level;
    };
    std::vector<float> levels;
    // The last frame of a block shows the level reached at the block's end, so block b stands for
    // (b + 1) * 10 ms. Block 99 is at 1.0 s, where the line gives 0.4, and block 139 is at 1.4 s
    // with 0.08.
    for (int b = 0; b < 160; ++b)
        levels.push_back(mixer.mixUnclipped(480)[479]);
    // One block of the fade changes the level by 0.008, so a tolerance of 0.006 still notices a
    // fade that is a whole block late.
    for (const Check& c : {Check{10, 0.8f}, Check{49, 0.8f}, Check{99, 0.4f}, Check{139, 0.08f}})
        EXPECT_NEAR(c.level, levels[c.block], 0.006f) << "block " << c.block;
    EXPECT_EQ(-1, mixer.core->getVoiceFromHandle(voice));
    EXPECT_EQ(0.0f, levels[155]);
}

TEST(CoreVoiceTest, HandleOperationsAndTheirDefaults)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(0.5f, 44100);
    const handle voice = mixer.core->play(sound, 0.3f, 0.0f, 2.0f);
    EXPECT_FLOAT_EQ(0.3f, mixer.core->getVolume(voice));
    EXPECT_FLOAT_EQ(2.0f, mixer.core->getRelativePlaySpeed(voice));
    // The voice's sample rate is the source's 44100 times the relative speed: 88200 at speed 2 and
    // 22050 at 0.5. Zero and negative speeds are refused and leave the old speed in place.
    EXPECT_FLOAT_EQ(88200.0f, mixer.core->mVoice[0]->mSamplerate);
    EXPECT_EQ(SoLoud::INVALID_PARAMETER, mixer.core->setRelativePlaySpeed(voice, 0.0f));
    EXPECT_EQ(SoLoud::INVALID_PARAMETER, mixer.core->setRelativePlaySpeed(voice, -1.0f));
    EXPECT_FLOAT_EQ(2.0f, mixer.core->getRelativePlaySpeed(voice));
    EXPECT_EQ(SoLoud::SO_NO_ERROR, mixer.core->setRelativePlaySpeed(voice, 0.5f));
    EXPECT_FLOAT_EQ(22050.0f, mixer.core->mVoice[0]->mSamplerate);

    // Adding 1 << 12 to the live handle keeps its slot bits but raises the play index by one, so
    // it names the right slot for the wrong voice. Getters answer an invalid handle with a
    // default: volume 0, speed 1, info 0 and slot -1.
    for (handle invalid : {handle{0}, voice + (1u << 12), handle{5}, SoLoud::VOICE_GROUP_HANDLE + 3})
    {
        EXPECT_EQ(0.0f, mixer.core->getVolume(invalid)) << invalid;
        EXPECT_EQ(1.0f, mixer.core->getRelativePlaySpeed(invalid)) << invalid;
        EXPECT_EQ(0.0f, mixer.core->getInfo(invalid, 0)) << invalid;
        EXPECT_EQ(-1, mixer.core->getVoiceFromHandle(invalid)) << invalid;
        mixer.core->setVolume(invalid, 0.9f);
        mixer.core->stop(invalid);
    }
    // Neither the setVolume nor the stop calls on invalid handles may have touched the live voice.
    EXPECT_FLOAT_EQ(0.3f, mixer.core->getVolume(voice));

    // Stopping a source stops all its voices.
    const handle second = mixer.core->play(sound);
    mixer.core->stopAudioSource(sound);
    EXPECT_EQ(-1, mixer.core->getVoiceFromHandle(voice));
    EXPECT_EQ(-1, mixer.core->getVoiceFromHandle(second));
}

TEST(CoreVoiceTest, SingleInstanceSourceStopsItsVoiceFirst)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(0.5f, 44100);
    sound.mFlags |= SoLoud::AudioSource::SINGLE_INSTANCE;
    const handle first = mixer.core->play(sound);
    const handle second = mixer.core->play(sound);
    EXPECT_EQ(-1, mixer.core->getVoiceFromHandle(first));
    EXPECT_GE(mixer.core->getVoiceFromHandle(second), 0);
}

// A handle carries the play index from bit 12 upward, and values from VOICE_GROUP_HANDLE on are
// kept for groups. The index must therefore return to 0 after MAX_PLAY_INDEX, or a voice handle
// would land in the group range.
TEST(CoreVoiceTest, PlayIndexWrapsBeforeGroupHandles)
{
    MixerFixture mixer;
    MemorySound sound = MemorySound::constant(0.5f, 100);
    mixer.core->mPlayIndex = SoLoud::MAX_PLAY_INDEX;
    const handle last = mixer.core->play(sound);
    EXPECT_LT(last, SoLoud::VOICE_GROUP_HANDLE);
    EXPECT_EQ(0u, mixer.core->mPlayIndex);
    const handle wrapped = mixer.core->play(sound);
    EXPECT_EQ(0u, wrapped >> 12);
    // Wrapping must not disturb the earlier voice, so the handles from before and after it are
    // both still valid.
    EXPECT_GE(mixer.core->getVoiceFromHandle(last), 0);
    EXPECT_GE(mixer.core->getVoiceFromHandle(wrapped), 0);
}
