/*
 * Saves a small equalizer document into a temporary folder and compares the file byte for byte.
 * SetUp() builds the document and expectedText() spells out how it must look on disk for a given
 * line end. The failing saves are provoked by a missing folder, a read-only target and a file size
 * limit; where an old file exists, its content has to survive. Two tests also check that no file
 * with the suffix ".saving~" stays behind next to the target.
 */
#include "support/FileSizeLimit.h"
#include "XmlTestSupport.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace
{

class SaveXmlDocumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerNativeLoaderOnce();
        ASSERT_TRUE(file.create("loadEQPresets"));
        file.set("loadEQPresets.equalizationEffects.preset(0)#name", "Flat");
        file.setFloat("loadEQPresets.equalizationEffects.preset(0).band(0)#frequency", 1000.0f, 2);
    }

    // The layout is written once with line feeds, each of which is then replaced by lineEnd, so
    // the LF and CR LF expectations can't drift apart.
    static std::string expectedText(const char* lineEnd)
    {
        std::string text = std::string(kBom) + kDeclaration + "\n"
                           "<loadEQPresets>\n"
                           "    <equalizationEffects>\n"
                           "        <preset name=\"Flat\">\n"
                           "            <band frequency=\"1000\"/>\n"
                           "        </preset>\n"
                           "    </equalizationEffects>\n"
                           "</loadEQPresets>\n";
        std::string out;
        for (char c : text)
        {
            if (c == '\n')
                out += lineEnd;
            else
                out += c;
        }
        return out;
    }

    TempDir dir;
    DomXMLFile file;
};

TEST_F(SaveXmlDocumentTest, WritesThePrintedBytesWithLineFeeds)
{
    const std::string path = dir.file("presets.xml");
    // The old content is far longer than the new text, so a tail left by overwriting without
    // truncating would show in the comparison.
    writeFileBytes(path, std::string(10000, 'x'));

    CapturedLog log;
    EXPECT_TRUE(saveXmlDocument(file.getDocument(), path.c_str(), "writer"));
    EXPECT_EQ(readFileBytes(path), expectedText("\n")) << "replaces a longer file completely";
    EXPECT_FALSE(pathExists(path + ".saving~"));
    EXPECT_TRUE(log.logged.empty() && log.errors.empty());
}

TEST_F(SaveXmlDocumentTest, MissingFolderFailsAndCreatesNothing)
{
    const std::string path = dir.file("missing/presets.xml");

    CapturedLog log;
    // The third argument comes back as the prefix of the logged error, which tells the reader
    // which caller failed.
    EXPECT_FALSE(saveXmlDocument(file.getDocument(), path.c_str(), "LoadEqualizerPresetsManager::exportSettings"));
    EXPECT_TRUE(log.hasLog("Error: LoadEqualizerPresetsManager::exportSettings: No output file " + path + "\n"));
    EXPECT_FALSE(pathExists(dir.file("missing")));
}

TEST_F(SaveXmlDocumentTest, FailedOpenLeavesTheOldFileIntact)
{
    const std::string path = dir.file("project.kvtp");
    writeFileBytes(path, "old content");
    // A read-only file is refused as an in-place write would be.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);

    CapturedLog log;
    EXPECT_FALSE(saveXmlDocument(file.getDocument(), path.c_str(), "writeKVTP"));
    EXPECT_TRUE(log.hasLog("Error: writeKVTP: No output file " + path + "\n"));
    // Two messages belong to this failure: the caller's line in the log and the writer's line with
    // the system's reason among the errors.
    EXPECT_EQ(log.errors, "Error: AtomicFileWriter::open: Cannot write '" + path + "': Permission denied.\n");
    EXPECT_EQ(readFileBytes(path), "old content");
}


TEST_F(SaveXmlDocumentTest, FailedWriteLeavesTheOldFileIntact)
{
    const std::string path = dir.file("project.kvtp");
    writeFileBytes(path, "old content");
    // Each preset takes a line of at least 28 bytes, so 200 of them print to more than 5000 bytes
    // and must run into the limit of 1000 set below.
    for (int i = 0; i < 200; ++i)
        file.setInt(("loadEQPresets.equalizationEffects.preset(" + std::to_string(i) + ")#index").c_str(), i);

    CapturedLog log;
    // Starts as true so that only the result of the save can satisfy the check for false.
    bool saved = true;
    {
        // The limit lasts for this block only. The checks come after it, and the second save at
        // the end needs more than 1000 bytes in one file.
        FileSizeLimit limit(1000);
        ASSERT_TRUE(limit.active());
        saved = saveXmlDocument(file.getDocument(), path.c_str(), "writeKVTP");
    }
    EXPECT_FALSE(saved);
    EXPECT_TRUE(log.hasLog("Error: writeKVTP: Cannot write file " + path + "\n"));
    EXPECT_EQ(readFileBytes(path), "old content");
    EXPECT_FALSE(pathExists(path + ".saving~"));

    // Once the disk has room again the same save succeeds.
    EXPECT_TRUE(saveXmlDocument(file.getDocument(), path.c_str(), "writeKVTP"));
    EXPECT_GT(readFileBytes(path).size(), 1000u);
}

TEST_F(SaveXmlDocumentTest, DomXMLFileSaveKeepsTheLoadedLineEnds)
{
    const std::string path = dir.file("settings.xml");
    const std::string crlfText = expectedText("\r\n");
    writeFileBytes(path, crlfText);

    DomXMLFile loaded;
    ASSERT_TRUE(loadText(loaded, readFileBytes(path), "Settings"));
    // The line end is taken from the loaded text and used again by save(); nothing here sets it by
    // hand.
    ASSERT_TRUE(loaded.usesCrlf());
    // The data name given on loading doesn't serve as a target, so saving fails until
    // setFileName() is called.
    EXPECT_FALSE(loaded.save()) << "no file name";

    loaded.setFileName(path);
    loaded.set("loadEQPresets.equalizationEffects.preset(0)#name", "Warm");
    EXPECT_TRUE(loaded.save());
    std::string expected = crlfText;
    // Both names have four letters, so the rest of the file, including each CR LF, must come back
    // unchanged around the new name.
    expected.replace(expected.find("Flat"), 4, "Warm");
    EXPECT_EQ(readFileBytes(path), expected);

    loaded.setFileName(dir.file("missing/settings.xml"));
    EXPECT_FALSE(loaded.save());
}

} // namespace
