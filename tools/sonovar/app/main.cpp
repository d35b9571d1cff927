#include "audio/ProcessAudioDevice.h"
#include "base/Logger.h"
#include "base/io/FileSystem.h"
#include "base/io/net/TrustedCertificates.h"
#include "sonovar/app/AppStartup.h"
#include "sonovar/app/BatchMode.h"
#include "sonovar/app/TessaroApp.h"
#include "sonovar/app/ToolkitSetup.h"

#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(TessaroApp);

int main(int argc, char** argv)
{
    // Process-wide objects are released at exit in the reverse order of their
    // creation: the logger first, then the trusted certificates, the audio device (its
    // output thread stops), the file system last.
    FileSystem::instance();
    ProcessAudioDevice::instance();
    trustedCertificates();
    Logger::instance();

    // Arguments are UTF-8 bytes on this platform and name files as they are: taken
    // unchanged, never narrowed to ASCII (a narrowed name can name another file).
    std::vector<std::string> args(argv, argv + argc);

    // Batch mode never starts the window toolkit, so it runs without a display.
    if (argc > 2)
    {
        AppStartup startup;
        startup.initialise(args);
        startup.exit();
        return startup.getExitCode();
    }
    prepareToolkit();
    wxApp::SetInstance(new TessaroApp(args));
    return wxEntry(argc, argv);
}
