#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class DomXMLFile;
class ProjectData;

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
}

// The parts of a project file that did not load, kept as they stand in the file
// so that a save writes them back unchanged: a ramp or a loop list whose
// recording failed, and the exhaust load simulation left at its reset values
// when the exhaust loops fail. Each part also keeps how the project printed it
// right after the load; as long as the project still prints it that way the
// designer has not replaced it, and the file's own element is written instead.
class HeldProjectParts
{
public:
    enum class Part
    {
        AccelerationRamp,
        DecelerationRamp,
        EngineLoops,
        ExhaustLoops,
        ExhaustLoad,
    };

    HeldProjectParts();
    ~HeldProjectParts();
    HeldProjectParts(const HeldProjectParts& other);
    HeldProjectParts& operator=(const HeldProjectParts& other);

    // Keeps a copy of the part's element in the loaded document (or that it is
    // absent). projectPath is the file the document was read from: stored
    // file names are relative to its folder.
    void hold(Part part, DomXMLFile& loaded, const std::string& projectPath);

    // Takes what the project holds now for each held part as its unreplaced state.
    void takeFingerprints(const ProjectData& project);

    // When the part is held and the project has not replaced it, writes the
    // kept element in place of the part's element of document (removes it when
    // the file had none) and returns true; false leaves the part to its writer.
    // path is the file the document is written to.
    bool writeHeld(Part part, const std::string& path, DomXMLFile& document, const ProjectData& project) const;

    // Stops holding the parts the project has replaced.
    void releaseReplaced(const ProjectData& project);

    // The loops of a held loop list as the file has them; 0 when the part is
    // not held or the file had no list.
    size_t loopCount(Part part) const;

    bool empty() const { return m_parts.empty(); }
    bool holds(Part part) const { return find(part) != nullptr; }
    void clear();

    // The held parts in plain words ("engine loops", ...), in file order.
    std::vector<std::string> partNames() const;
    static const char* partName(Part part);

private:
    struct HeldPart
    {
        Part part;
        // In m_document; null when the file had no element for the part.
        tinyxml2::XMLElement* original = nullptr;
        std::string fingerprint;
    };

    const HeldPart* find(Part part) const;
    bool isUnreplaced(const HeldPart& held, const ProjectData& project) const;

    std::unique_ptr<tinyxml2::XMLDocument> m_document;
    std::vector<HeldPart> m_parts;
    std::string m_projectPath;
};
