/*
 * Lets the XML tests print a document to a string and load one from a string, so that whole texts
 * can be compared in memory.
 */
#pragma once

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "base/xml/DomXMLFile.h"
#include "base/xml/TinyXMLPrinter.h"

#include <tinyxml2.h>

#include <string>
#include <vector>

inline std::string printDocument(const tinyxml2::XMLDocument& document, bool crlf)
{
    TinyXMLPrinter printer(crlf);
    /* Accept() walks the tree and calls the printer node by node, so output() is complete only
       afterwards. */
    document.Accept(&printer);
    return printer.output();
}

inline bool loadText(DomXMLFile& file, const std::string& text, const char* dataName = "Test data")
{
    return file.loadFromMemory(text.data(), static_cast<uint32_t>(text.size()), dataName);
}

inline const char* const kBom = "\xEF\xBB\xBF";
inline const char* const kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";
