/*
 * Counts heap allocations while the core mixes forty looping, filtered voices, and expects none.
 * Three full-size mixes run before the counter exists, so buffers that grow on first use are not
 * counted.
 */
#include "audio/core/Core.h"

#include "audio/core/BiquadResonantFilter.h"
#include "audio/core/MemorySound.h"
#include "audio/core/MixerFixture.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

TEST(CoreAllocationTest, MixAllocatesNothingAfterWarmUp)
{
    MixerFixture mixer(48000, 882);
    MemorySound sound = MemorySound::constant(0.25f, 10000);
    sound.mPlayLimit = 0;
    sound.mLoopPoint = 0.01;
    SoLoud::BiquadResonantFilter lowPass;
    lowPass.setParams(48000.0f, 2000.0f, 2.0f);
    sound.setFilter(0, &lowPass);
    std::vector<SoLoud::handle> voices;
    for (int i = 0; i < 40; ++i)
        voices.push_back(mixer.core->play(sound, 0.01f * (i + 1), 0.0f, 0.9f + 0.01f * i));
    for (int b = 0; b < 3; ++b)
        mixer.core->mix(882);

    uint64_t allocations = 0;
    {
        AllocationCounter counter;
        // Passes up to the frames per mix, voices looping, fading, getting louder and quieter.
        for (int b = 0; b < 200; ++b)
        {
            // Makes the voice too quiet to be metered; raising it again at pass 100 puts the
            // restart of its meters inside the counted stretch too.
            if (b == 50)
                mixer.core->setVolume(voices[0], 0.000001f);
            if (b == 100)
                mixer.core->setVolume(voices[0], 1.0f);
            mixer.core->mix(b % 3 == 0 ? 882 : 441 + b);
        }
        // Read while the counter is still in scope, ahead of the checks.
        allocations = counter.count();
    }
    EXPECT_EQ(0u, allocations);
    // Shows that metering ran, so the zero above covers it as well.
    EXPECT_GT(mixer.core->mVoiceLoudness[0].mLevelBlockCount.load(), 10);
}
