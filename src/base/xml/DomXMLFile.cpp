/*
 * Reads, edits and writes an XML document through textual paths such as "root.list.item(2)#id".
 * The accessors hand their path to resolvePath, which walks from the root element, creates missing
 * elements for set and addComment, and reports an attribute name after '#'. The walk shares a
 * cache with one entry per depth, each a child of the entry before it, so whatever replaces the
 * document or deletes elements must also drop the entries concerned. A document has to be created
 * or loaded successfully before paths resolve. The free functions at the end load and save whole
 * documents.
 */
#include "base/xml/DomXMLFile.h"

#include "base/Logger.h"
#include "base/io/AtomicFileWriter.h"
#include "base/io/FileUtil.h"
#include "base/xml/TinyXMLPrinter.h"

#include <tinyxml2.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{

// Only a reservation: a deeper path makes the cache grow.
constexpr size_t kInlineCacheDepth = 8;

char toLowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Element names compare case-insensitively (ASCII) and must match in length.
bool nameEquals(const char* name, const char* segment, size_t length)
{
    // The segment is not null-terminated, so length bounds it, while the check for '\0' stops at
    // the end of a shorter element name.
    for (size_t i = 0; i < length; ++i)
    {
        if (name[i] == '\0' || toLowerAscii(name[i]) != toLowerAscii(segment[i]))
            return false;
    }
    return name[length] == '\0';
}

// One element segment of a path: "name", "name(i)", "*" or "*(i)".
struct PathSegment
{
    // Points into the caller's path and is valid only as long as that string.
    const char* name = nullptr;
    size_t nameLength = 0;
    int index = 0;
    bool wildcard = false;
};

// "item(12)" gives name "item" and index 12. Without a closing parenthesis at the end, or without
// an opening one before it, the whole text is the name and the index stays 0.
PathSegment splitSegment(const char* begin, const char* end)
{
    PathSegment segment;
    segment.name = begin;
    segment.nameLength = static_cast<size_t>(end - begin);
    if (end > begin && end[-1] == ')')
    {
        const char* open = end - 1;
        while (open > begin && *open != '(')
            --open;
        if (*open == '(')
        {
            segment.nameLength = static_cast<size_t>(open - begin);
            // Decimal digits up to the first other character; "()" is index 0.
            const char* p = open + 1;
            const bool negative = *p == '-';
            if (negative)
                ++p;
            long long value = 0;
            for (; *p >= '0' && *p <= '9'; ++p)
            {
                // Digits stop counting once the value exceeds INT_MAX, so the multiplication
                // cannot overflow long long. "99999999999" stops at 9999999999 and is then clamped
                // to 2147483647.
                if (value <= INT_MAX)
                    value = value * 10 + (*p - '0');
            }
            if (value > INT_MAX)
                value = INT_MAX;
            // A negative index is kept as such; resolvePath rejects it.
            segment.index = static_cast<int>(negative ? -value : value);
        }
    }
    segment.wildcard = segment.nameLength == 1 && segment.name[0] == '*';
    return segment;
}

bool segmentMatches(const tinyxml2::XMLElement* element, const PathSegment& segment)
{
    return segment.wildcard || nameEquals(element->Name(), segment.name, segment.nameLength);
}

const char* segmentEnd(const char* p)
{
    // '.' starts the next element and '#' the attribute, so an element name containing either
    // cannot be addressed.
    while (*p != '\0' && *p != '.' && *p != '#')
        ++p;
    return p;
}

} // namespace

DomXMLFile::DomXMLFile()
{
    m_pathCache.reserve(kInlineCacheDepth);
}

DomXMLFile::~DomXMLFile()
{
    delete m_document;
}

void DomXMLFile::clearCache()
{
    m_pathCache.clear();
}

bool DomXMLFile::create(const char* rootName)
{
    delete m_document;
    m_document = nullptr;
    // The cache holds bare pointers into the old document, which must not outlive it.
    clearCache();

    m_document = new tinyxml2::XMLDocument(true, tinyxml2::PRESERVE_WHITESPACE);
    m_document->InsertEndChild(
        m_document->NewDeclaration("xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\""));
    m_document->InsertEndChild(m_document->NewElement(rootName));
    // Without a file name save() refuses to write.
    m_fileName.clear();
    m_valid = true;
    return true;
}

bool DomXMLFile::loadFromMemory(const char* data, uint32_t size, const char* dataName)
{
    clearCache();
    delete m_document;
    m_document = new tinyxml2::XMLDocument(true, tinyxml2::COLLAPSE_WHITESPACE);

    m_crlf = false;
    // Writing the bound as i + 1 < size leaves room for the look-ahead and avoids the wrap-around
    // that size - 1 would have for size 0. The line ending is taken from the raw data because
    // tinyxml2 normalises line breaks while parsing.
    for (uint32_t i = 0; i + 1 < size; ++i)
    {
        if (data[i] == '\r' && data[i + 1] == '\n')
        {
            m_crlf = true;
            break;
        }
    }

    const tinyxml2::XMLError result = m_document->Parse(data, size);
    m_valid = result == tinyxml2::XML_SUCCESS;
    if (!m_valid)
    {
        if (result == tinyxml2::XML_ERROR_EMPTY_DOCUMENT)
        {
            Logger::instance()->error("Error: %s. XML_ERROR_EMPTY_DOCUMENT.\n", dataName);
        }
        else
        {
            const char* text = m_document->ErrorStr();
            Logger::instance()->error("Error: %s. %s.\n", dataName, text != nullptr ? text : "");
        }
        // The error text belongs to the document, so it is logged before this delete.
        delete m_document;
        m_document = nullptr;
    }
    return m_valid;
}

// Walks the path from the root. Each depth remembers the element found last, so
// that stepping through a list by index moves one sibling from the cached
// element instead of counting from the first child again.
tinyxml2::XMLElement* DomXMLFile::resolvePath(const char* path, bool create, const char** attributeName,
                                              bool* wildcard)
{
    if (attributeName != nullptr)
        *attributeName = nullptr;
    if (wildcard != nullptr)
        *wildcard = false;
    if (!m_valid || m_document == nullptr || path == nullptr)
        return nullptr;

    const char* end = segmentEnd(path);
    tinyxml2::XMLElement* element = m_document->FirstChildElement();
    // The root is compared as plain text without an index, so "root(0)" does not match, and it is
    // never created here.
    if (element == nullptr || !nameEquals(element->Name(), path, static_cast<size_t>(end - path)))
        return nullptr;
    // The root takes slot 0, which makes a position in the cache equal to the depth in the path.
    if (m_pathCache.empty())
        m_pathCache.push_back(XmlPathCacheEntry{element, 0, false});

    bool lastWildcard = false;
    size_t depth = 0;
    while (*end == '.')
    {
        ++depth;
        const char* begin = end + 1;
        end = segmentEnd(begin);
        const PathSegment segment = splitSegment(begin, end);
        if (segment.index < 0)
            return nullptr;

        tinyxml2::XMLElement* parent = element;
        tinyxml2::XMLElement* current = parent->FirstChildElement();
        bool forward = true;
        // Number of matching elements still to pass over before the wanted one.
        int countdown = segment.index;
        bool sameAsCached = false;

        if (depth < m_pathCache.size())
        {
            const XmlPathCacheEntry& cached = m_pathCache[depth];
            if (cached.wildcard == segment.wildcard && segmentMatches(cached.element, segment))
            {
                const int diff = std::abs(segment.index - cached.index);
                // The cached element is used only when it is nearer than the first child. With
                // index 5 cached, asking for 6 starts at the next sibling with countdown 0, and
                // asking for 3 starts at the previous sibling with countdown 1. Asking for 1 is 4
                // steps away, so the walk starts from the first child.
                if (diff < segment.index)
                {
                    if (segment.index > cached.index)
                    {
                        current = cached.element->NextSiblingElement();
                        countdown = diff - 1;
                    }
                    else if (segment.index < cached.index)
                    {
                        current = cached.element->PreviousSiblingElement();
                        forward = false;
                        countdown = diff - 1;
                    }
                    else
                    {
                        current = cached.element;
                        countdown = 0;
                        sameAsCached = true;
                    }
                }
            }
        }

        tinyxml2::XMLElement* found = nullptr;
        for (; current != nullptr;
             current = forward ? current->NextSiblingElement() : current->PreviousSiblingElement())
        {
            if (!segmentMatches(current, segment))
                continue;
            if (countdown == 0)
            {
                found = current;
                break;
            }
            --countdown;
        }

        if (found == nullptr)
        {
            // A wildcard carries no name to give to a new element.
            if (!create || segment.wildcard)
                return nullptr;
            const std::string name(segment.name, segment.nameLength);
            // The countdown left over tells how many elements are missing before the wanted one.
            // With two items present and item(4) requested, it falls from 4 to 2, and three items
            // are appended with indices 2, 3 and 4.
            for (int i = 0; i <= countdown; ++i)
                found = parent->InsertNewChildElement(name.c_str());
        }

        // Finding the cached element again, even without the cache's help (an index
        // of 0), keeps the deeper entries: they still lie below it. Forgetting them
        // would make every walk of a list below an index-0 parent start from its
        // first element, quadratic in the list's length.
        if (!sameAsCached && depth < m_pathCache.size() && m_pathCache[depth].element == found &&
            m_pathCache[depth].index == segment.index && m_pathCache[depth].wildcard == segment.wildcard)
            sameAsCached = true;
        if (!sameAsCached)
        {
            const XmlPathCacheEntry entry{found, segment.index, segment.wildcard};
            if (m_pathCache.size() == depth)
            {
                m_pathCache.push_back(entry);
            }
            else
            {
                // Deeper entries belong to the element that was cached here before, so they go;
                // otherwise a later walk could continue below the wrong parent.
                m_pathCache.resize(depth + 1);
                m_pathCache[depth] = entry;
            }
        }

        element = found;
        lastWildcard = segment.wildcard;
    }

    // The attribute name is the whole rest of the path, dots included, and points into the
    // caller's string.
    if (attributeName != nullptr && *end == '#')
        *attributeName = end + 1;
    if (wildcard != nullptr)
        *wildcard = lastWildcard;
    return element;
}

// The returned text belongs to the document, so it must be copied if it is to survive a change or
// reload.
const char* DomXMLFile::get(const char* path, bool emptyIfMissing)
{
    if (!m_valid || path == nullptr)
        return nullptr;
    const char* attributeName = nullptr;
    tinyxml2::XMLElement* element = resolvePath(path, false, &attributeName, nullptr);
    if (element == nullptr)
        return nullptr;
    if (attributeName != nullptr)
        return element->Attribute(attributeName);
    // A comment or child element may come before the text.
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        if (node->ToText() != nullptr)
            return node->Value();
    }
    // Reached only when the element exists but has no text; a missing element or attribute gives
    // null whatever emptyIfMissing says.
    return emptyIfMissing ? "" : nullptr;
}

// Missing elements along the path are created, but a wrong root name or an unmatched wildcard
// leaves the value unset. Only the first text node is replaced; other children stay.
void DomXMLFile::set(const char* path, const char* value)
{
    if (!m_valid || path == nullptr)
        return;
    const char* attributeName = nullptr;
    tinyxml2::XMLElement* element = resolvePath(path, true, &attributeName, nullptr);
    if (element == nullptr)
        return;
    if (attributeName != nullptr)
    {
        element->SetAttribute(attributeName, value);
        return;
    }
    for (tinyxml2::XMLNode* node = element->FirstChild(); node != nullptr; node = node->NextSibling())
    {
        if (node->ToText() != nullptr)
        {
            node->SetValue(value);
            return;
        }
    }
    element->InsertNewText(value);
}

void DomXMLFile::addComment(const char* path, const char* text)
{
    if (!m_valid || path == nullptr || text == nullptr)
        return;
    // An attribute part in the path is ignored, and the comment goes after the element's existing
    // children.
    tinyxml2::XMLElement* element = resolvePath(path, true, nullptr, nullptr);
    if (element != nullptr)
        element->InsertNewComment(text);
}

bool DomXMLFile::has(const char* path, bool* elementExists)
{
    if (elementExists != nullptr)
        *elementExists = false;
    if (!m_valid || path == nullptr)
        return false;
    const char* attributeName = nullptr;
    const tinyxml2::XMLElement* element = resolvePath(path, false, &attributeName, nullptr);
    // Lets the caller tell a missing element from an existing one that lacks the attribute.
    if (elementExists != nullptr)
        *elementExists = element != nullptr;
    if (element == nullptr)
        return false;
    return attributeName == nullptr || element->FindAttribute(attributeName) != nullptr;
}

bool DomXMLFile::remove(const char* path)
{
    if (path == nullptr)
        return false;
    const char* attributeName = nullptr;
    tinyxml2::XMLElement* element = resolvePath(path, false, &attributeName, nullptr);
    if (element == nullptr)
        return false;
    if (attributeName != nullptr)
    {
        if (element->Attribute(attributeName) == nullptr)
            return false;
        // No element moves or disappears, so the path cache stays as it is.
        element->DeleteAttribute(attributeName);
        return true;
    }
    tinyxml2::XMLNode* parent = element->Parent();
    if (parent == nullptr)
        return false;
    // Entries from the element's depth down may point into the deleted subtree or
    // carry indices that shift; those above are its ancestors and stay valid, so
    // removing the tail of a deep list does not send the next lookup back to the root.
    size_t depth = 0;
    // Counts the parent and its ancestors up to the root. Removing "root.a.b" gives depth 2, which
    // keeps the entries of root and a.
    for (const tinyxml2::XMLNode* node = parent; node != nullptr && node->ToElement() != nullptr;
         node = node->Parent())
        ++depth;
    if (depth < m_pathCache.size())
        m_pathCache.resize(depth);
    parent->DeleteChild(element);
    return true;
}

uint32_t DomXMLFile::count(const char* path)
{
    if (!m_valid || path == nullptr)
        return 0;
    bool wildcard = false;
    const tinyxml2::XMLElement* element = resolvePath(path, false, nullptr, &wildcard);
    if (element == nullptr)
        return 0;
    // Counting starts at the addressed element, not at the first sibling: with five items,
    // "root.item" gives 5 and "root.item(2)" gives 3.
    uint32_t n = 1;
    for (const tinyxml2::XMLElement* sibling = element->NextSiblingElement(); sibling != nullptr;
         sibling = sibling->NextSiblingElement())
    {
        // Byte-exact here, unlike the path lookup.
        if (wildcard || std::strcmp(sibling->Name(), element->Name()) == 0)
            ++n;
    }
    return n;
}

bool DomXMLFile::save()
{
    if (m_fileName.empty() || !m_valid)
        return false;
    AtomicFileWriter writer(m_fileName);
    if (!writer.open())
        return false;
    // The printer receives the line-ending style that loadFromMemory detected.
    TinyXMLPrinter printer(m_crlf);
    m_document->Accept(&printer);
    const std::string& text = printer.output();
    // An empty text skips the write but is still committed.
    if (!text.empty() && !writer.write(text.data(), text.size()))
        return false;
    return writer.commit();
}

bool loadXmlDocumentFile(const std::string& path, DomXMLFile& document, const char* dataName, bool& fileRead)
{
    uint8_t* data = nullptr;
    uint32_t size = 0;
    // fileRead separates the two failures: false means the file could not be read, true with a
    // false result means it did not parse.
    fileRead = readWholeFile(path.c_str(), data, size);
    if (!fileRead)
        return false;
    const bool parsed = document.loadFromMemory(reinterpret_cast<const char*>(data), size, dataName);
    // tinyxml2 parses its own copy of the text, so the buffer can go now.
    delete[] data;
    return parsed;
}

std::string printXmlDocument(tinyxml2::XMLDocument* document)
{
    // Unlike save(), this takes no account of the line endings a document was loaded with.
    TinyXMLPrinter printer(false);
    document->Accept(&printer);
    return printer.output();
}

bool saveXmlDocument(tinyxml2::XMLDocument* document, const char* path, const char* callerName, bool refuseLinks)
{
    return saveXmlText(printXmlDocument(document), path, callerName, refuseLinks);
}

bool saveXmlText(const std::string& text, const char* path, const char* callerName, bool refuseLinks)
{
    AtomicFileWriter writer(path);
    if (refuseLinks)
        writer.refuseLinks();
    if (!writer.open())
    {
        Logger::instance()->log("Error: %s: No output file %s\n", callerName, path);
        return false;
    }
    // The commit runs only after a successful write, and a failure of either gives the same
    // message.
    if (!writer.write(text.data(), text.size()) || !writer.commit())
    {
        Logger::instance()->log("Error: %s: Cannot write file %s\n", callerName, path);
        return false;
    }
    return true;
}
