/*
 * Covers where a project's runtime file goes and which paths it must not take. The default path is
 * made from the project's name, the chosen one is stored in the project's XML as a relative path,
 * and a separate check refuses any target that would overwrite a project. The XML tests compare
 * text, not parsed values, because unknown elements and line ends have to survive the rewrite. The
 * refusal test sets up real files, hard links and symbolic links, since a path's spelling alone
 * does not tell what it leads to.
 */
#include "sonovar/frame/logic/RuntimePath.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(RuntimePathTest, TheDefaultRuntimeFileSitsBesideTheProject)
{
    // Only a final .kvtp is exchanged: car.v2.kvtp keeps its .v2, and a name without an extension
    // gets .kvt appended.
    const struct
    {
        const char* project;
        const char* runtime;
    } cases[] = {
        {"C:/work/car.kvtp", "C:/work/car.kvt"},
        {"/work/car.kvtp", "/work/car.kvt"},
        {"/work/car.v2.kvtp", "/work/car.v2.kvt"},
        {"/car.kvtp", "/car.kvt"},
        {"untitled.kvtp", "untitled.kvt"},
        {"/work/car", "/work/car.kvt"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(makeDefaultRuntimePath(c.project), c.runtime) << c.project;
}

class WriteRuntimePathTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }

    TempDir dir;
};

TEST_F(WriteRuntimePathTest, StoresTheRuntimeFileRelativeToTheProjectAndKeepsTheRest)
{
    const std::string project = dir.file("car.kvtp");
    // Neither runtime file is created, so the relative path has to be worked out without the
    // target existing.
    const struct
    {
        std::string runtime;
        const char* stored;
    } cases[] = {
        {dir.file("car.kvt"), "car.kvt"},
        {dir.file("out/car.kvt"), "out/car.kvt"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.runtime);
        // Written anew for each case, so each one starts from old.kvt and has to replace it.
        writeFileBytes(project, "<korvelSonovar>\r\n    <source gain=\"-3\"/>\r\n    <future kept=\"yes\"/>\r\n"
                                "    <runtimePath path=\"old.kvt\"/>\r\n</korvelSonovar>\r\n");
        ASSERT_TRUE(writeRuntimePath(project, c.runtime));
        const std::string text = readFileBytes(project);
        EXPECT_NE(text.find(std::string("<runtimePath path=\"") + c.stored + "\"/>\r\n"), std::string::npos) << text;
        // Adding a second element beside the old one would pass the search above, so the old path
        // must be gone too.
        EXPECT_EQ(text.find("old.kvt"), std::string::npos) << "one runtimePath, updated: " << text;
        EXPECT_NE(text.find("<future kept=\"yes\"/>\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("<source gain=\"-3\"/>\r\n"), std::string::npos) << text;
        // The input has no blank line, so two LFs in a row could only come from the rewrite.
        EXPECT_EQ(text.find("\n\n"), std::string::npos) << "CR LF line ends stay CR LF: " << text;
    }

    // A project written with LF line ends gets the element added, with LF.
    writeFileBytes(project, "<korvelSonovar>\n    <source gain=\"-3\"/>\n</korvelSonovar>\n");
    ASSERT_TRUE(writeRuntimePath(project, dir.file("car.kvt")));
    const std::string text = readFileBytes(project);
    EXPECT_NE(text.find("    <runtimePath path=\"car.kvt\"/>\n</korvelSonovar>"), std::string::npos) << text;
    // The style of the file decides: an LF project must not pick up a single CR.
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

TEST_F(WriteRuntimePathTest, AProjectThatCannotBeReadIsReportedAndLeftAlone)
{
    // Null contents means no file is created. A null error means the parser's own message is not
    // pinned, just the line that follows it. A missing file gives that line alone, while an empty
    // one reports a parse error first.
    const struct
    {
        const char* name;
        std::string project;
        const char* contents;
        const char* error;
    } cases[] = {
        {"no project", "", nullptr, "Error: writeRuntimepathKVTP: output file not set.\n"},
        {"missing", dir.file("missing.kvtp"), nullptr, "Error: writeRuntimepathKVTP: Empty data.\n"},
        {"empty", dir.file("empty.kvtp"), "",
         "Error: KVTP data. XML_ERROR_EMPTY_DOCUMENT.\nError: writeRuntimepathKVTP: Empty data.\n"},
        {"broken", dir.file("broken.kvtp"), "<korvelSonovar><source>", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.contents != nullptr)
            writeFileBytes(c.project, c.contents);
        CapturedLog log;
        EXPECT_FALSE(writeRuntimePath(c.project, dir.file("car.kvt")));
        if (c.error != nullptr)
        {
            EXPECT_EQ(log.errors, c.error);
        }
        else
        {
            EXPECT_NE(log.errors.find("Error: writeRuntimepathKVTP: Empty data.\n"), std::string::npos) << log.errors;
        }
        if (c.contents != nullptr)
        {
            EXPECT_EQ(readFileBytes(c.project), c.contents);
        }
    }
    // The failed call must not create the project it could not read.
    EXPECT_FALSE(pathExists(dir.file("missing.kvtp")));
}

// A target is refused on any of three grounds: it is the open project under whatever path or link,
// its name or its link's target ends in .kvtp, or its content starts as a project.
TEST(ReplacesProjectFileTest, ARuntimeFileNeverReplacesAProject)
{
    TempDir dir;
    // The open project under a name of the designer's own, on disk.
    const std::string project = dir.file("v12.project");
    writeFileBytes(project, "<korvelSonovar/>\n");
    std::filesystem::create_directories(dir.file("sub"));
    std::filesystem::create_directory_symlink(dir.path(), dir.file("folderLink"));
    std::filesystem::create_hard_link(project, dir.file("hard.kvt"));
    // This link dangles, as other.KvTp is never written. The extension of its target, in mixed
    // case, has to be enough.
    std::filesystem::create_symlink(dir.file("sub/other.KvTp"), dir.file("link.kvt"));
    writeFileBytes(dir.file("plain.kvt"), "runtime");
    // Other projects saved under names of their own, and files that only look alike.
    writeFileBytes(dir.file("sub/other.project"),
                   "\xEF\xBB\xBF<?xml version=\"1.0\"?>\r\n<!-- car -->\n<KorvelSonovar version=\"1\">\n</KorvelSonovar>\n");
    // The project behind this link has a byte order mark, an XML declaration and a comment ahead
    // of its root, and a capital K in the root's name. None of that may hide it.
    std::filesystem::create_symlink(dir.file("sub/other.project"), dir.file("other.kvt"));
    // The root is never closed, so a strict parse would fail; the opening tag alone makes it count
    // as a project.
    writeFileBytes(dir.file("saved.kvt"), "<korvelSonovar>");
    // The root's name merely begins like a project's, so the whole name has to be compared.
    writeFileBytes(dir.file("prefs.kvt"), "<?xml version=\"1.0\"?><korvelSonovarPreferences/>");
    // The comment never ends, so the tag inside it is comment text and not a root element.
    writeFileBytes(dir.file("unclosed.kvt"), "<!-- <korvelSonovar/>");
    std::filesystem::create_symlink(dir.file("prefs.kvt"), dir.file("prefsLink.kvt"));
    // car.kvtp and car.KVTP do not exist: the extension alone refuses them. car.kvtp.kvt is
    // allowed because the last extension counts, and sub/v12.project because it shares just its
    // file name with the open project.
    const struct
    {
        std::string runtime;
        bool replaces;
    } cases[] = {
        {dir.file("car.kvtp"), true},
        {dir.file("car.KVTP"), true},
        {dir.file("sub/../v12.project"), true},
        {dir.file("folderLink/v12.project"), true},
        {dir.file("hard.kvt"), true},
        {dir.file("link.kvt"), true},
        {dir.file("plain.kvt"), false},
        {dir.file("car.kvt"), false},
        {dir.file("car.kvtp.kvt"), false},
        {dir.file("sub/v12.project"), false},
        {dir.file("other.kvt"), true},
        {dir.file("sub/other.project"), true},
        {dir.file("saved.kvt"), true},
        {dir.file("prefs.kvt"), false},
        {dir.file("prefsLink.kvt"), false},
        {dir.file("unclosed.kvt"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(replacesProjectFile(c.runtime, project), c.replaces) << c.runtime;
    // A project not written yet: its own name is refused as well.
    EXPECT_TRUE(replacesProjectFile(dir.file("sub/../new.project"), dir.file("new.project")));
    // With no project path there is nothing to compare with, and a file that is not a project may
    // be replaced.
    EXPECT_FALSE(replacesProjectFile(dir.file("plain.kvt"), ""));
}
