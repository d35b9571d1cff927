#include "support/FileSizeLimit.h"
#include "base/io/AtomicFileWriter.h"

#include "base/io/IoTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/resource.h>

namespace
{
class AtomicFileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }

    TempDir dir;
};

}

TEST_F(AtomicFileWriterTest, CommitReplacesTheTarget)
{
    std::string target = dir.file("project.xml");
    writeFileBytes(target, "old contents that are longer");
    AtomicFileWriter writer(target);
    EXPECT_EQ(writer.getTemporaryPath(), target + ".saving~");
    ASSERT_TRUE(writer.open());
    EXPECT_TRUE(writer.write("new ", 4));
    EXPECT_TRUE(writer.write("data", 4));
    EXPECT_EQ(readFileBytes(target), "old contents that are longer") << "untouched until the commit";
    ASSERT_TRUE(writer.commit());
    EXPECT_EQ(readFileBytes(target), "new data");
    EXPECT_FALSE(pathExists(writer.getTemporaryPath()));
    EXPECT_FALSE(writer.write("more", 4)) << "nothing to write to after the commit";
}

TEST_F(AtomicFileWriterTest, CommitCreatesAMissingTarget)
{
    std::string target = dir.file("new.xml");
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    EXPECT_TRUE(writer.write("", 0));
    ASSERT_TRUE(writer.commit());
    EXPECT_TRUE(pathExists(target));
    EXPECT_EQ(readFileBytes(target), "");
}

TEST_F(AtomicFileWriterTest, MissingFolderFailsAndLeavesNothing)
{
    std::string target = dir.file("missing/project.xml");
    AtomicFileWriter writer(target);
    EXPECT_FALSE(writer.open());
    EXPECT_FALSE(writer.write("x", 1));
    EXPECT_FALSE(writer.commit());
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_FALSE(pathExists(dir.file("missing")));
}

TEST_F(AtomicFileWriterTest, TargetInAnotherCaseIsRefusedAndKept)
{
    std::string onDisk = dir.file("Project.xml");
    writeFileBytes(onDisk, "original");
    std::string target = dir.file("project.xml");
    CapturedLog log;
    AtomicFileWriter writer(target);
    EXPECT_FALSE(writer.open());
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(log.errors, "Error: Loading file with invalid case '" + target + "'.\n");
    EXPECT_EQ(readFileBytes(onDisk), "original");
    EXPECT_FALSE(pathExists(target));
    EXPECT_FALSE(pathExists(writer.getTemporaryPath()));
}

TEST_F(AtomicFileWriterTest, UncommittedWriterLeavesTheTargetAlone)
{
    std::string target = dir.file("project.xml");
    writeFileBytes(target, "original");
    {
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.open());
        EXPECT_TRUE(pathExists(writer.getTemporaryPath()));
        EXPECT_TRUE(writer.write("half", 4));
    }
    EXPECT_EQ(readFileBytes(target), "original");
    EXPECT_FALSE(pathExists(target + ".saving~"));
}

TEST_F(AtomicFileWriterTest, FailedWriteFailsTheCommit)
{
    std::string target = dir.file("project.xml");
    writeFileBytes(target, "original");
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    {
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        // The first 8 bytes go through, then the file may grow no further.
        EXPECT_FALSE(writer.write("0123456789abcdef", 16));
    }
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_FALSE(writer.write("x", 1)) << "a failure sticks";
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(readFileBytes(target), "original");
    EXPECT_FALSE(pathExists(writer.getTemporaryPath()));
}

TEST_F(AtomicFileWriterTest, FailedRenameRemovesTheTemporaryFile)
{
    // A folder stands where the file should go: the rename cannot replace it.
    std::string target = dir.file("project.xml");
    std::filesystem::create_directory(target);
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    EXPECT_TRUE(writer.write("data", 4));
    EXPECT_FALSE(writer.commit());
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_TRUE(std::filesystem::is_directory(target));
    EXPECT_FALSE(pathExists(writer.getTemporaryPath()));
}
