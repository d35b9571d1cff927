#include "synthesis/ProjectFile.h"

#include "base/Logger.h"
#include "base/PathUtil.h"
#include "base/xml/DomXMLFile.h"
#include "synthesis/HeldProjectParts.h"
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFileFormat.h"
#include "synthesis/ProjectPaths.h"

#include <tinyxml2.h>

#include <cmath>
#include <cstdint>
#include <strings.h>

namespace
{
const char* const kWriterName = "writeKVTP";
const char* const kFadeMaxTimeKey = "korvelSonovar.source.rpm#fadeMaxTimeMs";
const char* const kRuntimePathKey = "korvelSonovar.runtimePath#path";
const int kDefaultFadeMaxTimeMs = 3000;

// Another kind of XML document takes none of the project's keys.
bool hasProjectRoot(DomXMLFile& document)
{
    const tinyxml2::XMLElement* root = document.getDocument()->FirstChildElement();
    return root != nullptr && strcasecmp(root->Name(), kProjectRootName) == 0;
}

// The runtime path is stored relative to the project's folder: a project
// written into another folder names the same runtime file from there.
void moveRuntimePath(DomXMLFile& document, const std::string& fromProject, const std::string& toProject)
{
    const char* stored = document.get(kRuntimePathKey, false);
    if (stored == nullptr || *stored == '\0')
        return;
    const std::string resolved = resolveProjectFileName(fromProject, stored);
    document.set(kRuntimePathKey, projectRelativeFileName(toProject, resolved).c_str());
}
} // namespace

std::string projectFolderOf(const std::string& projectPath)
{
    std::string folder;
    getParentDirectory(projectPath, folder, true);
    return folder;
}

std::string resolveProjectFileName(const std::string& projectPath, const char* fileName)
{
    std::string resolved;
    resolveRelativePath(projectFolderOf(projectPath), fileName, resolved);
    return resolved;
}

std::string projectRelativeFileName(const std::string& projectPath, const std::string& filePath)
{
    std::string relative;
    makeProjectRelativePath(relative, projectFolderOf(projectPath), filePath);
    return relative;
}

void setReadableFloat(DomXMLFile& document, const char* key, float value, uint32_t decimals, float readerDefault)
{
    document.setFloat(key, std::isfinite(value) ? value : readerDefault, decimals);
}

void removeListEntriesFrom(DomXMLFile& document, const char* key)
{
    while (document.remove(key))
    {
    }
}

bool loadKVTP(const std::string& path, int mode, bool verbose, ProjectData& project, bool* complete)
{
    Logger* logger = Logger::instance();
    if (complete != nullptr)
        *complete = false;

    logger->error("Loading... '%s'.\n", path.c_str());
    DomXMLFile document;
    bool fileRead = false;
    if (!loadXmlDocumentFile(path, document, kProjectDataName, fileRead))
    {
        if (!fileRead)
            logger->error("Error: File '%s' does not exist.\n", path.c_str());
        return false;
    }
    // Another kind of XML document (preferences, presets) has none of the project's
    // parts and would load as an empty project, which a save would then write over it.
    if (!hasProjectRoot(document))
    {
        logger->error("Error: '%s' is not a KVTP file.\n", path.c_str());
        return false;
    }

    // All three are read whatever the mode, so the project holds every part that loads.
    const bool accelerationRead = project.acceleration.loadKvtp(path, document);
    const bool decelerationRead = project.deceleration.loadKvtp(path, document);
    const bool engineLoopsRead = project.engineLoops.loadKVTP(path, document);
    if (!accelerationRead)
        project.heldParts.hold(HeldProjectParts::Part::AccelerationRamp, document, path);
    if (!decelerationRead)
        project.heldParts.hold(HeldProjectParts::Part::DecelerationRamp, document, path);
    // A list with a loop that did not load, or that stopped at a loop that does not fit.
    if (!engineLoopsRead)
        project.heldParts.hold(HeldProjectParts::Part::EngineLoops, document, path);

    bool engineDataValid = false;
    const char* modeName = "LOOP";
    if (mode == 1)
    {
        engineDataValid = accelerationRead || decelerationRead;
        modeName = "GRANULAR";
    }
    else if (mode == 2)
    {
        engineDataValid = engineLoopsRead;
    }
    else
    {
        engineDataValid = accelerationRead || decelerationRead || engineLoopsRead;
    }
    if (!engineDataValid)
    {
        logger->error("Error: Invalid engine data (mode=%s).\n", modeName);
        logger->error("Error loading file: '%s'.\n", path.c_str());
        return false;
    }

    if (!project.start.readXML(path, document) || !project.stop.readXML(path, document) ||
        !project.startAlternative.readXML(path, document) || !project.load.loadKvtp(path, document))
    {
        logger->error("Error loading file: '%s'.\n", path.c_str());
        return false;
    }

    project.fadeMaxTimeMs = document.getInt(kFadeMaxTimeKey, kDefaultFadeMaxTimeMs);

    const bool exhaustLoopsRead = project.exhaustLoops.loadKVTP(path, document);
    if (!exhaustLoopsRead)
    {
        logger->warning("Error when loading exhaust datas.\n");
        project.heldParts.hold(HeldProjectParts::Part::ExhaustLoops, document, path);
    }
    // The exhaust load simulation names no recording: it is read whether or not the loops loaded.
    const bool exhaustLoadRead = project.loadExhaust.loadKvtp(path, document);
    // Read only in part: the file's own stays.
    if (!exhaustLoadRead)
        project.heldParts.hold(HeldProjectParts::Part::ExhaustLoad, document, path);
    project.heldParts.takeFingerprints(project);

    logger->error("OK: '%s'.\n", path.c_str());
    if (verbose)
        project.dump();
    if (complete != nullptr)
        *complete = accelerationRead && decelerationRead && engineLoopsRead && exhaustLoopsRead && exhaustLoadRead;
    return true;
}

bool writeKVTP(const std::string& path, const std::string& basePath, const ProjectData& project,
               std::vector<std::string>* notWritten)
{
    Logger* logger = Logger::instance();
    logger->log("Writing... '%s'.\n", path.c_str());
    std::string text;
    if (!printKVTP(path, basePath, project, text, notWritten))
        return false;
    return saveXmlText(text, path.c_str(), kWriterName);
}

bool writeKVTP(const std::string& path, const ProjectData& project, std::vector<std::string>* notWritten)
{
    return writeKVTP(path, path, project, notWritten);
}

bool printKVTP(const std::string& path, const ProjectData& project, std::string& text,
               std::vector<std::string>* notWritten)
{
    return printKVTP(path, path, project, text, notWritten);
}

bool printKVTP(const std::string& path, const std::string& basePath, const ProjectData& project, std::string& text,
               std::vector<std::string>* notWritten)
{
    Logger* logger = Logger::instance();
    if (notWritten != nullptr)
        notWritten->clear();
    if (path.empty())
    {
        logger->error("Error: %s: output file not set.\n", kWriterName);
        return false;
    }

    // Updating the project's own document keeps whatever this writer does not know
    // (runtimePath, ...). Another project's file at path gives nothing of itself:
    // its ramps would come back with this project on the next load.
    DomXMLFile document;
    bool fileRead = false;
    const bool updateInPlace = !basePath.empty() &&
                               loadXmlDocumentFile(basePath, document, kProjectDataName, fileRead) &&
                               hasProjectRoot(document);
    if (!updateInPlace && !document.create(kProjectRootName))
    {
        logger->error("Error: %s: Cannot create XML.\n", kWriterName);
        return false;
    }
    if (updateInPlace && projectFolderOf(basePath) != projectFolderOf(path))
        moveRuntimePath(document, basePath, path);

    // A part that refuses leaves what it wrote so far and does not stop the others.
    // A part that did not load and was not replaced since is written as the file had it.
    const HeldProjectParts& held = project.heldParts;
    const bool accelerationHeld = held.writeHeld(HeldProjectParts::Part::AccelerationRamp, path, document, project);
    if (!accelerationHeld)
        project.acceleration.writeKvtp(path, document);
    const bool decelerationHeld = held.writeHeld(HeldProjectParts::Part::DecelerationRamp, path, document, project);
    if (!decelerationHeld)
        project.deceleration.writeKvtp(path, document);
    // The ramp writers write the FFT size after their ramp; a held ramp is not written by them.
    if ((accelerationHeld || decelerationHeld) && !document.has(kProjectFftWindowSizeKey, nullptr))
        document.setInt(kProjectFftWindowSizeKey, project.acceleration.fftWindowSize);
    if (!held.writeHeld(HeldProjectParts::Part::EngineLoops, path, document, project))
        project.engineLoops.writeKVTP(path, document, notWritten);
    if (!held.writeHeld(HeldProjectParts::Part::ExhaustLoops, path, document, project))
        project.exhaustLoops.writeKVTP(path, document, notWritten);
    project.start.writeXML(path, document);
    project.startAlternative.writeXML(path, document);
    project.stop.writeXML(path, document);
    FadeSettings::writeKvtp(path, document, project.fadeMaxTimeMs);
    KVTPXmlHandler::writeLoadDataToKvtp(path, document, project.load);
    if (!held.writeHeld(HeldProjectParts::Part::ExhaustLoad, path, document, project))
        KVTPXmlHandler::writeLoadDataToKvtp(path, document, project.loadExhaust);

    text = printXmlDocument(document.getDocument());
    return true;
}

bool FadeSettings::writeKvtp(const std::string& projectPath, DomXMLFile& document, int fadeMaxTimeMs)
{
    if (projectPath.empty())
    {
        Logger::instance()->error("Error: %s: output file not set.\n", "FadeSettings");
        return false;
    }
    document.setInt(kFadeMaxTimeKey, fadeMaxTimeMs);
    return true;
}
