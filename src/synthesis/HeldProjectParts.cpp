/*
 * Keeps XML elements of a project file and writes them back in place of what the project itself
 * would print. hold deep-copies an element, takeFingerprints records the text the project's own
 * writer gives for that part, and writeHeld and releaseReplaced later print it again and compare:
 * equal text means the kept element still stands. So the fingerprints have to be taken after the
 * last hold and before the project is edited. The copies live in one document owned by the object,
 * and the list of parts points into it.
 */
#include "synthesis/HeldProjectParts.h"

#include "base/xml/DomXMLFile.h"
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/ProjectFileFormat.h"

#include <tinyxml2.h>

namespace
{
// The same key finds the element in the loaded file, in the scratch print and in the file being
// written, so it has to match the place the part's writer uses.
const char* heldPartKey(HeldProjectParts::Part part)
{
    switch (part)
    {
    case HeldProjectParts::Part::AccelerationRamp:
        return "korvelSonovar.source.accelerationRamp";
    case HeldProjectParts::Part::DecelerationRamp:
        return "korvelSonovar.source.decelerationRamp";
    case HeldProjectParts::Part::EngineLoops:
        return "korvelSonovar.source.loops";
    case HeldProjectParts::Part::ExhaustLoops:
        return "korvelSonovar.source.loopsExhaust";
    case HeldProjectParts::Part::ExhaustLoad:
        return "korvelSonovar.loadExhaust";
    }
    return "";
}

// The part as its writer prints it for the project at projectPath; empty when
// the writer leaves no element.
std::string heldPartText(HeldProjectParts::Part part, const std::string& projectPath, const ProjectData& project)
{
    // A new document for each print, so that nothing left from another part or an earlier print
    // can enter the text that is compared.
    DomXMLFile scratch;
    if (!scratch.create(kProjectRootName))
        return std::string();
    switch (part)
    {
    case HeldProjectParts::Part::AccelerationRamp:
        project.acceleration.writeKvtp(projectPath, scratch);
        break;
    case HeldProjectParts::Part::DecelerationRamp:
        project.deceleration.writeKvtp(projectPath, scratch);
        break;
    case HeldProjectParts::Part::EngineLoops:
        project.engineLoops.writeKVTP(projectPath, scratch);
        break;
    case HeldProjectParts::Part::ExhaustLoops:
        project.exhaustLoops.writeKVTP(projectPath, scratch);
        break;
    case HeldProjectParts::Part::ExhaustLoad:
        KVTPXmlHandler::writeLoadDataToKvtp(projectPath, scratch, project.loadExhaust);
        break;
    }
    const tinyxml2::XMLElement* element = scratch.resolvePath(heldPartKey(part), false, nullptr, nullptr);
    if (element == nullptr)
        return std::string();
    tinyxml2::XMLPrinter printer;
    element->Accept(&printer);
    return printer.CStr();
}

// File names are stored relative to the project's folder: a copy written into
// a project in another folder names the same files from there.
void moveHeldFileNames(tinyxml2::XMLElement* element, const std::string& fromProject, const std::string& toProject)
{
    if (const char* name = element->Attribute("filename"))
    {
        // Resolved against the old project first, because the stored name has a meaning only from
        // that folder; the result can then be expressed from the new one.
        const std::string resolved = resolveProjectFileName(fromProject, name);
        element->SetAttribute("filename", projectRelativeFileName(toProject, resolved).c_str());
    }
    // The recursion reaches names at any depth, such as those on the loops inside a loop list.
    for (tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement())
        moveHeldFileNames(child, fromProject, toProject);
}
} // namespace

// The other constructor delegates here, so m_document is set in every new object and the methods
// use it without a null check.
HeldProjectParts::HeldProjectParts() : m_document(new tinyxml2::XMLDocument())
{
}

// Defined here because the header only declares XMLDocument, and the unique_ptr needs the complete
// type to delete it.
HeldProjectParts::~HeldProjectParts() = default;

HeldProjectParts::HeldProjectParts(const HeldProjectParts& other) : HeldProjectParts()
{
    *this = other;
}

HeldProjectParts& HeldProjectParts::operator=(const HeldProjectParts& other)
{
    // Without this, clear() would destroy the very elements that are about to be copied.
    if (this == &other)
        return *this;
    clear();
    m_projectPath = other.m_projectPath;
    for (const HeldPart& held : other.m_parts)
    {
        HeldPart copy{held.part, nullptr, held.fingerprint};
        // A node belongs to the document that made it, so the element is cloned into this object's
        // own document; a copied pointer would dangle once other is gone. A null original stays
        // null, since it records that the file had no element.
        if (held.original != nullptr)
            copy.original = m_document->InsertEndChild(held.original->DeepClone(m_document.get()))->ToElement();
        m_parts.push_back(copy);
    }
    return *this;
}

void HeldProjectParts::hold(Part part, DomXMLFile& loaded, const std::string& projectPath)
{
    // The first hold of a part wins; a repeated one changes nothing, not even the stored path.
    if (find(part) != nullptr)
        return;
    m_projectPath = projectPath;
    HeldPart held{part, nullptr, std::string()};
    const tinyxml2::XMLElement* element = loaded.resolvePath(heldPartKey(part), false, nullptr, nullptr);
    if (element != nullptr)
        held.original = m_document->InsertEndChild(element->DeepClone(m_document.get()))->ToElement();
    // Kept in file order, as the names are listed.
    auto at = m_parts.begin();
    // The enum's order is the file order. With DecelerationRamp and ExhaustLoad held, ExhaustLoops
    // is inserted between them.
    while (at != m_parts.end() && at->part < part)
        ++at;
    m_parts.insert(at, held);
}

void HeldProjectParts::takeFingerprints(const ProjectData& project)
{
    // Printed with the same path that isUnreplaced uses later; another folder could change the
    // relative file names and make an untouched part look replaced.
    for (HeldPart& held : m_parts)
        held.fingerprint = heldPartText(held.part, m_projectPath, project);
}

bool HeldProjectParts::writeHeld(Part part, const std::string& path, DomXMLFile& document,
                                 const ProjectData& project) const
{
    const HeldPart* held = find(part);
    if (held == nullptr || !isUnreplaced(*held, project))
        return false;
    const char* const key = heldPartKey(part);
    // The file had no such element, so whatever the document holds at the key goes; the result is
    // true even when there was nothing to remove, because the part is settled either way.
    if (held->original == nullptr)
    {
        document.remove(key);
        return true;
    }
    // Found or made where the writers put the part, so it keeps its place in
    // an existing file and its order in a new one; then swapped for the copy.
    tinyxml2::XMLElement* placeholder = document.resolvePath(key, true, nullptr, nullptr);
    if (placeholder == nullptr || placeholder->Parent() == nullptr)
        return false;
    // Cloned into the target document, as tinyxml2 does not insert a node of another document.
    tinyxml2::XMLElement* copy = held->original->DeepClone(document.getDocument())->ToElement();
    // Only the folders are compared: saving under a new name in the same folder leaves the
    // relative names valid.
    if (projectFolderOf(path) != projectFolderOf(m_projectPath))
        moveHeldFileNames(copy, m_projectPath, path);
    placeholder->Parent()->InsertAfterChild(placeholder, copy);
    // The first element at the key is the placeholder, before its copy.
    document.remove(key);
    return true;
}

void HeldProjectParts::releaseReplaced(const ProjectData& project)
{
    for (auto at = m_parts.begin(); at != m_parts.end();)
    {
        if (isUnreplaced(*at, project))
        {
            ++at;
            continue;
        }
        // The element is deleted before its entry, which holds the pointer to it; otherwise it
        // would stay in m_document until clear().
        if (at->original != nullptr)
            m_document->DeleteNode(at->original);
        at = m_parts.erase(at);
    }
}

void HeldProjectParts::clear()
{
    // The entries go first, as their pointers lead into the document emptied next. The document
    // object itself remains, so parts can be held again.
    m_parts.clear();
    m_document->Clear();
    m_projectPath.clear();
}

size_t HeldProjectParts::loopCount(Part part) const
{
    const HeldPart* held = find(part);
    if (held == nullptr || held->original == nullptr)
        return 0;
    size_t count = 0;
    for (const tinyxml2::XMLElement* loop = held->original->FirstChildElement("loop"); loop != nullptr;
         loop = loop->NextSiblingElement("loop"))
        ++count;
    return count;
}

std::vector<std::string> HeldProjectParts::partNames() const
{
    std::vector<std::string> names;
    for (const HeldPart& held : m_parts)
        names.push_back(partName(held.part));
    return names;
}

const char* HeldProjectParts::partName(Part part)
{
    switch (part)
    {
    case Part::AccelerationRamp:
        return "acceleration ramp";
    case Part::DecelerationRamp:
        return "deceleration ramp";
    case Part::EngineLoops:
        return "engine loops";
    case Part::ExhaustLoops:
        return "exhaust loops";
    case Part::ExhaustLoad:
        return "exhaust load simulation";
    }
    return "";
}

// The pointer leads into m_parts and is good only until an entry is added or removed.
const HeldProjectParts::HeldPart* HeldProjectParts::find(Part part) const
{
    for (const HeldPart& held : m_parts)
    {
        if (held.part == part)
            return &held;
    }
    return nullptr;
}

// Compares printed text, not objects: a value changed and then set back counts as unreplaced
// again, and so does a part that printed nothing at the fingerprint and still prints nothing. Each
// call prints the whole part.
bool HeldProjectParts::isUnreplaced(const HeldPart& held, const ProjectData& project) const
{
    return heldPartText(held.part, m_projectPath, project) == held.fingerprint;
}
