#include "sonovar/app/AppStartup.h"

#include "base/StdOutLogSink.h"
#include "base/Logger.h"
#include "base/io/FileSystem.h"
#include "base/io/NativeFileLoader.h"
#include "base/io/net/HttpsClient.h"
#include "sonovar/app/AppInfo.h"
#include "sonovar/app/BatchMode.h"

namespace
{
void registerNativeFileLoader()
{
    FileSystem::instance().addFileLoader(new NativeFileLoader(-1, "", "", ""));
}
}

void AppStartup::initialise(const std::vector<std::string>& args)
{
    m_exitCode = -1;
    m_title = makeAppTitle();

    // The process-wide audio device (software device, or the null device when
    // it fails) is created here once the audio engine exists.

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
