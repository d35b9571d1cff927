// Positional voices: distance attenuation, Doppler shift and speaker panning.

#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using SoLoud::Core;
using SoLoud::handle;

namespace
{
// One mixer and one constant mono-level sound for a positional voice; built anew for each case so
// that no voice or listener setting carries over. The sound is declared after the mixer and is
// therefore destroyed first, while the core still exists.
struct Positional
{
    explicit Positional(unsigned int speakerMode = Core::SPEAKERS_STEREO)
        : mixer(44100, 441, speakerMode), sound(MemorySound::constant(0.5f, 44100))
    {
    }

    // The handle has to belong to a living voice, because a stopped one maps to slot -1. The
    // reference is good until that voice stops.
    const SoLoud::AudioSourceInstance& voice(handle h) { return *mixer.core->mVoice[mixer.core->getVoiceFromHandle(h)]; }

    MixerFixture mixer;
    MemorySound sound;
};
}

TEST(Core3dTest, FadedExponentialAttenuation)
{
    struct Case
    {
        float distance;
        // Expected as 10^-x with x = (distance - 1) / 100: 51 gives 10^-0.5 = 0.316 and 93 gives
        // 10^-0.92 = 0.120. Close to the maximum a fade to zero comes on top: 97 gives half of
        // 10^-0.96 = 0.1096, which is 0.0548, and from 101 on the volume is 0. Below the minimum
        // distance it stays 1.
        float volume;
    };
    // Distance range 1 to 101, rolloff 1.
    const Case cases[] = {{0.5f, 1.0f},       {1.0f, 1.0f},  {51.0f, 0.31622777f}, {93.0f, 0.12022644f},
                          {97.0f, 0.0548239f},  {101.0f, 0.0f}, {500.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Positional p;
        p.sound.m3dMinDistance = 1.0f;
        p.sound.m3dMaxDistance = 101.0f;
        p.sound.m3dAttenuationModel = Core::FADED_EXPONENTIAL_DISTANCE;
        const handle h = p.mixer.core->play3d(p.sound, 0.0f, 0.0f, c.distance);
        // No block is mixed before this, so play3d itself has to compute the volume.
        EXPECT_NEAR(c.volume, p.voice(h).mOverallVolume, 2e-4f) << c.distance;
    }
}

TEST(Core3dTest, OtherAttenuationModels)
{
    struct Case
    {
        unsigned int model;
        float volume;  // at distance 11, range 1 to 21, rolloff 0.5
    };
    // With 10 units past the minimum: inverse 1 / (1 + 0.5 * 10) = 1/6, linear 1 - 0.5 * 10 / 20 =
    // 0.75, exponential 11^-0.5 = 0.3015.
    const Case cases[] = {{Core::NO_ATTENUATION, 1.0f},
                          {Core::INVERSE_DISTANCE, 1.0f / 6.0f},
                          {Core::LINEAR_DISTANCE, 0.75f},
                          {Core::EXPONENTIAL_DISTANCE, 0.30151135f}};
    for (const Case& c : cases)
    {
        Positional p;
        p.sound.m3dMinDistance = 1.0f;
        p.sound.m3dMaxDistance = 21.0f;
        p.sound.m3dAttenuationRolloff = 0.5f;
        p.sound.m3dAttenuationModel = c.model;
        const handle h = p.mixer.core->play3d(p.sound, 11.0f, 0.0f, 0.0f);
        EXPECT_NEAR(c.volume, p.voice(h).mOverallVolume, 1e-6f) << "model " << c.model;
    }
}

TEST(Core3dTest, Doppler)
{
    struct Case
    {
        float sourceVelocity;    // along z; the source is 10 m in front (z = 10)
        float listenerVelocity;  // along z
        float dopplerFactor;
        float value;
    };
    const float c = 343.3f;
    // The value is (c + listener speed towards the source) / (c - source speed towards the
    // listener), both speeds scaled by the Doppler factor. A source at -10 gives 343.3 / 333.3 =
    // 1.030. At -1000 the speed is held at 0.99 * c, which gives c / (0.01 * c) = 100.
    const Case cases[] = {
        {0.0f, 0.0f, 1.0f, 1.0f},
        {-10.0f, 0.0f, 1.0f, c / (c - 10.0f)},           // source approaching
        {10.0f, 0.0f, 1.0f, c / (c + 10.0f)},            // source receding
        {0.0f, 10.0f, 1.0f, (c + 10.0f) / c},            // listener approaching
        {-10.0f, 0.0f, 0.5f, c / (c - 5.0f)},            // half the effect
        {-1000.0f, 0.0f, 1.0f, c / (c - c * 0.99f)},     // at most 0.99 of the speed of sound
    };
    for (const Case& k : cases)
    {
        Positional p;
        p.sound.m3dDopplerFactor = k.dopplerFactor;
        p.mixer.core->set3dListenerVelocity(0.0f, 0.0f, k.listenerVelocity);
        const handle h = p.mixer.core->play3d(p.sound, 0.0f, 0.0f, 10.0f, 0.0f, 0.0f, k.sourceVelocity);
        EXPECT_NEAR(k.value, p.voice(h).mOverallRelativePlaySpeed, 1e-4f * k.value)
            << k.sourceVelocity << " " << k.listenerVelocity << " " << k.dopplerFactor;
        // The tolerance grows with the value: at 100 the rate is 4410000, where neighbouring
        // floats are 0.5 apart.
        EXPECT_NEAR(44100.0f * k.value, p.voice(h).mSamplerate, 0.01f * k.value);
    }
}

TEST(Core3dTest, PanningWidthForSpeakersAndHeadphones)
{
    struct Case
    {
        unsigned int speakerMode;
        float distance;  // to the left (+x), minimum distance 1
        float left;
        float right;
    };
    const float d = 2.0f / std::sqrt(5.0f);  // the left speaker's direction (2, 0, 1), normalised, along x
    // The width narrows near the listener. At the minimum distance it is 1 - 0.1827 * 0.5 = 0.909
    // for speakers and 0.65 - 0.1827 * 0.15 = 0.623 for headphones; at 100 times that distance the
    // exponential vanishes, leaving 1 and 0.65.
    const float nearWidth = 1.0f - std::exp(-1.7f) * 0.5f;
    const float nearHeadphones = 0.65f - std::exp(-1.7f) * 0.15f;
    const Case cases[] = {
        {Core::SPEAKERS_STEREO, 100.0f, 0.5f * (1 + d), 0.5f * (1 - d)},
        {Core::SPEAKERS_HEADPHONES, 100.0f, 0.5f * (1 + d * 0.65f), 0.5f * (1 - d * 0.65f)},
        {Core::SPEAKERS_STEREO, 1.0f, 0.5f * (1 + d * nearWidth), 0.5f * (1 - d * nearWidth)},
        {Core::SPEAKERS_HEADPHONES, 1.0f, 0.5f * (1 + d * nearHeadphones), 0.5f * (1 - d * nearHeadphones)},
    };
    for (const Case& c : cases)
    {
        Positional p(c.speakerMode);
        const handle h = p.mixer.core->play3d(p.sound, c.distance, 0.0f, 0.0f);
        EXPECT_NEAR(c.left, p.voice(h).mChannelVolume[0], 1e-5f) << c.speakerMode << " at " << c.distance;
        EXPECT_NEAR(c.right, p.voice(h).mChannelVolume[1], 1e-5f) << c.speakerMode << " at " << c.distance;
    }
}

TEST(Core3dTest, SurroundSpeakersAndLeftHandedCoordinates)
{
    // 5.1, a distant source straight behind: the back pair is loudest, the subwoofer takes it at 1.
    Positional surround(Core::SPEAKERS_5_1);
    const handle h = surround.mixer.core->play3d(surround.sound, 0.0f, 0.0f, -1000.0f);
    const float* volume = surround.voice(h).mChannelVolume;
    // A speaker's volume is 0.5 * (1 + cosine of the angle between source and speaker). The front
    // pair at (2, 0, 1) and (-2, 0, 1) has cosine -1 / sqrt(5) to a source behind, giving 0.276;
    // the back pair has the opposite sign, giving 0.724.
    const float front = 0.5f * (1.0f - 1.0f / std::sqrt(5.0f));
    const float back = 0.5f * (1.0f + 1.0f / std::sqrt(5.0f));
    const float expected[] = {front, front, 0.0f, 1.0f, back, back};
    for (int c = 0; c < 6; ++c)
        EXPECT_NEAR(expected[c], volume[c], 1e-5f) << c;
    // 5.1 fills six channels, and the one after them stays at 0.
    EXPECT_EQ(0.0f, volume[6]);

    // Left-handed coordinates mirror left and right.
    Positional mirrored(Core::SPEAKERS_STEREO);
    // Set before play3d, which already computes the channel volumes checked below.
    mirrored.mixer.core->mFlags |= Core::LEFT_HANDED_3D;
    const handle m = mirrored.mixer.core->play3d(mirrored.sound, 100.0f, 0.0f, 0.0f);
    EXPECT_LT(mirrored.voice(m).mChannelVolume[0], mirrored.voice(m).mChannelVolume[1]);
}

TEST(Core3dTest, PositionalVoiceWaitsUntilUnpausedAndFollowsUpdates)
{
    Positional p;
    p.sound.mFlags |= SoLoud::AudioSource::DISTANCE_DELAY;
    const handle h = p.mixer.core->play3d(p.sound, 0.0f, 0.0f, 3.433f);
    EXPECT_EQ(441u, p.voice(h).mDelaySamples) << "3.433 m at 343.3 m/s is 10 ms";
    std::vector<float> out = p.mixer.mixUnclipped(441);
    // The last frame of the block: the delay of 441 samples alone covers frames 0 to 440.
    EXPECT_EQ(0.0f, out[440]);

    p.mixer.core->setPause(h, false);
    p.mixer.mixUnclipped(441);
    out = p.mixer.mixUnclipped(441);
    // Straight ahead, both front speakers (2, 0, 1) and (-2, 0, 1) take it alike.
    const float width = 1.0f - std::exp(-1.7f * 3.433f) * 0.5f;
    // The cosine to either speaker is 1 / sqrt(5), so the gain is 0.5 * (1 + 0.9985 / 2.236) =
    // 0.723 and the output about 0.362.
    const float gain = 0.5f * (1.0f + width / std::sqrt(5.0f));
    EXPECT_NEAR(0.5f * gain, out[100], 1e-5f);
    EXPECT_NEAR(0.5f * gain, out[441 + 100], 1e-5f);

    p.mixer.core->set3dSourcePosition(h, 100.0f, 0.0f, 0.0f);
    // The new position takes effect on the channel volumes in this update.
    p.mixer.core->update3dAudio();
    EXPECT_GT(p.voice(h).mChannelVolume[0], 0.9f);
    EXPECT_LT(p.voice(h).mChannelVolume[1], 0.1f);

    // Out of range with kill-when-inaudible: the update stops it.
    p.mixer.core->set3dSourceMinMaxDistance(h, 1.0f, 10.0f);
    p.mixer.core->set3dSourceAttenuation(h, Core::FADED_EXPONENTIAL_DISTANCE, 1.0f);
    p.mixer.core->mVoice[p.mixer.core->getVoiceFromHandle(h)]->mFlags |= SoLoud::AudioSourceInstance::INAUDIBLE_KILL;
    // The source still stands at distance 100 from the move above, ten times the new maximum,
    // where this model gives volume 0.
    p.mixer.core->update3dAudio();
    EXPECT_EQ(-1, p.mixer.core->getVoiceFromHandle(h));
}
