/*
 * Checks whole-file reading, folder creation, path queries, listing and the lookup of standard
 * folders, mostly against real files in a TempDir. Outputs often start with recognisable wrong
 * values, so one that a call leaves untouched is noticed. The caller frees the array from
 * readWholeFile with delete[], even when the file was empty. The last test changes an environment
 * variable of the whole process and must put it back before its assertions can end the test.
 */
#include "base/io/FileUtil.h"

#include "base/io/IoTestHelpers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// A file of the given size that takes no room on the disk.
bool makeSparseFile(const std::string& path, uint64_t size)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return false;
    // The result is kept rather than returned at once, so the descriptor is closed whether or not
    // the length could be set.
    bool ok = ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}
}

TEST(ReadWholeFileTest, ReadsEverything)
{
    TempDir dir;
    // The explicit length is needed because the literal holds a zero byte: without it the string
    // would end after "a". The zero and the "\r\n" show that bytes arrive without text conversion.
    std::string bytes("a\0b\r\nc", 6);
    writeFileBytes(dir.file("a.bin"), bytes);
    uint8_t* data = nullptr;
    uint32_t size = 0;
    ASSERT_TRUE(readWholeFile(dir.file("a.bin").c_str(), data, size));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), size), bytes);
    delete[] data;
}

TEST(ReadWholeFileTest, EmptyFileGivesAnEmptyArray)
{
    TempDir dir;
    writeFileBytes(dir.file("empty"), "");
    uint8_t* data = nullptr;
    uint32_t size = 99;
    ASSERT_TRUE(readWholeFile(dir.file("empty").c_str(), data, size));
    // A non-null pointer tells an empty file apart from a failure, which leaves nullptr and size
    // 0.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0u);
    delete[] data;
}

TEST(ReadWholeFileTest, FailuresLeaveNothing)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("folder"));
    // 0x80000000 is 2147483648, one more than a signed 32-bit integer can hold, so this is the
    // smallest size past that limit.
    ASSERT_TRUE(makeSparseFile(dir.file("2g"), 0x80000000ull));
    // Its low 32 bits alone would pass for a 5-byte file.
    ASSERT_TRUE(makeSparseFile(dir.file("4g+5"), 0x100000005ull));

    // The pointer starts at a local byte that must not be deleted, so a failed read has to replace
    // it with nullptr.
    uint8_t stale = 0;
    for (const char* name : {"missing", "folder", "2g", "4g+5"})
    {
        uint8_t* data = &stale;
        uint32_t size = 99;
        EXPECT_FALSE(readWholeFile(dir.file(name).c_str(), data, size)) << name;
        EXPECT_EQ(data, nullptr) << name;
        EXPECT_EQ(size, 0u) << name;
    }
}

TEST(ReadWholeFileTest, WrongCaseIsReported)
{
    TempDir dir;
    writeFileBytes(dir.file("Name.txt"), "x");
    // Must exist before the call, since it collects what is logged during its lifetime.
    CapturedLog log;
    uint8_t* data = nullptr;
    uint32_t size = 0;
    EXPECT_FALSE(readWholeFile(dir.file("name.txt").c_str(), data, size));
    // The message carries the path as it was requested, not the spelling found on the disk.
    EXPECT_EQ(log.errors, "Error: Loading file with invalid case '" + dir.file("name.txt") + "'.\n");
}

TEST(CreateDirectoryTest, TrueOnlyWhenTheFolderExistsAfterwards)
{
    TempDir dir;
    writeFileBytes(dir.file("file"), "x");
    struct Case
    {
        std::string path;
        bool result;
    };
    // The order matters: the first case creates the folder and the next two find it there. A
    // missing parent is not created, so "missing/child" fails and leaves no "missing" behind.
    const Case cases[] = {
        {dir.file("new"), true},
        {dir.file("new"), true},  // now existing
        {dir.file("new/"), true},
        {dir.file("missing/child"), false},
        {dir.file("file"), false},  // a file of that name is no folder
        {dir.file("file/child"), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(createDirectory(c.path.c_str()), c.result) << c.path;
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("new")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("missing")));
    // The failed attempts on "file" and "file/child" must not damage the file in the way.
    EXPECT_EQ(readFileBytes(dir.file("file")), "x");
}

TEST(PathQueryTest, PathTypes)
{
    TempDir dir;
    writeFileBytes(dir.file("a.wav"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    // A pipe exists but is neither a regular file nor a folder, so it shares type 0 with missing
    // paths.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    struct Case
    {
        std::string path;
        int type;
    };
    // Type 1 is a file, 2 a folder and 0 anything else. In "folder/x/../" the part x does not
    // exist, so the ".." has to be resolved in the text: the system's own lookup would fail at x.
    const Case cases[] = {
        {dir.file("a.wav"), 1},
        {dir.file("A.WAV"), 1},  // found the way the native lookup finds it
        {dir.file("folder"), 2},
        {dir.file("folder/"), 2},  // one trailing '/' is removed
        {dir.file("folder/x/../"), 2},
        {dir.file("missing"), 0},
        {dir.file("pipe"), 0},
        {"/dev/null", 0},
        {"/", 2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(getPathType(c.path.c_str()), c.type) << c.path;
        EXPECT_EQ(isFile(c.path.c_str()), c.type == 1) << c.path;
    }
    EXPECT_EQ(getPathType(nullptr), 0);
}

TEST(PathQueryTest, ModificationTimeInSeconds)
{
    TempDir dir;
    writeFileBytes(dir.file("a.txt"), "x");
    std::filesystem::create_directory(dir.file("folder"));
    // The first entry is the access time and the second the modification time. The half second in
    // the latter must be dropped, not rounded up: 1234567890.5 gives 1234567890.
    struct timespec times[2] = {{1234567890, 0}, {1234567890, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("a.txt").c_str(), times, 0), 0);
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("folder").c_str(), times, 0), 0);

    EXPECT_EQ(getFileModificationTime(dir.file("a.txt").c_str()), 1234567890);
    EXPECT_EQ(getFileModificationTime(dir.file("folder").c_str()), 1234567890);
    EXPECT_EQ(getFileModificationTime(dir.file("missing").c_str()), 0);
}

TEST(PathQueryTest, ListDirectoryAppendsVisibleEntries)
{
    TempDir dir;
    writeFileBytes(dir.file("b.wav"), "12345");
    writeFileBytes(dir.file(".hidden"), "x");
    std::filesystem::create_directory(dir.file("sub"));
    std::filesystem::create_directory(dir.file(".git"));
    struct timespec times[2] = {{1500000000, 0}, {1500000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("b.wav").c_str(), times, 0), 0);

    for (const std::string& path : {dir.path(), dir.path() + "/"})
    {
        // An entry already in the vector shows that listing appends and does not clear. With b.wav
        // and sub the count is 3, as names starting with a dot are left out.
        DirEntry kept;
        kept.name = "kept";
        std::vector<DirEntry> entries{kept};
        listDirectory(path.c_str(), entries);
        ASSERT_EQ(entries.size(), 3u) << path;
        EXPECT_EQ(entries[0].name, "kept");
        // Folder entries come in no fixed order, so the new ones are sorted. Index 0 is left out
        // to prove that the old entry kept its place.
        std::sort(entries.begin() + 1, entries.end(),
                  [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
        EXPECT_EQ(entries[1].name, "b.wav");
        EXPECT_EQ(entries[1].type, 1);
        EXPECT_EQ(entries[1].size, 5u);
        EXPECT_EQ(entries[1].lastWriteTime, 1500000000u);
        EXPECT_EQ(entries[2].name, "sub");
        EXPECT_EQ(entries[2].type, 2);
    }

    std::vector<DirEntry> none;
    // A missing folder and a plain file both add nothing, and neither is reported through a return
    // value.
    listDirectory(dir.file("missing").c_str(), none);
    listDirectory(dir.file("b.wav").c_str(), none);
    EXPECT_TRUE(none.empty());
}

TEST(FoldersTest, ExecutableDirectoryEndsInSlash)
{
    std::string out;
    ASSERT_TRUE(getExecutableDirectory(out));
    // This link leads to the running program, which gives an expected path independent of the
    // function under test.
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe");
    EXPECT_EQ(out, exe.parent_path().string() + "/");
}

TEST(FoldersTest, LocalAppDataHonoursXdgDataHome)
{
    TempDir dir;
    const char* previous = getenv("XDG_DATA_HOME");
    // Copied because setenv may invalidate the pointer that getenv returned.
    std::string saved = previous != nullptr ? previous : "";
    // Two levels are missing here, so the function has to create parents too, unlike
    // createDirectory.
    std::string dataHome = dir.file("share/deeper");
    setenv("XDG_DATA_HOME", dataHome.c_str(), 1);

    std::string out;
    bool ok = getLocalAppDataDirectory(out);
    // Restored before the assertions, because a failing ASSERT_TRUE returns at once. A variable
    // that was not set is removed again instead of being left empty.
    if (previous != nullptr)
        setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");

    ASSERT_TRUE(ok);
    EXPECT_EQ(out, dataHome + "/");
    EXPECT_TRUE(std::filesystem::is_directory(dataHome)) << "created on demand";
}
