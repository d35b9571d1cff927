#include "audio/SoftAudioDevice.h"
#include "platform/AudioPlatform.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

// The device as window mode starts it on the virtual output: the output thread
// may open the endpoint again while init reads back what the core was given.
// Run under ThreadSanitizer, where a read of the core outside its audio mutex
// is a reported race.
TEST(SoftAudioStartUpTest, WindowModeDeviceStartsOnTheVirtualOutput)
{
    ScopedEnvironment audio("SONOVAR_AUDIO", "virtual");
    installAudioPlatform(nullptr);
    for (int start = 0; start < 8; ++start)
    {
        SoftAudioDevice device;
        ASSERT_TRUE(device.init(AudioDeviceSettings())) << "start " << start;
        EXPECT_FALSE(device.hasFailed());
        EXPECT_EQ(device.getSampleRate(), 48000u) << "start " << start;
        EXPECT_EQ(device.getSpeakerMode(), static_cast<uint32_t>(SpeakerModeStereo)) << "start " << start;
    }
}
