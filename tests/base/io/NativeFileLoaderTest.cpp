/*
 * Checks how a NativeFileLoader turns a requested path into a native one and then opens, tests or
 * lists what is there. The mapping is tested by itself through mapPath, and open must refuse any
 * path tried here that mapPath refuses. The later tests use real files in a TempDir. Files
 * returned by open belong to the caller.
 */
#include "base/io/NativeFileLoader.h"

#include "base/io/File.h"
#include "base/io/NativeFile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>

namespace
{
std::vector<std::string> namesOf(const std::vector<DirEntry>& entries)
{
    std::vector<std::string> names;
    for (const DirEntry& entry : entries)
        names.push_back(entry.name);
    return names;
}
}

TEST(NativeFileLoaderTest, MapsPathsByRootMountAndPrefix)
{
    struct Case
    {
        const char* root;
        const char* mount;
        const char* prefix;
        const char* path;
        bool absolute;
        bool mapped;
        const char* out;
    };
    // Without a mount, an absolute path passes unchanged and a relative one gets the root in
    // front. With a mount, an absolute path must start with the root, which the mount replaces:
    // "C:/game/a.wav" becomes "/mnt/a.wav". A relative path must start with the prefix, which is
    // replaced the same way: "pak/a.wav" also gives "/mnt/a.wav".
    const Case cases[] = {
        {"", "", "", "/data/a.wav", true, true, "/data/a.wav"},
        {"", "", "", "a.wav", false, true, "a.wav"},
        {"base/", "", "", "a.wav", false, true, "base/a.wav"},
        {"base/", "", "", "C:/a.wav", true, true, "C:/a.wav"},
        {"C:/game/", "/mnt/", "", "C:/game/a.wav", true, true, "/mnt/a.wav"},
        {"C:/game/", "/mnt/", "", "D:/game/a.wav", true, false, ""},
        {"", "/mnt/", "", "C:/game/a.wav", true, false, ""},  // no root: absolute paths are not served
        {"", "/mnt/", "pak/", "pak/a.wav", false, true, "/mnt/a.wav"},
        {"", "/mnt/", "pak/", "other/a.wav", false, false, ""},
        {"", "/mnt/", "", "a.wav", false, true, "/mnt/a.wav"},
    };
    for (const Case& c : cases)
    {
        NativeFileLoader loader(-1, c.root, c.mount, c.prefix);
        std::string out;
        EXPECT_EQ(loader.mapPath(c.path, c.absolute, out), c.mapped) << c.path;
        // The output is compared only after success; for a refused path the test makes no claim
        // about it.
        if (c.mapped)
        {
            EXPECT_EQ(out, c.out) << c.path;
        }
        else
        {
            EXPECT_EQ(loader.open(c.path, 0, c.absolute, false), nullptr) << "refused paths open nothing";
        }
    }
}

TEST(NativeFileLoaderTest, ReplaceRootOnlyWhenItMatches)
{
    NativeFileLoader loader(-1, "old/", "", "");
    std::string out;
    // The first argument must equal the current root. "other/" does not, so this call changes
    // nothing, while the later one with "old/" takes effect.
    loader.replaceRoot("other/", "new/");
    loader.mapPath("a", false, out);
    EXPECT_EQ(out, "old/a");
    loader.replaceRoot("old/", "new/");
    loader.mapPath("a", false, out);
    EXPECT_EQ(out, "new/a");
}

TEST(NativeFileLoaderTest, OpensNativeFilesAndAnswersExists)
{
    TempDir dir;
    writeFileBytes(dir.file("a.txt"), "abc");
    NativeFileLoader loader(-1, "", "", "");

    std::unique_ptr<File> file(loader.open(dir.file("a.txt").c_str(), 0, true, false));
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(file->isDiskFile());
    EXPECT_EQ(file->getSize(), 3u);
    EXPECT_EQ(loader.open(dir.file("missing.txt").c_str(), 0, true, false), nullptr);
    // Only the last argument differs from the successful open above, so the refusal comes from the
    // asynchronous request and not from the file.
    EXPECT_EQ(loader.open(dir.file("a.txt").c_str(), 0, true, true), nullptr) << "no asynchronous opening";

    EXPECT_TRUE(loader.exists(dir.file("a.txt").c_str(), true));
    // A folder exists on the disk but does not count as a file.
    EXPECT_FALSE(loader.exists(dir.path().c_str(), true));
    EXPECT_FALSE(loader.exists(dir.file("missing.txt").c_str(), true));
}

TEST(NativeFileLoaderTest, ListingAddsOnlyNamesNotAlreadyPresent)
{
    TempDir dir;
    writeFileBytes(dir.file("a.wav"), "new");
    writeFileBytes(dir.file("A.wav"), "other case");
    writeFileBytes(dir.file("b.wav"), "b");
    NativeFileLoader loader(-1, "", "", "");

    DirEntry known;
    known.name = "a.wav";
    known.type = 1;
    // No file here has 999 bytes; the one on the disk has 3. The value would change if the listing
    // replaced or updated the entry.
    known.size = 999;
    std::vector<DirEntry> entries{known};
    loader.listDirectory(dir.path().c_str(), entries);

    // The known a.wav is not added twice, but A.wav is, because names are compared with their
    // case: 1 + 2 = 3.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].size, 999u) << "the entry already held stays as it was";
    std::vector<std::string> added = namesOf(entries);
    // The first element is left out of the sort so that its position is checked as well. Capital
    // 'A' sorts before 'b'.
    std::sort(added.begin() + 1, added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"a.wav", "A.wav", "b.wav"}));

    std::vector<DirEntry> fresh;
    loader.listDirectory(dir.path().c_str(), fresh);
    EXPECT_EQ(fresh.size(), 3u) << "an empty vector is filled directly";
}
