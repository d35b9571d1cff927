#include "base/Logger.h"
#include "base/io/FileSystem.h"
#include "base/io/net/TrustedCertificates.h"
#include "sonovar/app/AppStartup.h"
#include "sonovar/app/BatchMode.h"
#include "sonovar/app/TessaroApp.h"

wxIMPLEMENT_APP_NO_MAIN(TessaroApp);

int main(int argc, char** argv)
{
    // Process-wide objects are released at exit in the reverse order of their
    // creation: the logger first, then the trusted certificates, the file system last.
    FileSystem::instance();
    trustedCertificates();
    Logger::instance();

    // Batch mode never starts the window toolkit, so it runs without a display.
    if (argc > 2)
    {
        std::vector<std::string> args;
        for (int i = 0; i < argc; ++i)
            args.push_back(toNarrowArgument(argv[i]));
        AppStartup startup;
        startup.initialise(args);
        startup.exit();
        return startup.getExitCode();
    }
    return wxEntry(argc, argv);
}
