#include "sonovar/frame/logic/RuntimePath.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(RuntimePathTest, TheDefaultRuntimeFileSitsBesideTheProject)
{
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
        writeFileBytes(project, "<korvelSonovar>\r\n    <source gain=\"-3\"/>\r\n    <future kept=\"yes\"/>\r\n"
                                "    <runtimePath path=\"old.kvt\"/>\r\n</korvelSonovar>\r\n");
        ASSERT_TRUE(writeRuntimePath(project, c.runtime));
        const std::string text = readFileBytes(project);
        EXPECT_NE(text.find(std::string("<runtimePath path=\"") + c.stored + "\"/>\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("old.kvt"), std::string::npos) << "one runtimePath, updated: " << text;
        EXPECT_NE(text.find("<future kept=\"yes\"/>\r\n"), std::string::npos) << text;
        EXPECT_NE(text.find("<source gain=\"-3\"/>\r\n"), std::string::npos) << text;
        EXPECT_EQ(text.find("\n\n"), std::string::npos) << "CR LF line ends stay CR LF: " << text;
    }

    // A project written with LF line ends gets the element added, with LF.
    writeFileBytes(project, "<korvelSonovar>\n    <source gain=\"-3\"/>\n</korvelSonovar>\n");
    ASSERT_TRUE(writeRuntimePath(project, dir.file("car.kvt")));
    const std::string text = readFileBytes(project);
    EXPECT_NE(text.find("    <runtimePath path=\"car.kvt\"/>\n</korvelSonovar>"), std::string::npos) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
}

TEST_F(WriteRuntimePathTest, AProjectThatCannotBeReadIsReportedAndLeftAlone)
{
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
    EXPECT_FALSE(pathExists(dir.file("missing.kvtp")));
}
