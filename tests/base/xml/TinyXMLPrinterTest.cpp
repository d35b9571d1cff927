/*
 * Prints parsed and hand-built documents through TinyXMLPrinter and compares the complete text,
 * byte order mark included. The case table gives every source an expectation for LF and one for CR
 * LF, so layout, escaping and line ends are checked together. Further tests cover the byte order
 * mark, a document made by DomXMLFile, and values that must survive printing and parsing. The last
 * two call XMLPrinter directly, whose print() and printEscaped() append to m_output.
 */
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

namespace
{

// Whitespace is preserved so that line feeds in text reach the printer as they stand in the
// source. A parse error is recorded with EXPECT, since ASSERT can't be used in a function that
// returns a value, and printing goes on regardless.
std::string printSource(const std::string& source, bool crlf, bool processEntities = true)
{
    tinyxml2::XMLDocument document(processEntities, tinyxml2::PRESERVE_WHITESPACE);
    EXPECT_EQ(document.Parse(source.data(), source.size()), tinyxml2::XML_SUCCESS) << source;
    return printDocument(document, crlf);
}

struct PrintCase
{
    const char* name;
    const char* source;
    // With false, the parser leaves a reference such as "&amp;" undecoded, and the printer must
    // then not escape its '&' a second time.
    bool processEntities;
    const char* lf;    // expected after the byte order mark with LF line ends
    const char* crlf;  // the same with CR LF
};

// The sources use plain line feeds for both columns, so each CR LF expected here comes from the
// printer. Once an element holds text, line breaks around its children stop but the indent of a
// child element is still written: <b/> two levels down gets its eight blanks right after "text".
const PrintCase kPrintCases[] = {
    {"declaration first, root on its own line",
     "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><root/>", true,
     "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<root/>\n",
     "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<root/>\r\n"},
    {"children indented four blanks per level, empty elements self-closed",
     "<root><a x=\"1\" y=\"2\"><b>text</b></a><c/><d z=\"3\"></d></root>", true,
     "<root>\n    <a x=\"1\" y=\"2\">\n        <b>text</b>\n    </a>\n    <c/>\n    <d z=\"3\"/>\n</root>\n",
     "<root>\r\n    <a x=\"1\" y=\"2\">\r\n        <b>text</b>\r\n    </a>\r\n    <c/>\r\n    <d z=\"3\"/>\r\n</root>\r\n"},
    {"attribute escapes: four entities, '>' stays",
     "<r v=\"&quot;&apos;&amp;&lt;&gt;\"/>", true,
     "<r v=\"&quot;&apos;&amp;&lt;>\"/>\n",
     "<r v=\"&quot;&apos;&amp;&lt;>\"/>\r\n"},
    {"text escapes: only '&' and '<'",
     "<r>&quot;&apos;&amp;&lt;&gt;</r>", true,
     "<r>\"'&amp;&lt;></r>\n",
     "<r>\"'&amp;&lt;></r>\r\n"},
    {"bytes from 64 upward are never touched",
     "<r a=\"\xC3\xA9&amp;\">\xC3\xBC&lt;~</r>", true,
     "<r a=\"\xC3\xA9&amp;\">\xC3\xBC&lt;~</r>\n",
     "<r a=\"\xC3\xA9&amp;\">\xC3\xBC&lt;~</r>\r\n"},
    {"line feed inside an attribute value",
     "<r v=\"1\n2\"/>", true,
     "<r v=\"1\n2\"/>\n",
     "<r v=\"1\r\n2\"/>\r\n"},
    {"carriage return inside an attribute value or text: a character reference",
     "<r v=\"1&#13;2\">3&#13;4</r>", true,
     "<r v=\"1&#13;2\">3&#13;4</r>\n",
     "<r v=\"1&#13;2\">3&#13;4</r>\r\n"},
    {"line feed inside text",
     "<r>1\n2</r>", true,
     "<r>1\n2</r>\n",
     "<r>1\r\n2</r>\r\n"},
    {"child after text: indent but no line break",
     "<r><a>text<b/></a></r>", true,
     "<r>\n    <a>text        <b/></a>\n</r>\n",
     "<r>\r\n    <a>text        <b/></a>\r\n</r>\r\n"},
    {"text around a child element",
     "<r>x<b>y</b>z</r>", true,
     "<r>x    <b>y</b>z</r>\n",
     "<r>x    <b>y</b>z</r>\r\n"},
    {"unknown node and comment on lines of their own",
     "<!DOCTYPE r><r><!--note--><a/></r>", true,
     "<!DOCTYPE r>\n<r>\n    <!--note-->\n    <a/>\n</r>\n",
     "<!DOCTYPE r>\r\n<r>\r\n    <!--note-->\r\n    <a/>\r\n</r>\r\n"},
    {"comment inside text stays on the text's line",
     "<r>t<!--c--></r>", true,
     "<r>t<!--c--></r>\n",
     "<r>t<!--c--></r>\r\n"},
    {"CDATA body unescaped, only its line feeds follow CR LF",
     "<r><![CDATA[a<&\nb]]></r>", true,
     "<r><![CDATA[a<&\nb]]></r>\n",
     "<r><![CDATA[a<&\r\nb]]></r>\r\n"},
    {"without entity processing values are written raw",
     "<r v=\"a&amp;b\n\">x&lt;y\n</r>", false,
     "<r v=\"a&amp;b\n\">x&lt;y\n</r>\n",
     "<r v=\"a&amp;b\r\n\">x&lt;y\r\n</r>\r\n"},
};

TEST(TinyXMLPrinterTest, PrintsTheFixedLayout)
{
    for (const PrintCase& c : kPrintCases)
    {
        // The same source is parsed afresh for both line ends, and the case name tells the rows
        // apart when one fails.
        EXPECT_EQ(printSource(c.source, false, c.processEntities), std::string(kBom) + c.lf) << c.name;
        EXPECT_EQ(printSource(c.source, true, c.processEntities), std::string(kBom) + c.crlf) << c.name << " (CR LF)";
    }
}

TEST(TinyXMLPrinterTest, WritesTheByteOrderMarkWhateverTheDocumentAsks)
{
    tinyxml2::XMLDocument withoutBom;
    withoutBom.Parse("<r/>");
    // SetBOM() has to follow Parse(), which sets this flag itself from the text it reads.
    withoutBom.SetBOM(false);
    EXPECT_EQ(printDocument(withoutBom, false), std::string(kBom) + "<r/>\n");

    // A parsed byte order mark is not written twice.
    tinyxml2::XMLDocument withBom;
    withBom.Parse("\xEF\xBB\xBF<r/>");
    EXPECT_TRUE(withBom.HasBOM());
    EXPECT_EQ(printDocument(withBom, false), std::string(kBom) + "<r/>\n");
}

TEST(TinyXMLPrinterTest, PrintsACreatedDocument)
{
    DomXMLFile file;
    ASSERT_TRUE(file.create("korvelSonovar"));
    // Indexes count from zero, and setting loop(1) where no loop exists creates loop(0) as well;
    // it prints as the empty <loop/> in front.
    file.set("korvelSonovar.source.loops.loop(1)#rpmMin", "800");
    // A path without '#' sets the text of an element, so the '&' here goes through the text
    // escapes and not the attribute ones.
    file.set("korvelSonovar.source.name", "a & b");
    file.addComment("korvelSonovar.source", "kept");

    const std::string expected = std::string(kBom) + kDeclaration + "\n"
                                 "<korvelSonovar>\n"
                                 "    <source>\n"
                                 "        <loops>\n"
                                 "            <loop/>\n"
                                 "            <loop rpmMin=\"800\"/>\n"
                                 "        </loops>\n"
                                 "        <name>a &amp; b</name>\n"
                                 "        <!--kept-->\n"
                                 "    </source>\n"
                                 "</korvelSonovar>\n";
    EXPECT_EQ(printDocument(*file.getDocument(), false), expected);
}

// Whatever a value holds, printing it and parsing the text again gives it back.
TEST(TinyXMLPrinterTest, ValuesReadBackAsWritten)
{
    // An XML parser turns a raw CR or CR LF into one line feed, so a carriage return survives only
    // as a reference. With CR LF line ends, "a\r\nb" is written as "a&#13;", CR LF, "b"; reading
    // folds the raw pair to a line feed and decodes the reference, which gives "\r\n" again.
    for (const char* value : {"a\rb.wav", "a\r\nb", "\r", "a\nb\tc", "q\"'&<>"})
    {
        for (bool crlf : {false, true})
        {
            tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
            // The document owns the element from its creation on, but it is printed only once it
            // has been inserted.
            tinyxml2::XMLElement* root = document.NewElement("r");
            document.InsertEndChild(root);
            root->SetAttribute("name", value);
            const std::string text = printDocument(document, crlf);

            // Whitespace collapsing applies to text nodes, so the tab and line feed in the
            // attribute value must still come back.
            tinyxml2::XMLDocument read(true, tinyxml2::COLLAPSE_WHITESPACE);
            ASSERT_EQ(read.Parse(text.data(), text.size()), tinyxml2::XML_SUCCESS) << text;
            EXPECT_STREQ(read.RootElement()->Attribute("name"), value) << text;
        }
    }
}

TEST(XMLPrinterTest, PrintAppendsFormattedTextOfAnyLength)
{
    XMLPrinter printer;
    printer.print("<%s a=\"%d\">", "x", 12);
    // Long enough to outgrow a small formatting buffer, so a cut at some fixed size would show in
    // the final comparison.
    const std::string longText(5000, 'y');
    printer.print("%s|", longText.c_str());
    printer.print("%s", "");
    EXPECT_EQ(printer.m_output, "<x a=\"12\">" + longText + "|");
}

TEST(XMLPrinterTest, PrintEscapedReplacesOnlyCharactersWithAnEntry)
{
    // Entries are looked up by character, and a character without one is copied as it is. A line
    // feed can have an entry too, which lets the same table produce CR LF.
    EntityTable table;
    table.entries['&'] = "&amp;";
    table.entries['\n'] = "\r\n";

    XMLPrinter printer;
    printer.printEscaped("&a\nb&&", &table);
    // Without a table the text is copied raw, so even '&' stays as it is.
    printer.printEscaped("<&>", nullptr);
    printer.printEscaped("", &table);
    EXPECT_EQ(printer.m_output, "&amp;a\r\nb&amp;&amp;<&>");
}

} // namespace
