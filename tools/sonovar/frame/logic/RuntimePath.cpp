#include "sonovar/frame/logic/RuntimePath.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/io/AtomicFileWriter.h"
#include "base/io/FileUtil.h"
#include "base/xml/DomXMLFile.h"
#include "base/xml/TinyXMLPrinter.h"
#include "platform/PlatformFileSystem.h"
#include "synthesis/ProjectPaths.h"

#include <cstdio>
#include <memory>
#include <strings.h>

namespace
{
const char* const kWriterName = "writeRuntimepathKVTP";
const char* const kRootName = "korvelSonovar";

bool hasProjectFileExtension(const std::string& path)
{
    static const char kExtension[] = ".kvtp";
    const size_t length = sizeof(kExtension) - 1;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    return path.size() >= nameStart + length &&
           strcasecmp(path.c_str() + path.size() - length, kExtension) == 0;
}
}

std::string makeDefaultRuntimePath(const std::string& projectPath)
{
    std::string folder;
    getParentDirectory(projectPath, folder, true);
    std::string name;
    getFileName(projectPath, name, false);
    return folder + name + ".kvt";
}

bool replacesProjectFile(const std::string& runtimePath, const std::string& projectPath)
{
    if (hasProjectFileExtension(runtimePath))
        return true;
    std::string target;
    if (platformFollowLinks(runtimePath.c_str(), target) && hasProjectFileExtension(target))
        return true;
    if (projectPath.empty())
        return false;
    if (isSameFile(runtimePath.c_str(), projectPath.c_str()))
        return true;
    // A project not written yet: the same name, however it is spelled.
    std::string runtime;
    std::string project;
    canonicalizePath(runtimePath, runtime);
    canonicalizePath(projectPath, project);
    return runtime == project;
}

std::string runtimeExportFailure(const std::string& runtimePath)
{
    if (getPathType(runtimePath.c_str()) == 2)
        return runtimePath + "\nThis is a folder: the runtime file cannot be written in its place.";
    return runtimePath + "\nSee Log for details.";
}

bool writeRuntimePath(const std::string& projectPath, const std::string& runtimePath)
{
    Logger* logger = Logger::instance();
    if (projectPath.empty())
    {
        logger->error("Error: %s: output file not set.\n", kWriterName);
        return false;
    }

    DomXMLFile document;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (readWholeFile(projectPath.c_str(), data, size))
    {
        const std::unique_ptr<uint8_t[]> owned(data);
        document.loadFromMemory(reinterpret_cast<const char*>(data), size, "KVTP data");
    }
    else
    {
        logger->warning("Error %s\n", projectPath.c_str());
    }
    if (!document.isValid())
    {
        logger->error("Error: %s: Empty data.\n", kWriterName);
        return false;
    }

    char element[64];
    std::snprintf(element, sizeof element, "%s.runtimePath", kRootName);
    char key[80];
    std::snprintf(key, sizeof key, "%s#path", element);
    std::string folder;
    getParentDirectory(projectPath, folder, true);
    std::string relative;
    makeProjectRelativePath(relative, folder, runtimePath);
    document.set(key, relative.c_str());

    TinyXMLPrinter printer(document.usesCrlf());
    document.getDocument()->Accept(&printer);
    const std::string& text = printer.output();
    AtomicFileWriter file(projectPath);
    if (!file.open())
    {
        logger->log("Error: %s: No output file %s\n", kWriterName, projectPath.c_str());
        return false;
    }
    if (!file.write(text.data(), text.size()) || !file.commit())
    {
        logger->log("Error: %s: Cannot open file %s\n", kWriterName, projectPath.c_str());
        return false;
    }
    return true;
}
