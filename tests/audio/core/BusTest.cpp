/*
 * Plays sounds through a bus that is itself a voice of the core, and checks the links between the
 * two. A bus accepts sounds while it has a voice of its own, so the core has to play the bus
 * first. The voices started on it carry its handle, and their mix becomes the bus voice's output.
 * Filters set on the bus reach the running instance at once.
 */
#include "audio/core/Bus.h"

#include "audio/core/BiquadResonantFilter.h"
#include "audio/core/Core.h"

#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"

#include <gtest/gtest.h>

#include <vector>

using SoLoud::Bus;
using SoLoud::handle;

TEST(BusTest, SourcesPlayThroughTheBus)
{
    MixerFixture mixer;
    Bus bus;
    bus.mBaseSamplerate = 44100.0f;
    MemorySound sound = MemorySound::constant(0.5f, 44100);
    EXPECT_EQ(0u, bus.play(sound)) << "a bus that is not playing takes no voices";

    const handle busVoice = mixer.core->playBackground(bus);
    EXPECT_EQ(busVoice, bus.findBusHandle());
    // A bus without voices outputs silence.
    std::vector<float> out = mixer.mixUnclipped(441);
    EXPECT_EQ(0.0f, out[200]);

    const handle voice = bus.play(sound, 1.0f, 1.0f, false);
    ASSERT_NE(0u, voice);
    EXPECT_EQ(busVoice, mixer.core->mVoice[mixer.core->getVoiceFromHandle(voice)]->mBusHandle);
    mixer.mixUnclipped(441);
    out = mixer.mixUnclipped(441);
    // The voice pans to the bus's channels (pan 0); the bus plays at full volume left and right.
    EXPECT_NEAR(0.5f * 0.70710677f, out[200], 1e-6f);
    // The output is planar: 441 left frames, then 441 right ones, so this is right frame 200.
    EXPECT_NEAR(0.5f * 0.70710677f, out[441 + 200], 1e-6f);

    // A second play of the bus replaces its voice.
    const handle again = mixer.core->playBackground(bus);
    EXPECT_EQ(-1, mixer.core->getVoiceFromHandle(busVoice));
    EXPECT_EQ(again, bus.findBusHandle());
}

TEST(BusTest, FilterOfAPlayingBusIsReplaced)
{
    MixerFixture mixer;
    Bus bus;
    mixer.core->playBackground(bus);
    SoLoud::BiquadResonantFilter filter;
    bus.setFilter(0, &filter);
    ASSERT_NE(nullptr, bus.mInstance);
    EXPECT_NE(nullptr, bus.mInstance->mFilter[0]);
    bus.setFilter(0, nullptr);
    EXPECT_EQ(nullptr, bus.mInstance->mFilter[0]);
    mixer.core->stopAudioSource(bus);
    // Stopping the bus clears its instance pointer, and without an instance its handle reads 0.
    EXPECT_EQ(nullptr, bus.mInstance);
    EXPECT_EQ(0u, bus.findBusHandle());
}
