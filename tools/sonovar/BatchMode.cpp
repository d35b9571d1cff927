#include "sonovar/BatchMode.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/Utf8Util.h"

#include <cstring>

const char* const kBatchUsageText =
    "Usage:\n"
    "sonovarTool -file [PROJECT_FILE] [-export -v]\n"
    "Options:\n"
    "       -file <PROJECT_FILE>            project file in kvtp/kvt format\n"
    "       -export, optional               exports file to kvt format\n"
    "       -read, optional                 prints kvt content\n"
    "       -update                         updates kvtp file to current tool version\n"
    "       -v verbose, optional\n";

std::string toNarrowArgument(const char* utf8)
{
    std::string out;
    while (*utf8 != '\0')
    {
        uint32_t length = utf8SequenceLength(utf8);
        if (length == 1)
        {
            out += *utf8;
            ++utf8;
            continue;
        }
        out += '_';
        utf8 += length == 0 ? 1 : length;
    }
    return out;
}

void attachConsole()
{
}

namespace
{
bool hasArgument(const std::vector<std::string>& args, const char* name)
{
    for (const std::string& arg : args)
    {
        if (arg == name)
            return true;
    }
    return false;
}

// Part of "-read", "-export" and "-update" that needs the project and runtime
// containers, which this build does not have yet.
int reportUnavailable(const char* action)
{
    Logger::instance()->error("Error: Batch action '%s' is not available yet.\n", action);
    return 1;
}
}

int BatchMode::run(const std::vector<std::string>& args)
{
    attachConsole();

    size_t fileIndex = args.size();
    for (size_t i = 0; i + 1 < args.size(); ++i)
    {
        if (args[i] == "-file")
        {
            fileIndex = i + 1;
            break;
        }
    }
    if (fileIndex >= args.size())
        return 1;

    std::string path = args[fileIndex];
    normalizeSlashes(path);
    canonicalizePath(path, m_path);

    m_verbose = hasArgument(args, "-v");
    if (hasArgument(args, "-read"))
        return runRead();
    if (hasArgument(args, "-export"))
        return runExport();
    if (hasArgument(args, "-update"))
        return runUpdate();

    Logger::instance()->log("Operation aborted due to errors.\n");
    Logger::instance()->logText(kBatchUsageText, static_cast<uint32_t>(std::strlen(kBatchUsageText)));
    return 1;
}

int BatchMode::runRead()
{
    // The runtime-file reader prints the file here; its outcome does not change the exit code.
    return reportUnavailable("-read");
}

int BatchMode::runExport()
{
    // Loads the project, then exports mode 1 and mode 2 to "<folder>/<name>.kvt".
    return reportUnavailable("-export");
}

int BatchMode::runUpdate()
{
    // Loads the project and writes it back to the same file.
    return reportUnavailable("-update");
}
