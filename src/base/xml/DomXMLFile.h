#pragma once

#include "base/xml/Properties.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tinyxml2
{
class XMLDocument;
class XMLElement;
}

// One entry per path depth (0 = the root element) remembering the last element found there.
struct XmlPathCacheEntry
{
    tinyxml2::XMLElement* element = nullptr;
    int index = 0;
    bool wildcard = false;
};

// A tinyxml2 document whose elements and attributes are addressed by path strings:
// segments joined by '.', "(i)" for the i-th same-named element, "*" for any
// element, '#' before an attribute name. Element names compare case-insensitively.
class DomXMLFile : public AttributedProperties
{
public:
    DomXMLFile();
    ~DomXMLFile() override;
    DomXMLFile(const DomXMLFile&) = delete;
    DomXMLFile& operator=(const DomXMLFile&) = delete;

    bool create(const char* rootName);
    // Parses the buffer; on an error reports it with the caller's data name and drops the document.
    bool loadFromMemory(const char* data, uint32_t size, const char* dataName);

    tinyxml2::XMLElement* resolvePath(const char* path, bool create, const char** attributeName, bool* wildcard);

    const char* get(const char* path, bool emptyIfMissing) override;
    void set(const char* path, const char* value) override;
    void addComment(const char* path, const char* text) override;
    bool has(const char* path, bool* elementExists) override;
    bool remove(const char* path) override;
    bool save() override;
    uint32_t count(const char* path);

    bool isValid() const { return m_valid; }
    bool usesCrlf() const { return m_crlf; }
    tinyxml2::XMLDocument* getDocument() const { return m_document; }
    void setFileName(const std::string& fileName) { m_fileName = fileName; }

private:
    void clearCache();

    bool m_valid = false;
    std::string m_fileName;
    tinyxml2::XMLDocument* m_document = nullptr;
    bool m_crlf = false;
    std::vector<XmlPathCacheEntry> m_pathCache;
};

// Reads the whole file and parses it; a parse error is reported with the data name.
// fileRead tells a missing or unreadable file from one that does not parse.
bool loadXmlDocumentFile(const std::string& path, DomXMLFile& document, const char* dataName, bool& fileRead);

// Prints the document with LF line ends and writes it to path. Writes beside the
// target, checks every write and the close, then renames over it, so a failed
// save never leaves a truncated file. Failures are logged with the caller's name.
// refuseLinks: a path that is a link is refused rather than written through.
// printXmlDocument gives the text that saveXmlDocument writes; saveXmlText writes
// such a text the same way.
std::string printXmlDocument(tinyxml2::XMLDocument* document);
bool saveXmlText(const std::string& text, const char* path, const char* callerName, bool refuseLinks = false);
bool saveXmlDocument(tinyxml2::XMLDocument* document, const char* path, const char* callerName,
                     bool refuseLinks = false);
