#include "sonovar/app/AppStartup.h"

#include "audio/NullAudioDevice.h"
#include "audio/ProcessAudioDevice.h"
#include "audio/SoftAudioDevice.h"
#include "base/StdOutLogSink.h"
#include "base/Logger.h"
#include "base/io/FileSystem.h"
#include "base/io/NativeFileLoader.h"
#include "base/io/net/HttpsClient.h"
#include "platform/AudioPlatform.h"
#include "sonovar/app/AppInfo.h"
#include "sonovar/app/BatchMode.h"

namespace
{
// The software device on the default output, or the silent null device when that
// output cannot start or none was asked for.
void installAudioDevice()
{
    ProcessAudioDevice& processDevice = ProcessAudioDevice::instance();
    // The previous device releases its output before a new one opens it.
    processDevice.install(nullptr);
    const AudioDeviceSettings settings;
    IAudioDevice* device = new SoftAudioDevice();
    if (!device->init(settings) || device->hasFailed())
    {
        // Asked for, the silent device is no failure.
        if (isAudioOutputNone())
            Logger::instance()->log("No sound output chosen (SONOVAR_AUDIO=none): using the NULL device.\n");
        else
            Logger::instance()->log("Warning: Failed to initialize sound system. Defaulting to NULL device.\n");
        delete device;
        device = new NullAudioDevice();
        device->init(settings);
    }
    processDevice.install(device);
}

void registerNativeFileLoader()
{
    FileSystem::instance().addFileLoader(new NativeFileLoader(-1, "", "", ""));
}
}

void AppStartup::initialise(const std::vector<std::string>& args)
{
    m_exitCode = -1;
    m_title = makeAppTitle();

    installAudioDevice();

    registerNativeFileLoader();

    initHttpsClient();

    if (args.size() > 2)
    {
        // Stays registered until the process ends.
        static StdOutLogSink consoleSink;
        Logger::instance()->addSink(&consoleSink);
        BatchMode batch;
        m_exitCode = batch.run(args);
        return;
    }
    if (args.size() == 2)
        m_projectPath = args[1];
}

void AppStartup::exit()
{
    releaseHttpsClient();
}
