/*
 * Appends formatted markup and escaped text to one growing string, while a few state fields decide
 * where tags are closed and lines are broken. A start tag stays open until sealElement(), so
 * whatever writes content after it must seal it first.
 */
#include "base/xml/XMLPrinter.h"

#include <cstdarg>
#include <cstdio>

void XMLPrinter::print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    // Measuring uses up an argument list, so it gets a copy and the second pass reads the
    // original.
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    if (length > 0)
    {
        // Formatted in place at the end; the terminating NUL lands on the string's own terminator.
        const size_t start = m_output.size();
        m_output.resize(start + static_cast<size_t>(length));
        std::vsnprintf(&m_output[start], static_cast<size_t>(length) + 1, format, args);
    }
    va_end(args);
}

void XMLPrinter::printEscaped(const char* text, const EntityTable* table)
{
    if (table == nullptr)
    {
        m_output.append(text);
        return;
    }
    // Runs without replaced characters are appended whole.
    const char* runStart = text;
    const char* p = text;
    for (; *p != '\0'; ++p)
    {
        // Without the cast, UTF-8 bytes from 128 on could be negative and index before the table.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 64 || table->entries[c] == nullptr)
            continue;
        // For "a<b" this appends "a", then the entity; "b" follows after the loop.
        m_output.append(runStart, static_cast<size_t>(p - runStart));
        m_output.append(table->entries[c]);
        runStart = p + 1;
    }
    m_output.append(runStart, static_cast<size_t>(p - runStart));
}

void XMLPrinter::sealElement()
{
    if (m_elementJustOpened)
    {
        m_elementJustOpened = false;
        m_output.push_back('>');
    }
}

void XMLPrinter::printLineBreak()
{
    m_output.append(m_crlf ? "\r\n" : "\n");
}

void XMLPrinter::printIndent()
{
    if (m_depth > 0)
        m_output.append(static_cast<size_t>(m_depth) * 4, ' ');
}

void XMLPrinter::beginMarkup()
{
    sealElement();
    if (m_textDepth == -1 && !m_firstElement)
    {
        printLineBreak();
        printIndent();
    }
    // Cleared here too, so that a root element after a declaration begins on its own line.
    m_firstElement = false;
}

void XMLPrinter::pushDeclaration(const char* text)
{
    beginMarkup();
    print("<?%s?>", text);
}

void XMLPrinter::pushComment(const char* text)
{
    beginMarkup();
    print("<!--%s-->", text);
}

void XMLPrinter::pushUnknown(const char* text)
{
    beginMarkup();
    print("<!%s>", text);
}
