#include "Subprocess.h"

#include "audio/IAudioDevice.h"
#include "audio/ProcessAudioDevice.h"
#include "audio/SoftAudioDevice.h"
#include "platform/AudioPlatform.h"
#include "platform/VirtualAudioPlatform.h"
#include "sonovar/app/AppStartup.h"
#include "sonovar/app/BatchMode.h"
#include "support/CapturedLog.h"
#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace
{
const char* const kFallBack = "Warning: Failed to initialize sound system. Defaulting to NULL device.\n";

// Start-up with the given audio platform; the process-wide device is released afterwards.
class AppStartupAudioTest : public ::testing::Test
{
protected:
    ~AppStartupAudioTest() override
    {
        ProcessAudioDevice::instance().install(nullptr);
        installAudioPlatform(nullptr);
        startup.exit();
    }

    IAudioDevice* device() { return ProcessAudioDevice::instance().get(); }

    AppStartup startup;
};

uint32_t le32At(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}
}

// "none" asks for no output: the null device, said without a warning. An output
// that cannot start keeps the warning.
TEST_F(AppStartupAudioTest, NoOutputChosenOrNoneWorkingGivesTheNullDevice)
{
    {
        SCOPED_TRACE("none chosen");
        ScopedEnvironment audio("SONOVAR_AUDIO", "none");
        CapturedLog log;
        startup.initialise({"sonovarTool"});
        ASSERT_NE(device(), nullptr);
        EXPECT_STREQ(device()->getDeviceName(), "NullAudioDevice");
        EXPECT_EQ(log.logged,
                  "No sound output chosen (SONOVAR_AUDIO=none): using the NULL device.\nSound System\n  Driver: NULL\n");
    }
    for (const char* choice : {"none", "virtual"})
    {
        SCOPED_TRACE(std::string("an output without an endpoint, SONOVAR_AUDIO=") + choice);
        ScopedEnvironment audio("SONOVAR_AUDIO", choice);
        installAudioPlatform(std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped));
        CapturedLog log;
        startup.initialise({"sonovarTool"});
        ASSERT_NE(device(), nullptr);
        EXPECT_STREQ(device()->getDeviceName(), "NullAudioDevice");
        EXPECT_EQ(log.logged, std::string(kFallBack) + "Sound System\n  Driver: NULL\n");
        installAudioPlatform(nullptr);
    }
}

TEST_F(AppStartupAudioTest, AnOutputEndpointGivesTheSoftwareDevice)
{
    auto platform = std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped);
    VirtualEndpointConfig endpoint;
    endpoint.id = "out";
    endpoint.name = "Speakers";
    platform->addEndpoint(endpoint);
    platform->flushNotifications();
    installAudioPlatform(platform);
    CapturedLog log;
    startup.initialise({"sonovarTool"});
    ASSERT_NE(device(), nullptr);
    EXPECT_STREQ(device()->getDeviceName(), "SoftAudioDevice");
    EXPECT_EQ(log.logged, "Audio System\n  Driver: SoftMixer virtual Stereo\n  Version: 2018.11\n"
                          "  Frequency: 48000\n  Max. active sources: 256\n");

    log.logged.clear();
    device()->setGroupVolume(200, 0.5f);
    EXPECT_EQ(log.warned, "SoftAudioDevice groupId must be less than 128.");
    auto& soft = static_cast<SoftAudioDevice&>(*device());
    for (uint32_t group = 0; group < SoftAudioDevice::kGroupCount; ++group)
        ASSERT_EQ(soft.groupVolumeOf(group), 1.0f) << "group " << group << " changed";

    // A second start-up replaces the device: the first one's output is released before
    // the new one opens it.
    startup.initialise({"sonovarTool"});
    EXPECT_STREQ(device()->getDeviceName(), "SoftAudioDevice");
    EXPECT_NE(log.logged.find("Audio System\n"), std::string::npos);
}

TEST_F(AppStartupAudioTest, TheOutputThreadRunsThroughABatchCommandUntilTheDeviceGoes)
{
    auto platform = std::make_shared<VirtualAudioPlatform>(VirtualClock::Stepped);
    VirtualEndpointConfig endpoint;
    endpoint.id = "out";
    platform->addEndpoint(endpoint);
    platform->flushNotifications();
    installAudioPlatform(platform);
    TempDir dir;
    startup.initialise({"sonovarTool"});
    ASSERT_TRUE(platform->settle());
    // The batch command as start-up runs it (without the console sink it would leave).
    BatchMode batch;
    CapturedLog log;
    EXPECT_EQ(batch.run({"sonovarTool", "-file", dir.file("missing.kvt"), "-read"}), 1);

    platform->clearRendered("out");
    platform->tick(20 * VirtualAudioPlatform::kMillisecond);
    ASSERT_TRUE(platform->settle());
    EXPECT_GT(platform->renderedSamples("out").size(), 0u) << "the output keeps running after the command";

    // Releasing the device joins its thread: nothing is rendered any more.
    ProcessAudioDevice::instance().install(nullptr);
    platform->clearRendered("out");
    platform->tick(20 * VirtualAudioPlatform::kMillisecond);
    EXPECT_EQ(platform->renderedSamples("out").size(), 0u);
}

// The whole program with a virtual endpoint: the software device (its loader table warns
// of raw WAV data, the null device's does not) runs through a batch export, and the
// process ends normally with the device released at exit.
TEST(AppStartupAudioProcessTest, ABatchExportRunsOnTheSoftwareDeviceWhenAnOutputExists)
{
    TempDir dir;
    std::vector<int16_t> samples(4410);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<int16_t>((static_cast<int>(i) * 1000) % 20000 - 10000);
    writeFileBytes(dir.file("loop.wav"), pcm16Wav(samples, 1, 44100));
    writeFileBytes(dir.file("car.kvtp"),
                   "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<korvelSonovar><source><loops>"
                   "<loop filename=\"loop.wav\" rpmMin=\"800\" rpmMax=\"1600\" rpmRecorded=\"1000\"/></loops>"
                   "</source></korvelSonovar>\n");
    const std::string rawWarning = "Warning (performance): Raw audio format " + dir.file("loop.wav") + ".\n";
    const std::string wav = dir.file("played.wav");
    struct Case
    {
        std::string audio;
        bool software;
    } cases[] = {{"virtual:" + wav, true}, {"none", false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.audio);
        ProcessOptions options;
        options.environment = {"SONOVAR_AUDIO=" + c.audio};
        ProcessResult result = runTool({"-file", dir.file("car.kvtp"), "-export"}, options);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out.find(rawWarning) != std::string::npos, c.software) << result.out;
    }

    // Whatever the output played before the device went is a complete WAV file.
    if (pathExists(wav))
    {
        const std::string bytes = readFileBytes(wav);
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(le32At(bytes, 4), bytes.size() - 8);
        const size_t data = bytes.find("data");
        ASSERT_NE(data, std::string::npos);
        EXPECT_EQ(le32At(bytes, data + 4), bytes.size() - data - 8);
    }
}
