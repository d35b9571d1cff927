/*
 * Pins down DomXMLFile, which reaches into a tinyxml2 document with dotted paths such as
 * "r.list.item(3)#a": element names, a zero-based index in parentheses, "*" for an element of any
 * name and "#" before an attribute. Lookups, counts and removals leave missing elements missing,
 * while set() and addComment() create them. Each lookup also remembers the element found at each
 * depth, and a later search may start from there. The cache tests make that visible by inserting
 * elements directly through tinyxml2, so that a search from the cached element and one from the
 * first child give different answers.
 */
#include "XmlTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

namespace
{

// The printed document without its byte order mark and declaration line.
std::string body(const DomXMLFile& file)
{
    std::string text = printDocument(*file.getDocument(), false);
    // The order matters: the byte order mark stands before the declaration, which is at the front
    // only once the mark is gone. A head that is absent leaves the text as it is.
    for (const std::string& head : {std::string(kBom), std::string(kDeclaration) + "\n"})
    {
        if (text.compare(0, head.size(), head) == 0)
            text.erase(0, head.size());
    }
    return text;
}

// Null becomes a visible word, so a missing value and an empty one stay distinct and no string is
// built from a null pointer. An element without text also reads as "<null>", because the lookup
// does not ask for an empty string instead.
std::string valueOf(DomXMLFile& file, const char* path)
{
    const char* value = file.get(path, false);
    return value != nullptr ? value : "<null>";
}

// ---- paths ---------------------------------------------------------------

TEST(DomXMLFilePathTest, ElementNamesIgnoreCaseAttributeNamesDoNot)
{
    DomXMLFile file;
    // XML permits both attributes because their names differ in case. "#RATE" equals neither, so
    // it finds nothing.
    ASSERT_TRUE(loadText(file, "<korvelSonovar><source rate=\"1\" Rate=\"2\">s</source></korvelSonovar>"));

    EXPECT_NE(file.resolvePath("korvelSonovar", false, nullptr, nullptr), nullptr);
    EXPECT_EQ(valueOf(file, "KORVELSONOVAR.Source"), "s");
    EXPECT_EQ(valueOf(file, "KORVELSONOVAR.SOURCE#rate"), "1");
    EXPECT_EQ(valueOf(file, "korvelsonovar.source#Rate"), "2");
    EXPECT_EQ(valueOf(file, "korvelSonovar.source#RATE"), "<null>");

    // Names must match in length, not only as a prefix.
    EXPECT_EQ(file.resolvePath("korvel", false, nullptr, nullptr), nullptr);
    EXPECT_EQ(file.resolvePath("korvelSonovarX", false, nullptr, nullptr), nullptr);
    EXPECT_EQ(file.resolvePath("korvelSonovar.sourc", false, nullptr, nullptr), nullptr);
    EXPECT_EQ(file.resolvePath("korvelSonovar.sources", false, nullptr, nullptr), nullptr);
    // Even with creation allowed, a first segment that does not match the root gives null, since a
    // document has just one root.
    EXPECT_EQ(file.resolvePath("other.source", true, nullptr, nullptr), nullptr);
}

TEST(DomXMLFilePathTest, ReportsAttributeNameAndWildcard)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><a id=\"0\"/><b id=\"1\"><c/></b></r>"));

    const char* path = "r.*(1)#x.y";
    const char* attribute = "unset";
    bool wildcard = false;
    tinyxml2::XMLElement* element = file.resolvePath(path, false, &attribute, &wildcard);
    ASSERT_NE(element, nullptr);
    EXPECT_STREQ(element->Name(), "b");
    // Compares addresses, not text: the name is a pointer into the caller's path and is valid no
    // longer than that string. The element is returned although it has no attribute called "x.y",
    // so the caller has to look that up itself.
    EXPECT_EQ(attribute, path + std::strlen("r.*(1)#")) << "points into the path, dots included";
    EXPECT_TRUE(wildcard);

    // Both outputs still hold the values of the previous lookup, so this one must overwrite them
    // with null and false.
    element = file.resolvePath("r.*(1).c", false, &attribute, &wildcard);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(attribute, nullptr);
    EXPECT_FALSE(wildcard) << "only the last element segment counts";

    EXPECT_EQ(valueOf(file, "r.*#id"), "0");
    EXPECT_EQ(valueOf(file, "r.*(2)#id"), "<null>");
}

TEST(DomXMLFilePathTest, IndexSyntax)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><item>0</item><item>1</item><item>2</item></r>"));

    // No parentheses and empty ones both mean index 0. The number is read up to the first
    // character that is not a digit, so "1x" is 1, and "-0" is 0. Index 3 is past the three items.
    const struct
    {
        const char* path;
        const char* expected;
    } cases[] = {
        {"r.item", "0"},    {"r.item()", "0"},   {"r.item(0)", "0"}, {"r.item(2)", "2"},
        {"r.item(3)", "<null>"}, {"r.item(1x)", "1"}, {"r.item(-1)", "<null>"}, {"r.item(-0)", "0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(valueOf(file, c.path), c.expected) << c.path;
}

TEST(DomXMLFilePathTest, SetCreatesMissingElementsAndSiblings)
{
    DomXMLFile file;
    ASSERT_TRUE(file.create("root"));
    // Index 3 on an empty list needs four items. The three before it are created empty, and the
    // attribute goes to the last.
    file.set("root.list.item(3)#a", "x");

    EXPECT_EQ(body(file), "<root>\n"
                          "    <list>\n"
                          "        <item/>\n"
                          "        <item/>\n"
                          "        <item/>\n"
                          "        <item a=\"x\"/>\n"
                          "    </list>\n"
                          "</root>\n");

    // Only the missing ones are added, named exactly as written.
    file.set("root.list.ITEM(5)", "five");
    EXPECT_EQ(file.count("root.list.item"), 4u);
    EXPECT_EQ(file.count("root.list.*"), 6u);
    EXPECT_EQ(valueOf(file, "root.list.item(5)"), "five");
    EXPECT_STREQ(file.resolvePath("root.list.item(4)", false, nullptr, nullptr)->Name(), "ITEM");

    // A segment ending in ")" without "(" is a name of its own.
    file.set("root.odd)", "v");
    EXPECT_EQ(valueOf(file, "root.odd)"), "v");
}

TEST(DomXMLFilePathTest, NegativeIndexAndWildcardNeverCreate)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><a/></r>"));

    EXPECT_EQ(file.resolvePath("r.item(-1)", true, nullptr, nullptr), nullptr);
    EXPECT_EQ(file.resolvePath("r.*(1)", true, nullptr, nullptr), nullptr);
    // The call is dropped as a whole, also when the impossible segment stands before others, so no
    // "sub" is left behind. A wildcard has no name to give to a new element, and a negative index
    // has no place in the list.
    file.set("r.item(-1)", "x");
    file.set("r.item(-1).sub#a", "x");
    file.set("r.*(3)", "x");
    file.set("r.*(1).sub", "x");
    file.addComment("r.*(2)", "c");
    EXPECT_EQ(body(file), "<r>\n    <a/>\n</r>\n");

    // An existing element is still found through "*" with create.
    file.set("r.*#k", "v");
    EXPECT_EQ(body(file), "<r>\n    <a k=\"v\"/>\n</r>\n");
}

// ---- get / set -----------------------------------------------------------

TEST(DomXMLFileTest, GetReadsTheFirstTextChild)
{
    DomXMLFile file;
    // The four children cover text behind a comment, no content, an element child without text,
    // and an attribute that is present but empty.
    ASSERT_TRUE(loadText(file, "<r><a><!--note-->text</a><b/><c><x/></c><d v=\"\"/></r>"));

    EXPECT_EQ(valueOf(file, "r.a"), "text");

    // Null with false has two causes: no such element, or an element without text. Passing true
    // separates them, because only the second then becomes an empty string.
    EXPECT_EQ(file.get("r.b", false), nullptr);
    EXPECT_STREQ(file.get("r.b", true), "");
    EXPECT_STREQ(file.get("r.c", true), "");
    EXPECT_EQ(file.get("r.missing", false), nullptr);
    EXPECT_EQ(file.get("r.missing", true), nullptr) << "emptyIfMissing applies to an element without text";
    EXPECT_EQ(file.get("r.b#v", true), nullptr) << "emptyIfMissing does not apply to attributes";
    EXPECT_STREQ(file.get("r.d#v", false), "");
    EXPECT_EQ(file.get(nullptr, true), nullptr);
}

TEST(DomXMLFileTest, SetReplacesTheFirstTextOrAppendsOne)
{
    DomXMLFile file;
    // In "a" the text stands between a comment and an element and must be replaced in that place.
    // "c" has no text, so the new one goes behind its child.
    ASSERT_TRUE(loadText(file, "<r><a><!--note-->old<b/></a><c><d/></c></r>"));

    file.set("r.a", "new");
    file.set("r.c", "added");
    file.set("r.c#k", "1");
    file.set("r.c#k", "2");
    // Attribute names are case-sensitive, so this adds a second attribute, whereas the call before
    // it overwrote "k".
    file.set("r.c#K", "3");
    EXPECT_EQ(body(file), "<r>\n"
                          "    <a>\n"
                          "        <!--note-->new        <b/></a>\n"
                          "    <c k=\"2\" K=\"3\">\n"
                          "        <d/>added</c>\n"
                          "</r>\n");
}

TEST(DomXMLFileTest, AddCommentAppendsAndCreates)
{
    DomXMLFile file;
    ASSERT_TRUE(file.create("r"));
    file.addComment("r.a.b", "first");
    file.addComment("r.a.b", "second");
    // A null text or a null path makes the call do nothing, so "a" gets no comment of its own.
    file.addComment("r.a", nullptr);
    file.addComment(nullptr, "x");
    EXPECT_EQ(body(file), "<r>\n"
                          "    <a>\n"
                          "        <b>\n"
                          "            <!--first-->\n"
                          "            <!--second-->\n"
                          "        </b>\n"
                          "    </a>\n"
                          "</r>\n");
}

// ---- has / count / remove ------------------------------------------------

TEST(DomXMLFileTest, HasTellsElementAndAttributeApart)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><a k=\"1\"/></r>"));

    const struct
    {
        const char* path;
        bool result;
        bool elementExists;
    } cases[] = {
        {"r", true, true},          {"r.a", true, true},       {"r.a#k", true, true},
        {"r.a#K", false, true},     {"r.a#missing", false, true}, {"r.b", false, false},
        {"r.b#k", false, false},    {"r.a(1)", false, false},
    };
    for (const auto& c : cases)
    {
        // Starts as the opposite of the expected value, so a call that leaves the output unwritten
        // fails the check.
        bool elementExists = !c.elementExists;
        EXPECT_EQ(file.has(c.path, &elementExists), c.result) << c.path;
        EXPECT_EQ(elementExists, c.elementExists) << c.path;
        EXPECT_EQ(file.has(c.path, nullptr), c.result) << c.path;
    }
}

TEST(DomXMLFileTest, CountComparesNamesExactly)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><item>0</item><other/><item>1</item><Item>2</Item></r>"));

    // The path is first resolved ignoring case. Then the element found and its later siblings are
    // counted if their names equal its own exactly. "r.ITEM" finds the first "item" and counts 2,
    // leaving out "Item", and "r.item(1)" starts at the second and counts 1. With "*" all siblings
    // from the start element on count, so "r.*(1)" gives 3 of 4.
    const struct
    {
        const char* path;
        uint32_t count;
    } cases[] = {
        {"r.item", 2}, {"r.item(1)", 1}, {"r.ITEM", 2}, {"r.*", 4}, {"r.*(1)", 3},
        {"r.missing", 0}, {"r", 1}, {"x.item", 0}, {"r.item(-1)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(file.count(c.path), c.count) << c.path;

    // The lookup itself ignores case: the third match is the capitalised one.
    EXPECT_EQ(valueOf(file, "r.item(2)"), "2");
}

TEST(DomXMLFileTest, RemoveAttributesAndElements)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><a k=\"1\" e=\"\"><b/></a><c/></r>"));

    EXPECT_TRUE(file.remove("r.a#k"));
    EXPECT_FALSE(file.remove("r.a#k"));
    EXPECT_FALSE(file.remove("r.a#missing"));
    // An attribute with an empty value is still present, so removing it succeeds.
    EXPECT_TRUE(file.remove("r.a#e"));
    EXPECT_FALSE(file.remove("r.missing"));
    EXPECT_FALSE(file.remove(nullptr));

    EXPECT_TRUE(file.remove("r.a"));
    EXPECT_EQ(body(file), "<r>\n    <c/>\n</r>\n");

    // The document may lose its root. Lookups afterwards answer as for a missing element.
    EXPECT_TRUE(file.remove("r"));
    EXPECT_EQ(file.get("r", true), nullptr);
    EXPECT_EQ(file.count("r"), 0u);
}

TEST(DomXMLFileTest, RemovingAnElementForgetsCachedElements)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><list><i>0</i><i>1</i><i>2</i><i>3</i></list></r>"));
    // Reading in ascending order leaves the lookup at i(3), behind the element removed next.
    for (int i = 0; i < 4; ++i)
    {
        char path[128];
        std::snprintf(path, sizeof(path), "r.list.i(%d)", i);
        ASSERT_EQ(valueOf(file, path), std::to_string(i));
    }
    // The cache pointed at i(3), whose index changes, and into the deleted subtree.
    ASSERT_TRUE(file.remove("r.list.i(1)"));
    // With i(1) gone, the element with text "3" moves from index 3 to index 2. A stale cache entry
    // would still return it for i(3).
    EXPECT_EQ(valueOf(file, "r.list.i(2)"), "3");
    EXPECT_EQ(valueOf(file, "r.list.i(3)"), "<null>");
    ASSERT_TRUE(file.remove("r.list"));
    EXPECT_EQ(valueOf(file, "r.list.i(1)"), "<null>");
    // The list is built anew, so index 1 needs an empty i(0) before it.
    file.set("r.list.i(1)", "new");
    EXPECT_EQ(body(file), "<r>\n    <list>\n        <i/>\n        <i>new</i>\n    </list>\n</r>\n");
}

// ---- the per-depth cache -------------------------------------------------

// A list whose same-named elements are interleaved with others and differ in case.
DomXMLFile& listFixture(DomXMLFile& file)
{
    std::string text = "<r>";
    for (int g = 0; g < 2; ++g)
    {
        text += "<group>";
        for (int i = 0; i < 10; ++i)
        {
            const char* name = (i % 3 == 2) ? "Item" : "item";
            text += "<skip/><" + std::string(name) + " id=\"" + std::to_string(g) + "-" + std::to_string(i) + "\"/>";
        }
        text += "</group>";
    }
    text += "</r>";
    // EXPECT rather than ASSERT, because a fatal assertion can be used only in a function
    // returning void.
    EXPECT_TRUE(loadText(file, text));
    return file;
}

TEST(DomXMLFileCacheTest, AnyOrderOfLookupsFindsTheSameElements)
{
    DomXMLFile file;
    listFixture(file);

    // The order mixes steps forward and back, repeats, changes of group, and switches between
    // names and wildcards, so that leftovers of one lookup meet a different kind of lookup next.
    const struct
    {
        int group;
        int index;
        bool wildcard;
    } walk[] = {
        {0, 0, false}, {0, 1, false}, {0, 2, false}, {0, 5, false}, {0, 4, false}, {0, 9, false},
        {0, 3, false}, {0, 3, false}, {0, 0, false}, {0, 7, false}, {1, 2, false}, {0, 2, false},
        {1, 8, false}, {1, 7, true},  {1, 8, false}, {1, 9, true},  {1, 6, false}, {0, 6, false},
        {0, 1, true},  {0, 5, true},  {0, 5, false}, {1, 0, false}, {1, 9, false}, {1, 1, false},
    };
    for (const auto& step : walk)
    {
        char path[128];
        // Item 7 is child 15 of its group. A wildcard index and a name index count different
        // elements, so a cached position for one must not be taken as a position for the other.
        if (step.wildcard)
            std::snprintf(path, sizeof(path), "r.group(%d).*(%d)#id", step.group, 2 * step.index + 1);
        else
            std::snprintf(path, sizeof(path), "r.group(%d).item(%d)#id", step.group, step.index);
        EXPECT_EQ(valueOf(file, path), std::to_string(step.group) + "-" + std::to_string(step.index)) << path;
    }
}

// Elements inserted behind the document's back show where a search starts.
TEST(DomXMLFileCacheTest, SearchStartsNextToTheCachedElement)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<a><b id=\"0\"/><b id=\"1\"/><b id=\"2\"/><b id=\"3\"/><b id=\"4\"/>"
                               "<b id=\"5\"/><b id=\"6\"/><b id=\"7\"/><b id=\"8\"/><b id=\"9\"/></a>"));
    ASSERT_EQ(valueOf(file, "a.b(4)#id"), "4");

    tinyxml2::XMLElement* root = file.getDocument()->RootElement();
    // The new element shifts all real indices by one, while the cache still takes the element with
    // id 4 for b(4). Counting from the first child would now give id 4 for b(5), and one step on
    // from the cached element gives id 5.
    root->InsertFirstChild(file.getDocument()->NewElement("b"))->ToElement()->SetAttribute("id", "new");

    EXPECT_EQ(valueOf(file, "a.b(5)#id"), "5") << "one step forward from the cached b(4)";
    EXPECT_EQ(valueOf(file, "a.b(3)#id"), "3") << "steps backward from the cached b(5)";
    EXPECT_EQ(valueOf(file, "a.b(3)#id"), "3") << "the cached element itself";
    EXPECT_EQ(valueOf(file, "a.b(9)#id"), "9");
    // Nine steps back from the cached b(9) would end at id 0, so "new" shows that the search began
    // at the first child. That replaces the cached position, and b(1) is then the element after
    // "new".
    EXPECT_EQ(valueOf(file, "a.b(0)#id"), "new") << "b(0) after b(9) searches from the first child";
    EXPECT_EQ(valueOf(file, "a.b(1)#id"), "0");
}

TEST(DomXMLFileCacheTest, DeeperEntriesFollowTheirParent)
{
    DomXMLFile file;
    listFixture(file);

    EXPECT_EQ(valueOf(file, "r.group(0).item(3)#id"), "0-3");
    // The entry for item(3) belongs to group 0. If it survived the change of parent, the search
    // would go back from there and return "0-2".
    EXPECT_EQ(valueOf(file, "r.group(1).item(2)#id"), "1-2");
    EXPECT_EQ(valueOf(file, "r.group(1).item(4)#id"), "1-4");
    EXPECT_EQ(valueOf(file, "r.group(0).item(4)#id"), "0-4");
    // A missing index means 0, so this is the same parent as in the lookup before. Likewise "*(1)"
    // below names the same element as group(1).
    EXPECT_EQ(valueOf(file, "r.group.item(5)#id"), "0-5");
    EXPECT_EQ(valueOf(file, "r.group(1).item(5)#id"), "1-5");
    EXPECT_EQ(valueOf(file, "r.*(1).item(6)#id"), "1-6");
    EXPECT_EQ(valueOf(file, "r.group(0).item(6)#id"), "0-6");
    // A lookup that stops at the parent's depth.
    EXPECT_EQ(valueOf(file, "r.group(0)"), "<null>");
    EXPECT_EQ(valueOf(file, "r.group(0).item(8)#id"), "0-8");
}

// Walking a list below a parent of index 0 (loads.point(i) below "loads") must not
// start from the list's first element each time: the parent found again keeps the
// entries below it. An element slipped in behind the document's back shows where
// the search started.
TEST(DomXMLFileCacheTest, AParentFoundAgainKeepsTheEntriesBelowIt)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><loads><p id=\"0\"/><p id=\"1\"/><p id=\"2\"/><p id=\"3\"/><p id=\"4\"/>"
                               "</loads></r>"));
    ASSERT_EQ(valueOf(file, "r.loads.p(3)#id"), "3");
    tinyxml2::XMLElement* list = file.getDocument()->RootElement()->FirstChildElement("loads");
    // Counting from the first child would now give id 2 for p(3). The id 3 expected below shows
    // that the entry under "loads" survived finding "loads" again.
    list->InsertFirstChild(file.getDocument()->NewElement("p"))->ToElement()->SetAttribute("id", "new");

    EXPECT_EQ(valueOf(file, "r.loads.p(3)#id"), "3") << "the cached p(3) itself, not a search from the start";
    EXPECT_EQ(valueOf(file, "r.loads.p(4)#id"), "4") << "one step from the cached p(3)";
    EXPECT_EQ(valueOf(file, "r.loads.p(0)#id"), "new");
}

TEST(DomXMLFileCacheTest, RemovingAnElementKeepsTheEntriesAboveIt)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r><g id=\"0\"/><g id=\"1\"/><g id=\"2\"><x/><x/><x/></g></r>"));
    ASSERT_EQ(file.count("r.g(2).x"), 3u);
    ASSERT_TRUE(file.remove("r.g(2).x(1)"));
    tinyxml2::XMLElement* root = file.getDocument()->RootElement();
    // Moves the remaining elements by one. The cached g(2) still has id 2, while a search from the
    // first child passes "new", 0 and 1 and so gives id 1. The checks expect the first answer
    // before g(2) is removed and the second after it.
    root->InsertFirstChild(file.getDocument()->NewElement("g"))->ToElement()->SetAttribute("id", "new");

    EXPECT_EQ(valueOf(file, "r.g(2)#id"), "2") << "g(2) stays cached above the removed element";
    EXPECT_EQ(file.count("r.g(2).x"), 2u);
    ASSERT_TRUE(file.remove("r.g(2)"));
    EXPECT_EQ(valueOf(file, "r.g(2)#id"), "1") << "the removed element's own entry is gone";
}

TEST(DomXMLFileCacheTest, CreatingThroughTheCacheAppendsTheMissingCount)
{
    DomXMLFile file;
    ASSERT_TRUE(file.create("r"));
    // Each call needs exactly one more element, directly behind the one cached by the call before.
    for (int i = 0; i < 12; ++i)
    {
        char path[128];
        std::snprintf(path, sizeof(path), "r.loops.loop(%d)#i", i);
        file.set(path, std::to_string(i).c_str());
    }
    // Twelve loops exist, so index 14 adds three. Index 13 is then already there and just gets its
    // attribute, which leaves loop 12 without one.
    file.set("r.loops.loop(14)#i", "14");
    file.set("r.loops.loop(13)#i", "13");
    EXPECT_EQ(file.count("r.loops.loop"), 15u);
    for (int i = 0; i < 15; ++i)
    {
        char path[128];
        std::snprintf(path, sizeof(path), "r.loops.loop(%d)#i", i);
        EXPECT_EQ(valueOf(file, path), i == 12 ? "<null>" : std::to_string(i)) << path;
    }
}

TEST(DomXMLFileCacheTest, PathsDeeperThanEightLevels)
{
    DomXMLFile file;
    ASSERT_TRUE(file.create("r"));
    // The path has twelve element levels. The first call creates the whole chain with three "k"
    // elements, so the second finds k(1) and adds nothing.
    const char* deep = "r.a.b.c.d.e.f.g.h.i.j.k(2)#v";
    file.set(deep, "deep");
    file.set("r.a.b.c.d.e.f.g.h.i.j.k(1)#v", "one");
    EXPECT_EQ(valueOf(file, deep), "deep");
    EXPECT_EQ(valueOf(file, "r.a.b.c.d.e.f.g.h.i.j.k(1)#v"), "one");
    EXPECT_EQ(file.count("r.a.b.c.d.e.f.g.h.i.j.k"), 3u);
}

// ---- lifecycle and loading -----------------------------------------------

TEST(DomXMLFileTest, EveryQueryIsEmptyWithoutADocument)
{
    DomXMLFile file;
    EXPECT_FALSE(file.isValid());
    // Starts as true because has() must write false even when there is no document to search.
    bool elementExists = true;
    EXPECT_FALSE(file.has("r", &elementExists));
    EXPECT_FALSE(elementExists);
    EXPECT_EQ(file.get("r", true), nullptr);
    EXPECT_EQ(file.count("r"), 0u);
    // Allowing creation adds elements to a document but does not start one, so create() or a load
    // has to come first. Until then set() and addComment() do nothing.
    EXPECT_EQ(file.resolvePath("r", true, nullptr, nullptr), nullptr);
    EXPECT_FALSE(file.remove("r"));
    file.set("r.a", "x");
    file.addComment("r", "x");
    EXPECT_EQ(file.getDocument(), nullptr);
    EXPECT_FALSE(file.save());
}

TEST(DomXMLFileTest, CreateReplacesALoadedDocument)
{
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<old><a>1</a></old>"));
    // Fills the cache with elements of the old document. After create() they no longer exist, so
    // the entries must have been dropped with it.
    ASSERT_EQ(valueOf(file, "old.a"), "1");
    EXPECT_TRUE(file.create("new"));
    EXPECT_TRUE(file.isValid());
    EXPECT_EQ(file.resolvePath("old", false, nullptr, nullptr), nullptr);
    EXPECT_EQ(printDocument(*file.getDocument(), false), std::string(kBom) + kDeclaration + "\n<new/>\n");
    EXPECT_FALSE(file.save()) << "no file name";
}

TEST(DomXMLFileTest, LoadErrorsNameTheData)
{
    const struct
    {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blanks only", " \r\n\t"},
        {"unclosed element", "<r><a></r>"},
        {"text after the root", "<r/>x"},
        {"broken attribute", "<r a=1/>"},
    };
    for (const auto& c : cases)
    {
        DomXMLFile file;
        // Something valid is loaded first, so that the checks below show a failed load dropping
        // the former document instead of keeping it.
        ASSERT_TRUE(loadText(file, "<previous/>"));
        std::string expected;
        {
            // Parses the same text with tinyxml2 itself, so the expected message follows the
            // library's wording and positions rather than a copy of them.
            tinyxml2::XMLDocument reference(true, tinyxml2::COLLAPSE_WHITESPACE);
            const tinyxml2::XMLError id = reference.Parse(c.text.data(), c.text.size());
            ASSERT_NE(id, tinyxml2::XML_SUCCESS) << c.name;
            // An empty document is reported by its error name alone, while other errors carry the
            // library's full description. Text of nothing but blanks counts as empty too.
            expected = id == tinyxml2::XML_ERROR_EMPTY_DOCUMENT
                           ? "Error: KVTP data. XML_ERROR_EMPTY_DOCUMENT.\n"
                           : std::string("Error: KVTP data. ") + reference.ErrorStr() + ".\n";
        }

        CapturedLog log;
        EXPECT_FALSE(loadText(file, c.text, "KVTP data")) << c.name;
        EXPECT_EQ(log.errors, expected) << c.name;
        EXPECT_FALSE(file.isValid()) << c.name;
        EXPECT_EQ(file.getDocument(), nullptr) << c.name;
        EXPECT_FALSE(file.has("previous", nullptr)) << c.name;
    }
    DomXMLFile file;
    CapturedLog log;
    // A null pointer with length 0 is treated as empty data and gives the same message.
    EXPECT_FALSE(file.loadFromMemory(nullptr, 0, "Settings"));
    EXPECT_EQ(log.errors, "Error: Settings. XML_ERROR_EMPTY_DOCUMENT.\n");
}

TEST(DomXMLFileTest, LoadDetectsCrLfWithinTheGivenLength)
{
    // A size of 0 stands for the whole text. In the last case only the four bytes of "<r/>" are
    // passed, so the line break behind them must not be looked at.
    const struct
    {
        const char* name;
        std::string text;
        uint32_t size;
        bool crlf;
    } cases[] = {
        {"LF only", "<r>\n<a/>\n</r>", 0, false},
        {"CR LF", "<r>\r\n<a/>\r\n</r>", 0, true},
        {"one CR LF at the very end", "<r>\n<a/>\n</r>\r\n", 0, true},
        {"CR alone", "<r>\r<a/>\r</r>", 0, false},
        {"LF CR", "<r>\n\r<a/></r>", 0, false},
        {"CR LF beyond the length", "<r/>\r\n", 4, false},
    };
    for (const auto& c : cases)
    {
        DomXMLFile file;
        const uint32_t size = c.size != 0 ? c.size : static_cast<uint32_t>(c.text.size());
        ASSERT_TRUE(file.loadFromMemory(c.text.data(), size, "Test data")) << c.name;
        EXPECT_EQ(file.usesCrlf(), c.crlf) << c.name;
    }

    DomXMLFile file;
    ASSERT_TRUE(loadText(file, "<r>\r\n</r>"));
    ASSERT_TRUE(loadText(file, "<r/>"));
    EXPECT_FALSE(file.usesCrlf()) << "a later load decides again";
}

TEST(DomXMLFileTest, LoadCollapsesWhitespaceAndKeepsEverythingElse)
{
    const std::string text = std::string(kBom) + kDeclaration + "\r\n"
                             "<korvelSonovar>\r\n"
                             "    <!--from another version-->\r\n"
                             "    <unknown a=\"1\">\r\n"
                             "        <deep>  kept   text  </deep>\r\n"
                             "    </unknown>\r\n"
                             "    <fadeMaxTimeMs>100</fadeMaxTimeMs>\r\n"
                             "</korvelSonovar>\r\n";
    DomXMLFile file;
    ASSERT_TRUE(loadText(file, text));
    EXPECT_TRUE(file.usesCrlf());
    // Whitespace at both ends is dropped and each run inside becomes a single space.
    EXPECT_EQ(valueOf(file, "korvelSonovar.unknown.deep"), "kept text");

    // One value is replaced in its place, and the new element goes to the end of the root. The
    // comment and the elements that no call touches must come back unchanged apart from collapsed
    // whitespace.
    file.set("korvelSonovar.fadeMaxTimeMs", "250");
    file.set("korvelSonovar.runtimePath", "a.kvt");
    const std::string expected = std::string(kBom) + kDeclaration + "\r\n"
                                 "<korvelSonovar>\r\n"
                                 "    <!--from another version-->\r\n"
                                 "    <unknown a=\"1\">\r\n"
                                 "        <deep>kept text</deep>\r\n"
                                 "    </unknown>\r\n"
                                 "    <fadeMaxTimeMs>250</fadeMaxTimeMs>\r\n"
                                 "    <runtimePath>a.kvt</runtimePath>\r\n"
                                 "</korvelSonovar>\r\n";
    // The flag asks for CR LF line ends, the kind found when the text was loaded.
    EXPECT_EQ(printDocument(*file.getDocument(), true), expected);
}

} // namespace
