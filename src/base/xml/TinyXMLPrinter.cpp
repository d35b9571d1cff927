/*
 * Walks a tinyxml2 document as a visitor and appends its text to the string of an XMLPrinter.
 * Entering an element writes the start tag without its '>', so that what follows can decide: a
 * child or text seals the tag, while leaving at once ends it with "/>". Text marks the depth of
 * its element, and while that mark stands no line breaks are put around tags.
 */
#include "base/xml/TinyXMLPrinter.h"

TinyXMLPrinter::TinyXMLPrinter(bool crlf)
{
    m_printer.m_crlf = crlf;

    m_attributeTable.set('"', "&quot;");
    m_attributeTable.set('\'', "&apos;");
    m_attributeTable.set('&', "&amp;");
    m_attributeTable.set('<', "&lt;");

    m_textTable.set('&', "&amp;");
    m_textTable.set('<', "&lt;");

    // A parser turns every raw carriage return into a line feed: only as a character
    // reference does one in a value (a file name may hold it) read back as written.
    m_attributeTable.set('\r', "&#13;");
    m_textTable.set('\r', "&#13;");

    if (crlf)
    {
        m_attributeTable.set('\n', "\r\n");
        m_textTable.set('\n', "\r\n");
    }
    // Serves CDATA, and values when entity processing is off: line ends change, all other
    // characters stay. It is chosen only with CR LF output.
    m_lineEndTable.set('\n', "\r\n");
}

bool TinyXMLPrinter::VisitEnter(const tinyxml2::XMLDocument& document)
{
    // Read before any element is entered, since attributes and texts pick their table by this
    // flag.
    m_printer.m_processEntities = document.ProcessEntities();
    // The byte order mark is always written, whatever the document asks for.
    m_printer.m_output.append("\xEF\xBB\xBF");
    return true;
}

bool TinyXMLPrinter::VisitExit(const tinyxml2::XMLDocument& /*document*/)
{
    return true;
}

bool TinyXMLPrinter::VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute)
{
    XMLPrinter& p = m_printer;
    p.sealElement();
    // Only the pointer is kept: the name must stay alive until VisitExit() writes the end tag.
    p.m_stack.push_back(element.Name());

    // Inside text a child element stays on the text's line.
    if (p.m_textDepth == -1 && !p.m_firstElement)
        p.printLineBreak();
    p.printIndent();

    p.print("<%s", element.Name());
    ++p.m_depth;
    p.m_elementJustOpened = true;
    p.m_firstElement = false;

    const EntityTable* table = nullptr;
    if (p.m_processEntities)
        table = &m_attributeTable;
    else if (p.m_crlf)
        table = &m_lineEndTable;
    for (const tinyxml2::XMLAttribute* attribute = firstAttribute; attribute != nullptr; attribute = attribute->Next())
    {
        p.print(" %s=\"", attribute->Name());
        p.printEscaped(attribute->Value(), table);
        p.m_output.push_back('"');
    }
    return true;
}

bool TinyXMLPrinter::VisitExit(const tinyxml2::XMLElement& /*element*/)
{
    XMLPrinter& p = m_printer;
    --p.m_depth;
    const char* name = p.m_stack.back();
    p.m_stack.pop_back();

    if (p.m_elementJustOpened)
    {
        p.m_output.append("/>");
    }
    else
    {
        if (p.m_textDepth == -1)
        {
            p.printLineBreak();
            p.printIndent();
        }
        p.print("</%s>", name);
    }

    // The depth was lowered above, so it equals the mark when the element holding the text is
    // left. With text in b, a child of the root, the mark is 1; leaving b brings the depth to 1,
    // and the root's end tag gets its own line again.
    if (p.m_textDepth == p.m_depth)
        p.m_textDepth = -1;
    if (p.m_depth == 0)
        p.printLineBreak();
    p.m_elementJustOpened = false;
    return true;
}

bool TinyXMLPrinter::Visit(const tinyxml2::XMLUnknown& unknown)
{
    m_printer.pushUnknown(unknown.Value());
    return true;
}

bool TinyXMLPrinter::Visit(const tinyxml2::XMLComment& comment)
{
    m_printer.pushComment(comment.Value());
    return true;
}

bool TinyXMLPrinter::Visit(const tinyxml2::XMLText& text)
{
    XMLPrinter& p = m_printer;
    p.m_textDepth = p.m_depth - 1;
    p.sealElement();

    if (text.CData())
    {
        p.m_output.append("<![CDATA[");
        // A reader expands no entities inside CDATA, so an escape written here would come back as
        // literal characters.
        p.printEscaped(text.Value(), p.m_crlf ? &m_lineEndTable : nullptr);
        p.m_output.append("]]>");
        return true;
    }

    const EntityTable* table = nullptr;
    if (p.m_processEntities)
        table = &m_textTable;
    else if (p.m_crlf)
        table = &m_lineEndTable;
    p.printEscaped(text.Value(), table);
    return true;
}

bool TinyXMLPrinter::Visit(const tinyxml2::XMLDeclaration& declaration)
{
    m_printer.pushDeclaration(declaration.Value());
    return true;
}
