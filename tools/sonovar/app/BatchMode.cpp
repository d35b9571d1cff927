#include "sonovar/app/BatchMode.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/io/FileUtil.h"
#include "platform/PlatformFileSystem.h"
#include "sonovar/frame/logic/RuntimePath.h"
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/RuntimeData.h"
#include "synthesis/RuntimeFile.h"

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

// "<folder>/<name>.kvt" beside the project; a bare file name without a folder.
std::string runtimeFileNameFor(const std::string& projectPath)
{
    std::string folder;
    getParentDirectory(projectPath, folder, true);
    std::string name;
    getFileName(projectPath, name, false);
    return folder + name + ".kvt";
}

// Names what did not load and the files refused, so the designer knows what to mend.
void reportPartsNotLoaded(const char* refusal, const std::string& path, const ProjectData& project)
{
    std::string parts;
    for (const std::string& part : project.heldParts.partNames())
        parts += (parts.empty() ? "" : ", ") + part;
    Logger::instance()->error("Error: %s '%s': parts of the project did not load: %s.\n", refusal, path.c_str(),
                              parts.c_str());
    for (const std::string& refused : project.refusedFiles())
        Logger::instance()->error("Error: %s\n", refused.c_str());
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
    RuntimeData container;
    return importRuntimeData(m_path, container) ? 0 : 1;
}

int BatchMode::runExport()
{
    // A project named like its runtime file ("car.kvt") would be overwritten by it.
    const std::string runtimePath = runtimeFileNameFor(m_path);
    if (runtimePath == m_path || isSameFile(runtimePath.c_str(), m_path.c_str()))
    {
        Logger::instance()->error("Error: The runtime file '%s' would replace the project '%s'.\n", runtimePath.c_str(),
                                  m_path.c_str());
        return 1;
    }
    // Another project file there, or a link to one (dangling or not), would be
    // replaced by the runtime file; the window refuses such a name too.
    if (replacesProjectFile(runtimePath, m_path))
    {
        if (platformIsLink(runtimePath.c_str()))
        {
            std::string target;
            platformFollowLinks(runtimePath.c_str(), target);
            Logger::instance()->error("Error: The runtime file '%s' is a link to the project file '%s': nothing is "
                                      "written through it.\n",
                                      runtimePath.c_str(), target.c_str());
        }
        else
        {
            Logger::instance()->error("Error: The runtime file '%s' is a project file: nothing is written over it.\n",
                                      runtimePath.c_str());
        }
        return 1;
    }
    ProjectData project;
    bool complete = false;
    if (!loadKVTP(m_path, 0, m_verbose, project, &complete))
    {
        Logger::instance()->error("Error: Loading '%s'\n", m_path.c_str());
        return 1;
    }
    // A runtime file without the parts that did not load would play a different
    // engine: none is written, and an existing one stays as it was.
    if (!complete)
    {
        reportPartsNotLoaded("Not exporting", m_path, project);
        return 1;
    }
    // A loaded project holds no extracted grains, so mode 1 normally writes
    // nothing and mode 2 writes the file when the project has engine loops.
    bool written = exportRuntimeData(runtimePath, project, 1, false);
    written = exportRuntimeData(runtimePath, project, 2, false) || written;
    return written ? 0 : 1;
}

int BatchMode::runUpdate()
{
    ProjectData project;
    bool complete = false;
    if (!loadKVTP(m_path, 0, m_verbose, project, &complete))
    {
        Logger::instance()->error("Error: Loading '%s'\n", m_path.c_str());
        return 1;
    }
    // Writing back a project whose parts did not all load would drop them from the file.
    if (!complete)
    {
        reportPartsNotLoaded("Not writing", m_path, project);
        return 1;
    }
    if (!writeKVTP(m_path, project))
    {
        Logger::instance()->error("Error: Writing '%s'\n", m_path.c_str());
        return 1;
    }
    return 0;
}
