/*
 * Checks the file calls from error mapping and path length through opening, reading, writing,
 * seeking and appending. Handles come from platformOpenFile(), pass through the read and write
 * calls and are closed by the test that opened them. Failures are provoked with real paths, pipes
 * and devices, and both the returned value and the reported cause are compared. The tests rely on
 * Linux device files such as /dev/null and /dev/full.
 */
#include "platform/PlatformFile.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <sys/stat.h>

namespace
{
std::string repeat(const std::string& unit, size_t times)
{
    std::string text;
    for (size_t i = 0; i < times; ++i)
        text += unit;
    return text;
}
}

TEST(PlatformErrorTest, MapsErrnoOntoCauses)
{
    struct Case
    {
        int code;
        PlatformError expected;
    };
    // ENOENT and ENOTDIR stay apart: the first means that a name is missing, the second that
    // something on the way to it is not a folder. Codes without a cause of their own, such as
    // EINVAL, become Other.
    const Case cases[] = {
        {0, PlatformError::None},
        {ENOSPC, PlatformError::DiskFull},
        {EDQUOT, PlatformError::DiskFull},
        {EIO, PlatformError::FileCorrupt},
        {ENOENT, PlatformError::NotFound},
        {ENOTDIR, PlatformError::PathNotFound},
        {EACCES, PlatformError::AccessDenied},
        {EPERM, PlatformError::AccessDenied},
        {EEXIST, PlatformError::AlreadyExists},
        {EINVAL, PlatformError::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platformErrorFromErrno(c.code), c.expected) << "errno " << c.code;
}

TEST(PlatformFileTest, PathFitsCountsUtf16Units)
{
    struct Case
    {
        std::string path;
        bool fits;
    };
    // The limit is 520 UTF-16 units, whatever the number of bytes. 260 four-byte characters take
    // 1040 bytes but 2 units each, which makes exactly 520; one more "a" gives 521 and no longer
    // fits.
    const Case cases[] = {
        {repeat("a", 520), true},
        {repeat("a", 521), false},
        {repeat("\xC3\xA9", 520), true},             // 2-byte sequences: one unit each
        {repeat("\xE2\x82\xAC", 520), true},         // 3-byte sequences: one unit each
        {repeat("\xF0\x9F\x8E\xB5", 260), true},     // 4-byte sequences: a surrogate pair each
        {repeat("\xF0\x9F\x8E\xB5", 260) + "a", false},
        {"", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(platformPathFits(c.path.c_str()), c.fits) << "bytes " << c.path.size();
    // A null path counts as one that does not fit, whereas the empty path above does.
    EXPECT_FALSE(platformPathFits(nullptr));
}

TEST(PlatformFileTest, WritesReadsAndSeeks)
{
    TempDir dir;
    std::string path = dir.file("data.bin");
    // Starts as Other so that the check for None after the open proves that success writes the
    // error as well.
    PlatformError error = PlatformError::Other;

    PlatformFileHandle out = platformOpenFile(path.c_str(), PlatformOpenKind::WriteTruncate, &error);
    ASSERT_NE(out, kInvalidPlatformFileHandle);
    EXPECT_EQ(error, PlatformError::None);
    EXPECT_EQ(platformWriteFile(out, "hello world", 11, &error), 11);
    EXPECT_EQ(platformTellFile(out), 11);
    EXPECT_EQ(platformFileSize(out), 11);
    // The checked close reports whether closing succeeded, so a late write error would not go
    // unnoticed here.
    EXPECT_TRUE(platformCloseFileChecked(out, &error));

    PlatformFileHandle in = platformOpenFile(path.c_str(), PlatformOpenKind::ReadExisting, &error);
    ASSERT_NE(in, kInvalidPlatformFileHandle);
    // Skips "hello " (6 bytes) and leaves 5 of the 11 bytes, so the read of 16 below comes back
    // short with "world".
    EXPECT_EQ(platformSeekFile(in, 6), 6);
    char buffer[16] = {};
    EXPECT_EQ(platformReadFile(in, buffer, sizeof buffer, &error), 5) << "a short count only at the end";
    EXPECT_EQ(std::string(buffer, 5), "world");
    // At the end of the file a read gives 0, which differs from the -1 of a failed write.
    EXPECT_EQ(platformReadFile(in, buffer, sizeof buffer, &error), 0);
    platformCloseFile(in);
}

TEST(PlatformFileTest, AppendCreatesOrPositionsAtTheEnd)
{
    TempDir dir;
    std::string path = dir.file("log.txt");
    // The first pass creates the file and the second must add behind it; truncating would leave
    // "cd" alone. The null error pointer shows that a caller may leave the cause out.
    for (const char* part : {"ab", "cd"})
    {
        PlatformFileHandle handle = platformOpenFile(path.c_str(), PlatformOpenKind::WriteAppend, nullptr);
        ASSERT_NE(handle, kInvalidPlatformFileHandle);
        EXPECT_EQ(platformWriteFile(handle, part, 2, nullptr), 2);
        platformCloseFile(handle);
    }
    EXPECT_EQ(readFileBytes(path), "abcd");
}

TEST(PlatformFileTest, OpenFailuresCarryTheirCause)
{
    TempDir dir;
    writeFileBytes(dir.file("plain"), "x");
    struct Case
    {
        std::string path;
        PlatformOpenKind kind;
        PlatformError expected;
    };
    // The third and fourth rows name a folder, which is reported as AccessDenied for reading and
    // for appending. The last path has 601 units, more than the 520 that fit, and gives Other.
    const Case cases[] = {
        {dir.file("missing"), PlatformOpenKind::ReadExisting, PlatformError::NotFound},
        {dir.file("plain/below"), PlatformOpenKind::WriteTruncate, PlatformError::PathNotFound},
        {dir.path(), PlatformOpenKind::ReadExisting, PlatformError::AccessDenied},  // a folder is no file
        {dir.path(), PlatformOpenKind::WriteAppend, PlatformError::AccessDenied},
        {"/" + repeat("a", 600), PlatformOpenKind::ReadExisting, PlatformError::Other},
    };
    for (const Case& c : cases)
    {
        // Starts as None so that a failure which forgets to store its cause is noticed.
        PlatformError error = PlatformError::None;
        EXPECT_EQ(platformOpenFile(c.path.c_str(), c.kind, &error), kInvalidPlatformFileHandle) << c.path;
        EXPECT_EQ(error, c.expected) << c.path;
    }
}

// A pipe would keep the open waiting for its other end for ever; it is refused at
// once, as is any device for reading. Writes may go to a character device.
TEST(PlatformFileTest, OnlyRegularFilesOpenAndNothingWaits)
{
    TempDir dir;
    const std::string fifo = dir.file("pipe");
    // Nothing ever opens the other end of this pipe, so an open that waited would hang the test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    struct Case
    {
        std::string path;
        PlatformOpenKind kind;
        bool opens;
    };
    const Case cases[] = {
        {fifo, PlatformOpenKind::ReadExisting, false},
        {fifo, PlatformOpenKind::WriteTruncate, false},
        {fifo, PlatformOpenKind::WriteAppend, false},
        {"/dev/null", PlatformOpenKind::ReadExisting, false},
        {"/dev/zero", PlatformOpenKind::ReadExisting, false},
        {"/dev/null", PlatformOpenKind::WriteTruncate, true},
        {"/dev/null", PlatformOpenKind::WriteAppend, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path + " kind " + std::to_string(static_cast<int>(c.kind)));
        PlatformError error = PlatformError::None;
        PlatformFileHandle handle = platformOpenFile(c.path.c_str(), c.kind, &error);
        EXPECT_EQ(handle != kInvalidPlatformFileHandle, c.opens);
        EXPECT_EQ(error, c.opens ? PlatformError::None : PlatformError::NotRegularFile);
        // Reached just for the two /dev/null rows opened for writing, so writing through the
        // handle is allowed here.
        if (handle != kInvalidPlatformFileHandle)
        {
            EXPECT_EQ(platformWriteFile(handle, "abc", 3, &error), 3) << "writes block again as usual";
            platformCloseFile(handle);
        }
    }
}

TEST(PlatformFileTest, BackslashIsASeparator)
{
    TempDir dir;
    writeFileBytes(dir.file("a.txt"), "x");
    // On Linux a backslash is an ordinary character in a file name, so the path has to be
    // translated before the system sees it.
    std::string path = dir.path() + "\\a.txt";
    PlatformFileHandle handle = platformOpenFile(path.c_str(), PlatformOpenKind::ReadExisting, nullptr);
    EXPECT_NE(handle, kInvalidPlatformFileHandle);
    platformCloseFile(handle);
}

TEST(PlatformFileTest, WriteToAFullDiskReportsDiskFull)
{
    PlatformError error = PlatformError::None;
    // Linux lets /dev/full be opened but fails writes to it with ENOSPC, so the cause must come
    // from the write and not from the open.
    PlatformFileHandle handle = platformOpenFile("/dev/full", PlatformOpenKind::WriteTruncate, &error);
    ASSERT_NE(handle, kInvalidPlatformFileHandle);
    EXPECT_EQ(platformWriteFile(handle, "abc", 3, &error), -1);
    EXPECT_EQ(error, PlatformError::DiskFull);
    platformCloseFile(handle);
}
