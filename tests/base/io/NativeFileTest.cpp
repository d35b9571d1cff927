/*
 * Exercises NativeFile on real files: which open modes succeed and what they leave on disk, how
 * the end-of-file flag follows reads and seeks, what a closed object answers, and when a path is
 * refused because its letter case differs from the disk. The tests that need files of their own
 * make a TempDir first, prepare the disk state with plain helpers and then go through NativeFile.
 * CapturedLog and CapturedFileErrors are constructed before the calls whose messages they compare.
 * The tests rely on a case-sensitive POSIX file system, since "Sounds" and "sounds" must be
 * different names.
 */
#include "base/io/NativeFile.h"

#include "base/io/IoTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace
{
// Seeks to the start first, so the result does not depend on the current position. The file must
// be open: a closed one reports UINT64_MAX as its size, and a string of that length cannot be
// built.
std::string readAll(NativeFile& file)
{
    std::string text(static_cast<size_t>(file.getSize()), '\0');
    file.seek(0);
    int count = file.read(text.data(), static_cast<uint32_t>(text.size()));
    // The sign is tested before the cast, because -1 as size_t would make substr return the whole
    // zero-filled buffer as if it had been read.
    return count < 0 ? "<read failed>" : text.substr(0, static_cast<size_t>(count));
}
}

TEST(NativeFileTest, OpenModes)
{
    TempDir dir;
    std::string existing = dir.file("existing.txt");
    std::string missing = dir.file("missing.txt");
    struct Case
    {
        int mode;
        bool targetExists;
        bool opens;
        std::string after;  // the file's bytes after writing "XY" (or without a write when it does not open)
    };
    // The target holds "1234" or is absent before each row. FileOpenAppend on it gives "1234XY",
    // while FileOpenWrite drops the old bytes and gives "XY". The modes 6 and -1 are refused and
    // must neither change nor create a file.
    const Case cases[] = {
        {FileOpenRead, true, true, "1234"},
        {FileOpenRead, false, false, "<missing>"},
        {FileOpenWrite, true, true, "XY"},
        {FileOpenWrite, false, true, "XY"},
        {FileOpenAppend, true, true, "1234XY"},
        {FileOpenAppend, false, true, "XY"},
        {FileOpenCreateNew, true, false, "1234"},
        {FileOpenCreateNew, false, true, "XY"},
        {FileOpenWriteNoLink, true, true, "XY"},
        {FileOpenAppendNoLink, true, true, "1234XY"},
        {FileOpenAppendNoLink, false, true, "XY"},
        {6, true, false, "1234"},
        {-1, false, false, "<missing>"},
    };
    for (const Case& c : cases)
    {
        // Earlier rows may have created one file and overwritten the other, so both are reset for
        // each row. Removing a file that is absent is not an error.
        std::filesystem::remove(missing);
        writeFileBytes(existing, "1234");
        const std::string& path = c.targetExists ? existing : missing;
        CapturedLog log;
        {
            // The inner block destroys the file object before the bytes are read back, so the
            // comparison sees what remains after the handle is gone.
            NativeFile file;
            ASSERT_EQ(file.open(path.c_str(), c.mode, true), c.opens) << "mode " << c.mode;
            EXPECT_EQ(file.isOpen(), c.opens);
            if (c.opens && c.mode != FileOpenRead)
            {
                EXPECT_EQ(file.write("XY", 2), 2);
            }
        }
        std::string after = pathExists(path) ? readFileBytes(path) : "<missing>";
        EXPECT_EQ(after, c.after) << "mode " << c.mode << (c.targetExists ? " on an existing file" : " on a new file");
        EXPECT_EQ(log.errors, "") << "mode " << c.mode << " fails without a message";
    }
}

TEST(NativeFileTest, APipeIsRefusedWithAMessageInsteadOfWaiting)
{
    TempDir dir;
    const std::string fifo = dir.file("recording.wav");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    // POSIX lets a blocking open of a pipe wait until the other end is opened. Nobody opens it
    // here, so such an open would hang the test instead of failing it.
    for (int mode : {FileOpenRead, FileOpenWrite, FileOpenAppend})
    {
        CapturedLog log;
        NativeFile file;
        EXPECT_FALSE(file.open(fifo.c_str(), mode, true)) << "mode " << mode;
        EXPECT_EQ(log.errors, "Error: '" + fifo + "' is not a regular file.\n");
        EXPECT_FALSE(file.open(fifo.c_str(), mode, false));
    }
}

TEST(NativeFileTest, ShortReadSetsEofAndSeekClearsIt)
{
    TempDir dir;
    writeFileBytes(dir.file("data.bin"), std::string(160, 'x'));
    NativeFile file;
    ASSERT_TRUE(file.open(dir.file("data.bin").c_str(), FileOpenRead, true));
    char buffer[100];

    ASSERT_TRUE(file.seek(100));
    // The file has 160 bytes, so 60 remain after position 100. Fewer bytes than requested is what
    // sets the flag, and the position moves by the 60 delivered, to 160.
    EXPECT_EQ(file.read(buffer, 100), 60);
    EXPECT_TRUE(file.isEof());
    EXPECT_EQ(file.tell(), 160);

    ASSERT_TRUE(file.seek(0));
    EXPECT_FALSE(file.isEof());
    EXPECT_EQ(file.read(buffer, 100), 100);
    EXPECT_FALSE(file.isEof());

    file.seek(160);
    // At position 160 a request for 10 bytes gets 0, which is short and sets the flag. A request
    // for 0 bytes also gets 0, but that is all it asked for.
    EXPECT_EQ(file.read(buffer, 10), 0);
    EXPECT_TRUE(file.isEof());
    EXPECT_EQ(file.read(buffer, 0), 0) << "a read of nothing is complete";
    EXPECT_FALSE(file.isEof()) << "each read starts with the flag cleared";
}

TEST(NativeFileTest, ClosedFileAnswers)
{
    NativeFile file;
    char byte = 0;
    EXPECT_FALSE(file.isOpen());
    // Calls returning a signed count or position answer -1, while the unsigned size has to use its
    // largest value instead. Closing what is not open counts as success.
    EXPECT_EQ(file.read(&byte, 1), -1);
    EXPECT_EQ(file.write(&byte, 1), -1);
    EXPECT_FALSE(file.seek(0));
    EXPECT_EQ(file.tell(), -1);
    EXPECT_EQ(file.getSize(), UINT64_MAX);
    EXPECT_FALSE(file.isEof());
    EXPECT_TRUE(file.close());
    EXPECT_TRUE(file.isDiskFile());
    EXPECT_FALSE(file.isMemoryFile());
}

TEST(NativeFileTest, KeepsNormalisedPathAndReportsModificationTime)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    writeFileBytes(dir.file("a.txt"), "abc");
    // The second entry is the modification time. A fixed value keeps the check independent of the
    // clock.
    struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("a.txt").c_str(), times, 0), 0);

    NativeFile file;
    // The folder "sub" exists on disk, so the path can be resolved with or without folding the
    // ".." first.
    ASSERT_TRUE(file.open(dir.file("sub/../a.txt").c_str(), FileOpenRead, true));
    EXPECT_EQ(file.getPath(), dir.file("a.txt"));
    EXPECT_EQ(file.getModificationTime(), 1000000000);
    EXPECT_EQ(readAll(file), "abc");
    EXPECT_TRUE(file.close());
    EXPECT_FALSE(file.isOpen());
}

TEST(NativeFileTest, FolderInAnotherCaseIsRefusedWithoutLeavingAHandle)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("data"));
    writeFileBytes(dir.file("data/a.wav"), "RIFF");
    std::string asked = dir.file("Data/a.wav");

    // Counted after the disk is prepared and before the open, so an equal count afterwards shows
    // that the refusal gave back whatever descriptor it took.
    int descriptors = countOpenDescriptors();
    CapturedLog log;
    NativeFile file;
    EXPECT_FALSE(file.open(asked.c_str(), FileOpenRead, true));
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(countOpenDescriptors(), descriptors);
    EXPECT_EQ(log.errors, "Error: Loading file with invalid case '" + asked + "'.\n");

    // Cleared so that the next comparison sees just the output of the silent attempt.
    log.errors.clear();
    EXPECT_FALSE(file.open(asked.c_str(), FileOpenRead, false));
    EXPECT_EQ(log.errors, "") << "no message without reportErrors";
    EXPECT_TRUE(file.open(dir.file("data/a.wav").c_str(), FileOpenRead, false));
}

TEST(NativeFileTest, WriteToAFileInAnotherCaseLeavesItIntact)
{
    TempDir dir;
    writeFileBytes(dir.file("Song.txt"), "keep me");
    // These modes can create a file. Without the case check, a case-sensitive disk would gain
    // "song.txt" beside "Song.txt".
    for (int mode : {FileOpenWrite, FileOpenAppend, FileOpenCreateNew})
    {
        NativeFile file;
        EXPECT_FALSE(file.open(dir.file("song.txt").c_str(), mode, true)) << "mode " << mode;
        EXPECT_EQ(readFileBytes(dir.file("Song.txt")), "keep me") << "mode " << mode;
        EXPECT_FALSE(pathExists(dir.file("song.txt"))) << "mode " << mode << " created a second file";
    }
}

TEST(NativeFileTest, ParentComponentsAreSkippedButEveryNameIsCompared)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("Sounds"));
    writeFileBytes(dir.file("Sounds/a.wav"), "x");

    CapturedLog log;
    NativeFile file;
    // The ".." cancels "sounds", so folding the path before the check would lose the wrong name.
    // The message quotes the path as it was passed in.
    std::string wrong = dir.file("sounds/../Sounds/a.wav");
    EXPECT_FALSE(file.open(wrong.c_str(), FileOpenRead, true));
    EXPECT_EQ(log.errors, "Error: Loading file with invalid case '" + wrong + "'.\n");

    struct Case
    {
        std::string path;
        bool exact;
    };
    // A true result means that no wrong case was found, not that the file exists: missing names,
    // an empty path and a bare drive pass as well. Backslashes separate names just as slashes do.
    const Case cases[] = {
        {dir.file("Sounds/../Sounds/a.wav"), true},
        {dir.file("Sounds/a.wav"), true},
        {dir.file("Sounds/A.wav"), false},
        {dir.file("Sounds/new/deeper/b.wav"), true},  // missing components are skipped
        {dir.file("Sounds//a.wav"), true},
        {dir.path() + "\\Sounds\\a.wav", true},
        {dir.path() + "\\sounds\\a.wav", false},
        {"/", true},
        {"", true},
        {"C:", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeFile::checkExactCase(c.path.c_str(), false), c.exact) << c.path;
}

TEST(NativeFileTest, CaseCheckStartsAfterADriveOrServer)
{
    // Run from inside the temporary folder so that the relative names exist.
    TempDir dir;
    std::filesystem::create_directories(dir.file("C:/Data"));
    std::filesystem::create_directories(dir.file("x/y"));
    // The working directory belongs to the whole process. The checks below are EXPECT, not ASSERT,
    // so a failing one still reaches the line that restores it.
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The drive component is never compared; the components after it are.
    EXPECT_TRUE(NativeFile::checkExactCase("c:/Data", false));
    EXPECT_FALSE(NativeFile::checkExactCase("C:/data", false));
    EXPECT_TRUE(NativeFile::checkExactCase("x/y", false));
    EXPECT_FALSE(NativeFile::checkExactCase("X/y", false));
    std::filesystem::current_path(previous);
}

TEST(NativeFileTest, FullDiskIsReportedToListeners)
{
    // Must exist before the write, which reports during the call. On Linux, /dev/full accepts an
    // open and fails writes for lack of space, so the three bytes have to reach the device within
    // write() for it to answer -1.
    CapturedFileErrors errors;
    NativeFile file;
    // A device counts as missing to the case check, so it opens like a new file.
    ASSERT_TRUE(file.open("/dev/full", FileOpenWrite, true));
    EXPECT_EQ(file.write("abc", 3), -1);
    ASSERT_EQ(errors.reports.size(), 1u);
    EXPECT_EQ(errors.reports[0].first, "/dev/full");
    EXPECT_EQ(errors.reports[0].second, 1);
}
