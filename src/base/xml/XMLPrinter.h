#pragma once

#include <string>
#include <vector>

#if defined(__GNUC__)
#define SONOVAR_XML_PRINTF(fmt, args) __attribute__((format(printf, fmt, args)))
#else
#define SONOVAR_XML_PRINTF(fmt, args)
#endif

// Replacement texts indexed by character code; characters from 64 on are never replaced.
struct EntityTable
{
    void set(unsigned char c, const char* text) { entries[c] = text; }

    const char* entries[64] = {};
};

// Printer state with a growing string as output. (Not tinyxml2's printer of the same name.)
class XMLPrinter
{
public:
    virtual ~XMLPrinter() = default;

    void print(const char* format, ...) SONOVAR_XML_PRINTF(2, 3);
    // Appends the text, replacing characters that have an entry in the table (none without a table).
    void printEscaped(const char* text, const EntityTable* table);
    // Declaration, comment and unknown node: "<?%s?>", "<!--%s-->" and "<!%s>".
    void pushDeclaration(const char* text);
    void pushComment(const char* text);
    void pushUnknown(const char* text);

    // Writes the '>' of a start tag that is still open.
    void sealElement();
    // "\r\n" with m_crlf, else "\n".
    void printLineBreak();
    // Four blanks per open element.
    void printIndent();

    bool m_firstElement = true;
    int m_depth = 0;
    int m_textDepth = -1;
    bool m_processEntities = true;
    bool m_elementJustOpened = false;
    bool m_crlf = false;
    std::vector<const char*> m_stack;
    std::string m_output;

private:
    // Seals the open start tag and, outside text and after the first item, starts a new line.
    void beginMarkup();
};
