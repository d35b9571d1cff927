#pragma once

#include "base/xml/XMLPrinter.h"

#include <tinyxml2.h>

// Prints a tinyxml2 document as the system writes its XML files: UTF-8 byte
// order mark, one element per line indented by four blanks per level, LF or
// CR LF line ends, empty elements self-closed, a small fixed set of escapes.
class TinyXMLPrinter : public tinyxml2::XMLVisitor
{
public:
    explicit TinyXMLPrinter(bool crlf);
    ~TinyXMLPrinter() override = default;

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override;
    bool VisitEnter(const tinyxml2::XMLDocument& document) override;
    bool VisitExit(const tinyxml2::XMLElement& element) override;
    bool VisitExit(const tinyxml2::XMLDocument& document) override;
    bool Visit(const tinyxml2::XMLUnknown& unknown) override;
    bool Visit(const tinyxml2::XMLComment& comment) override;
    bool Visit(const tinyxml2::XMLText& text) override;
    bool Visit(const tinyxml2::XMLDeclaration& declaration) override;

    const std::string& output() const { return m_printer.m_output; }

private:
    XMLPrinter m_printer;
    EntityTable m_attributeTable;
    EntityTable m_textTable;
    EntityTable m_lineEndTable;
};
