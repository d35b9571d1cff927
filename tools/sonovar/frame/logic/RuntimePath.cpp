/*
 * Chooses, checks and records the path a project is exported to. The check for a project file in
 * the way goes from the name, through the links and the content behind them, to the identity and
 * spelling of the open project, and stops at the first match. Recording the path parses the whole
 * project, changes one attribute and writes the document back through an atomic writer.
 */
#include "sonovar/frame/logic/RuntimePath.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/io/AtomicFileWriter.h"
#include "base/io/FileUtil.h"
#include "base/xml/DomXMLFile.h"
#include "base/xml/TinyXMLPrinter.h"
#include "platform/PlatformFileSystem.h"
#include "synthesis/ProjectPaths.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <strings.h>

namespace
{
const char* const kWriterName = "writeRuntimepathKVTP";
// Used both to recognise a project file and to build the key of its path attribute.
const char* const kRootName = "korvelSonovar";

bool hasProjectFileExtension(const std::string& path)
{
    static const char kExtension[] = ".kvtp";
    // 5, as sizeof also counts the terminating zero.
    const size_t length = sizeof(kExtension) - 1;
    const size_t slash = path.rfind('/');
    const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    // Measured from the start of the file name, so the extension must lie wholly in the last
    // component; the size test also keeps the pointer below from starting before the string.
    return path.size() >= nameStart + length &&
           strcasecmp(path.c_str() + path.size() - length, kExtension) == 0;
}

// Skips what may stand before an XML document's root element: a byte order
// mark, white space, the declaration, processing instructions, comments and a
// document type. False when the text ends first.
bool skipToRootElement(const std::string& text, size_t& at)
{
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        at = 3;
    for (;;)
    {
        while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
            ++at;
        const char* end = nullptr;
        // A comment has to be told apart before "<!", or it would end at the first '>' inside its
        // text.
        if (text.compare(at, 2, "<?") == 0)
            end = "?>";
        else if (text.compare(at, 4, "<!--") == 0)
            end = "-->";
        else if (text.compare(at, 2, "<!") == 0)
            end = ">";
        else
            return at < text.size();
        // The search starts after the two opening characters, or the '?' of "<?>" would serve as
        // part of its own end.
        const size_t found = text.find(end, at + 2);
        if (found == std::string::npos)
            return false;
        at = found + std::strlen(end);
    }
}

// Whether the file at path holds a project document, whatever its name: its
// root element is the project's.
bool holdsProjectDocument(const std::string& path)
{
    if (getPathType(path.c_str()) != 1)
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    std::string text(4096, '\0');
    // Cut to the bytes read, so that a short file is not followed by zeros. A root element that
    // begins past the first 4096 bytes is not found.
    text.resize(std::fread(&text[0], 1, text.size(), file));
    std::fclose(file);
    size_t at = 0;
    if (!skipToRootElement(text, at) || text[at] != '<')
        return false;
    const size_t nameLength = std::strlen(kRootName);
    if (text.size() < at + 1 + nameLength || strncasecmp(text.c_str() + at + 1, kRootName, nameLength) != 0)
        return false;
    // The name must end here: "<korvelSonovar2>" is another element. A text that stops right after
    // the name still counts.
    const size_t after = at + 1 + nameLength;
    return after == text.size() || text[after] == '>' || text[after] == '/' ||
           std::isspace(static_cast<unsigned char>(text[after]));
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
    if (platformFollowLinks(runtimePath.c_str(), target) &&
        (hasProjectFileExtension(target) || holdsProjectDocument(target)))
        return true;
    // With no open project only the tests above apply.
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
        // Takes over the buffer of readWholeFile and frees it at the end of this block, after the
        // parse.
        const std::unique_ptr<uint8_t[]> owned(data);
        document.loadFromMemory(reinterpret_cast<const char*>(data), size, "KVTP data");
    }
    else
    {
        logger->warning("Error %s\n", projectPath.c_str());
    }
    // A failed read ends here too: nothing was loaded, and the function returns before the project
    // file is opened for writing.
    if (!document.isValid())
    {
        logger->error("Error: %s: Empty data.\n", kWriterName);
        return false;
    }

    char element[64];
    std::snprintf(element, sizeof element, "%s.runtimePath", kRootName);
    // Gives "korvelSonovar.runtimePath#path".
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
    // A failed write skips commit(), so the old project file stays in place.
    if (!file.write(text.data(), text.size()) || !file.commit())
    {
        logger->log("Error: %s: Cannot open file %s\n", kWriterName, projectPath.c_str());
        return false;
    }
    return true;
}
