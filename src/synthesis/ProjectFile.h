#pragma once

#include <string>
#include <vector>

class DomXMLFile;
class LoadSimulationSettings;
class ProjectData;

// The project file (.kvtp): an XML document with the root "korvelSonovar" that
// holds the designer's settings and the names of the recordings, never sound
// data. Each settings class reads and writes its own part of the document.

// Reads the project at path into project, which the caller passes fresh and
// discards on failure. mode 0 accepts any project, 1 needs a granular ramp, 2
// needs engine loops. Some parts may fail without failing the load (a ramp the
// mode does not need, the exhaust loops and their load simulation); complete,
// when given, is true only when every part the file refers to was read, so a
// caller that writes the project back knows that nothing would be lost.
bool loadKVTP(const std::string& path, int mode, bool verbose, ProjectData& project, bool* complete = nullptr);

// Writes the project to path. The document updated is that of basePath, the
// file the project was read from or last written to, so that what this writer
// does not know survives; an empty basePath (a project that has no file yet)
// or a base that cannot be read gives a new document. Whatever path held
// before is never taken over, unless it is the base. The file is replaced
// only once the whole text is written. The parts held from a load that were
// not replaced since are written as the loaded file had them
// (ProjectData::heldParts). False when the path is empty or the file cannot be
// written; parts that refuse to be written are reported by them, and
// notWritten, when given, names what the project holds that the file does not
// get (a loop without a file name, "engine loop at 1500 RPM").
bool writeKVTP(const std::string& path, const std::string& basePath, const ProjectData& project,
               std::vector<std::string>* notWritten = nullptr);
// Writes the project back into its own file at path (the base is path).
bool writeKVTP(const std::string& path, const ProjectData& project, std::vector<std::string>* notWritten = nullptr);

// The text writeKVTP would write to path now, without writing it. False when
// the path is empty.
bool printKVTP(const std::string& path, const std::string& basePath, const ProjectData& project, std::string& text,
               std::vector<std::string>* notWritten = nullptr);
bool printKVTP(const std::string& path, const ProjectData& project, std::string& text,
               std::vector<std::string>* notWritten = nullptr);

// The writer of ProjectData::fadeMaxTimeMs (source.rpm#fadeMaxTimeMs).
class FadeSettings
{
public:
    static bool writeKvtp(const std::string& projectPath, DomXMLFile& document, int fadeMaxTimeMs);
};

// The writer of a load simulation ("load" or "loadExhaust", by isEngine); its
// reader is LoadSimulationSettings::loadKvtp.
class KVTPXmlHandler
{
public:
    // Load points without equalizer bands are written with the shared bands
    // at 0 dB, so the reader accepts the section again.
    static bool writeLoadDataToKvtp(const std::string& projectPath, DomXMLFile& document,
                                    const LoadSimulationSettings& settings);
};
