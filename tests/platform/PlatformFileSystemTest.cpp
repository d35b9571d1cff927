/*
 * Exercises the file-system and folder calls against real entries in a temporary folder: lookup
 * that ignores case, listing, creation, times, links and file identity, then the paths of the
 * program and its data folder. The tests build files, folders, pipes and links with POSIX or
 * standard calls and compare them with what the platform calls report. The data-folder tests share
 * a fixture, because they change environment variables of the whole process and must put them
 * back.
 */
#include "platform/PlatformFileSystem.h"
#include "platform/PlatformFolders.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(PlatformFindEntryTest, ReportsTheNameAsTheDiskSpellsIt)
{
    TempDir dir;
    writeFileBytes(dir.file("Song.wav"), "12345");
    std::filesystem::create_directory(dir.file("Sounds"));

    struct Case
    {
        std::string asked;
        bool found;
        std::string name;
        PlatformEntryType type;
    };
    // The lookup ignores case but reports the stored spelling: asking for "song.WAV" finds the
    // entry and gives "Song.wav" as its name.
    const Case cases[] = {
        {dir.file("Song.wav"), true, "Song.wav", PlatformEntryType::File},
        {dir.file("song.WAV"), true, "Song.wav", PlatformEntryType::File},
        {dir.file("Sounds"), true, "Sounds", PlatformEntryType::Directory},
        {dir.file("sounds"), true, "Sounds", PlatformEntryType::Directory},
        {dir.file("other.wav"), false, "", PlatformEntryType::Missing},
        {dir.file("Sounds/"), false, "", PlatformEntryType::Missing},  // a trailing separator names no entry
        {dir.file("Song.wav/x"), false, "", PlatformEntryType::Missing},
        {"", false, "", PlatformEntryType::Missing},
    };
    for (const Case& c : cases)
    {
        PlatformEntryInfo info;
        ASSERT_EQ(platformFindEntry(c.asked.c_str(), &info), c.found) << c.asked;
        // After a failed lookup the info is not examined, so the name and type in the missing rows
        // are placeholders.
        if (!c.found)
            continue;
        EXPECT_EQ(info.name, c.name) << c.asked;
        EXPECT_EQ(info.type, c.type) << c.asked;
    }

    PlatformEntryInfo info;
    ASSERT_TRUE(platformFindEntry(dir.file("SONG.wav").c_str(), &info));
    EXPECT_EQ(info.size, 5u);
}

TEST(PlatformFindEntryTest, OtherKindsOfEntryCountAsMissing)
{
    TempDir dir;
    // A pipe is a real directory entry, so this shows that the lookup filters by kind and not just
    // by existence.
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);
    PlatformEntryInfo info;
    EXPECT_FALSE(platformFindEntry(dir.file("pipe").c_str(), &info));
    // The other spelling takes the lookup past an exact match, and the pipe must be turned down on
    // that route too.
    EXPECT_FALSE(platformFindEntry(dir.file("PIPE").c_str(), &info));
    EXPECT_FALSE(platformFindEntry("/dev/null", &info));
    // The root is a folder without a name inside a parent, so it cannot be found by searching a
    // parent's entries.
    EXPECT_TRUE(platformFindEntry("/", &info));
    EXPECT_EQ(info.type, PlatformEntryType::Directory);
}

TEST(PlatformFileSystemTest, ListsFilesAndFoldersOnly)
{
    TempDir dir;
    writeFileBytes(dir.file("a.wav"), "abc");
    std::filesystem::create_directory(dir.file("sub"));
    ASSERT_EQ(mkfifo(dir.file("pipe").c_str(), 0600), 0);

    std::vector<PlatformEntryInfo> entries;
    ASSERT_TRUE(platformListDirectory(dir.path().c_str(), entries));
    // A directory is read in no guaranteed order, so the entries are sorted by name before they
    // are checked by index.
    std::sort(entries.begin(), entries.end(),
              [](const PlatformEntryInfo& a, const PlatformEntryInfo& b) { return a.name < b.name; });
    // Three entries were made, but the pipe is left out, which leaves the file and the folder.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].name, "a.wav");
    EXPECT_EQ(entries[0].type, PlatformEntryType::File);
    EXPECT_EQ(entries[0].size, 3u);
    EXPECT_EQ(entries[1].name, "sub");
    EXPECT_EQ(entries[1].type, PlatformEntryType::Directory);

    EXPECT_FALSE(platformListDirectory(dir.file("missing").c_str(), entries));
}

TEST(PlatformFileSystemTest, CreateAndTime)
{
    TempDir dir;
    PlatformError error = PlatformError::None;
    EXPECT_TRUE(platformCreateDirectory(dir.file("new").c_str(), &error));
    EXPECT_FALSE(platformCreateDirectory(dir.file("new").c_str(), &error));
    EXPECT_EQ(error, PlatformError::AlreadyExists);
    // Missing parents are not created along the way: "missing" does not exist, so the call fails
    // with NotFound.
    EXPECT_FALSE(platformCreateDirectory(dir.file("missing/new").c_str(), &error));
    EXPECT_EQ(error, PlatformError::NotFound);

    writeFileBytes(dir.file("to"), "new");

    struct stat st;
    // The time from stat() serves as the reference, which avoids guessing the moment at which the
    // file was written.
    ASSERT_EQ(stat(dir.file("to").c_str(), &st), 0);
    int64_t seconds = 0;
    EXPECT_TRUE(platformModificationTime(dir.file("to").c_str(), &seconds));
    EXPECT_EQ(seconds, static_cast<int64_t>(st.st_mtime));
    EXPECT_FALSE(platformModificationTime(dir.file("missing").c_str(), &seconds));
}

TEST(PlatformFileSystemTest, SameFileSeesThroughLinksAndSpellings)
{
    TempDir dir;
    writeFileBytes(dir.file("car.kvt"), "x");
    writeFileBytes(dir.file("other.kvt"), "x");
    // A relative link target is resolved from the folder that holds the link, so the bare name is
    // enough.
    ASSERT_EQ(symlink("car.kvt", dir.file("link.kvtp").c_str()), 0);
    ASSERT_EQ(link(dir.file("car.kvt").c_str(), dir.file("hard.kvtp").c_str()), 0);
    const std::string car = dir.file("car.kvt");
    EXPECT_TRUE(platformSameFile(car.c_str(), dir.file("link.kvtp").c_str()));
    EXPECT_TRUE(platformSameFile(car.c_str(), dir.file("hard.kvtp").c_str()));
    EXPECT_TRUE(platformSameFile(car.c_str(), (dir.path() + "\\car.kvt").c_str()));
    // Both files hold the same single byte, so a comparison by content or size would wrongly call
    // them one file.
    EXPECT_FALSE(platformSameFile(car.c_str(), dir.file("other.kvt").c_str()));
    EXPECT_FALSE(platformSameFile(car.c_str(), dir.file("missing.kvt").c_str()));
}

TEST(PlatformFileSystemTest, LinksAndIdentityOfAFile)
{
    TempDir dir;
    writeFileBytes(dir.file("car.kvtp"), "first");
    ASSERT_EQ(symlink("car.kvtp", dir.file("link.kvtp").c_str()), 0);
    ASSERT_EQ(symlink("missing.kvtp", dir.file("dangling.kvtp").c_str()), 0);
    EXPECT_TRUE(platformIsLink(dir.file("link.kvtp").c_str()));
    // The link itself is examined and not its target, so a link that leads nowhere still counts as
    // a link.
    EXPECT_TRUE(platformIsLink(dir.file("dangling.kvtp").c_str()));
    EXPECT_FALSE(platformIsLink(dir.file("car.kvtp").c_str()));
    EXPECT_FALSE(platformIsLink(dir.file("missing.kvtp").c_str()));

    PlatformFileIdentity first;
    ASSERT_TRUE(platformFileIdentity(dir.file("car.kvtp").c_str(), &first));
    PlatformFileIdentity again;
    ASSERT_TRUE(platformFileIdentity(dir.file("link.kvtp").c_str(), &again));
    EXPECT_EQ(first, again) << "the same file through its link";
    EXPECT_EQ(first.size, 5u);

    // Same size, another time; then another file in its place.
    const struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
    // UTIME_OMIT keeps the access time, and the modification time becomes 1000 seconds after the
    // epoch. The size stays at 5 and the inode is unchanged, so the time alone must make the
    // identity differ.
    ASSERT_EQ(utimensat(AT_FDCWD, dir.file("car.kvtp").c_str(), times, 0), 0);
    PlatformFileIdentity touched;
    ASSERT_TRUE(platformFileIdentity(dir.file("car.kvtp").c_str(), &touched));
    EXPECT_NE(touched, first);
    // The new file is written while the old one still exists, so the two cannot share an inode;
    // the rename then brings the new inode to the old name. Deleting the old file first could let
    // its inode number be used again.
    writeFileBytes(dir.file("other.kvtp"), "first");
    std::filesystem::rename(dir.file("other.kvtp"), dir.file("car.kvtp"));
    PlatformFileIdentity replaced;
    ASSERT_TRUE(platformFileIdentity(dir.file("car.kvtp").c_str(), &replaced));
    EXPECT_NE(replaced.inode, first.inode);

    PlatformFileIdentity none;
    EXPECT_FALSE(platformFileIdentity(dir.file("dangling.kvtp").c_str(), &none));
    // A folder has no file identity, just as a dangling link has none.
    EXPECT_FALSE(platformFileIdentity(dir.path().c_str(), &none));
}

TEST(PlatformFileSystemTest, FollowLinksGivesWhereALinkLeads)
{
    TempDir dir;
    std::filesystem::create_directory(dir.file("sub"));
    writeFileBytes(dir.file("sub/car.kvtp"), "x");
    ASSERT_EQ(symlink("sub/car.kvtp", dir.file("one.kvt").c_str()), 0);
    // Two links in a row: two.kvt leads to one.kvt, which leads to sub/car.kvtp, so following a
    // single step would not reach the expected target.
    ASSERT_EQ(symlink("one.kvt", dir.file("two.kvt").c_str()), 0);
    // The target does not exist yet, but its folder does. Following must still succeed and name
    // the place where the file would be.
    ASSERT_EQ(symlink(dir.file("sub/new.kvtp").c_str(), dir.file("dangling.kvt").c_str()), 0);
    ASSERT_EQ(symlink("loop.kvt", dir.file("loop.kvt").c_str()), 0);
    const struct
    {
        std::string path;
        std::string target;
    } cases[] = {
        {dir.file("two.kvt"), dir.file("sub/car.kvtp")},
        {dir.file("dangling.kvt"), dir.file("sub/new.kvtp")},
        {dir.file("sub/car.kvtp"), dir.file("sub/car.kvtp")},
        {dir.file("missing.kvt"), dir.file("missing.kvt")},
    };
    // A path that is no link, or that does not exist, comes back as it was given.
    for (const auto& c : cases)
    {
        std::string target;
        ASSERT_TRUE(platformFollowLinks(c.path.c_str(), target)) << c.path;
        EXPECT_EQ(target, c.target) << c.path;
    }
    std::string target;
    // The link points to itself, so following must give up with a failure instead of running for
    // ever.
    EXPECT_FALSE(platformFollowLinks(dir.file("loop.kvt").c_str(), target));
}

TEST(PlatformFoldersTest, ExecutablePathNamesThisProgram)
{
    std::string path;
    ASSERT_TRUE(platformExecutablePath(path));
    // On Linux /proc/self/exe links to the running program, which gives an independent answer to
    // compare with.
    EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());
}

// Saves XDG_DATA_HOME and HOME before a test and restores them afterwards, even when an assertion
// ends the test early, since TearDown still runs.
class LocalAppDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        saveVariable("XDG_DATA_HOME", m_dataHome, m_hadDataHome);
        saveVariable("HOME", m_home, m_hadHome);
    }
    void TearDown() override
    {
        restoreVariable("XDG_DATA_HOME", m_dataHome, m_hadDataHome);
        restoreVariable("HOME", m_home, m_hadHome);
    }

private:
    static void saveVariable(const char* name, std::string& value, bool& had)
    {
        const char* current = getenv(name);
        had = current != nullptr;
        // The text is copied because the pointer from getenv() may no longer be valid once the
        // test calls setenv().
        value = had ? current : "";
    }
    static void restoreVariable(const char* name, const std::string& value, bool had)
    {
        // A variable that was unset must be unset again, since setting it to an empty text would
        // leave it present.
        if (had)
            setenv(name, value.c_str(), 1);
        else
            unsetenv(name);
    }

    std::string m_dataHome, m_home;
    bool m_hadDataHome = false, m_hadHome = false;
};

TEST_F(LocalAppDataTest, UsesAbsoluteDataHomeAndCreatesIt)
{
    TempDir dir;
    // Neither "data" nor "share" exists yet, so the call has to create both levels.
    std::string dataHome = dir.file("data/share");
    setenv("XDG_DATA_HOME", (dataHome + "/").c_str(), 1);
    std::string out;
    ASSERT_TRUE(platformLocalAppDataPath(out));
    EXPECT_EQ(out, dataHome) << "no trailing '/'";
    EXPECT_TRUE(std::filesystem::is_directory(dataHome));
}

TEST_F(LocalAppDataTest, FallsBackToHomeWhenDataHomeIsRelativeOrUnset)
{
    TempDir dir;
    setenv("HOME", dir.path().c_str(), 1);
    // A relative XDG_DATA_HOME is ignored in the same way as an unset one, and the second pass
    // finds the folder that the first created.
    for (const char* dataHome : {"relative/share", static_cast<const char*>(nullptr)})
    {
        if (dataHome != nullptr)
            setenv("XDG_DATA_HOME", dataHome, 1);
        else
            unsetenv("XDG_DATA_HOME");
        std::string out;
        ASSERT_TRUE(platformLocalAppDataPath(out));
        EXPECT_EQ(out, dir.path() + "/.local/share");
        EXPECT_TRUE(std::filesystem::is_directory(out));
    }
}

TEST_F(LocalAppDataTest, FailsWhenTheFolderCannotBeMade)
{
    TempDir dir;
    // A plain file stands where a parent folder is needed, so "file/share" cannot be created by
    // any user.
    writeFileBytes(dir.file("file"), "x");
    setenv("XDG_DATA_HOME", dir.file("file/share").c_str(), 1);
    std::string out = "unchanged";
    EXPECT_FALSE(platformLocalAppDataPath(out));
    // On failure the caller's text keeps its old value, so a caller can preset it.
    EXPECT_EQ(out, "unchanged");
}
