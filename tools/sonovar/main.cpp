#include "base/io/FileSystem.h"
#include "sonovar/AppStartup.h"
#include "sonovar/TessaroApp.h"

#include <string>
#include <vector>

wxIMPLEMENT_APP_NO_MAIN(TessaroApp);

int main(int argc, char** argv)
{
    // The file system is created before anything else so that it is released last.
    FileSystem::instance();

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
    wxApp::SetInstance(new TessaroApp(args));
    return wxEntry(argc, argv);
}
