/*
 * Checks path handling as pure text: no test here creates a file. The cases cover telling absolute
 * paths apart, unifying slashes, folding "..", splitting off folder and file name, and turning
 * paths into relative ones and back. Output strings are mostly filled with a marker first, which
 * shows whether a function replaced, kept or appended to them. Two tests pass one string as both
 * input and output, and the last one chains three functions to show that making a relative path
 * and resolving it are inverse steps.
 */
#include "base/PathUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
struct PathCase
{
    const char* input;
    const char* expected;
};

// The two flags differ only for a leading '/', which makes a path absolute without a drive or
// server.
struct AbsoluteCase
{
    const char* path;
    bool absolute;
    bool driveOrUnc;
};

TEST(PathUtilTest, AbsolutePathsAreDriveUncOrLeadingSlash)
{
    // A letter and a colon are enough for a drive path, so "x:relative" counts as absolute, while
    // ":a" lacks the letter. A single leading backslash is neither a root nor a server mark.
    const AbsoluteCase cases[] = {
        {"C:/a", true, true},
        {"c:", true, true},
        {"x:relative", true, true},
        {"\\\\srv\\share", true, true},
        {"/usr/share", true, false},
        {"/", true, false},
        {"\\single", false, false},
        {"a/b", false, false},
        {"./a", false, false},
        {":a", false, false},
        {"", false, false},
    };
    for (const AbsoluteCase& c : cases)
    {
        EXPECT_EQ(isAbsolutePath(c.path), c.absolute) << "isAbsolutePath(\"" << c.path << "\")";
        EXPECT_EQ(isDriveOrUncPath(c.path), c.driveOrUnc) << "isDriveOrUncPath(\"" << c.path << "\")";
    }
}

TEST(PathUtilTest, NormalizeSlashesKeepsUncMarkAndRootsDriveRelativePaths)
{
    // "C:foo\bar" gains a character: a slash is put after the colon, giving "C:/foo/bar", but a
    // bare "C:" stays as it is. Two leading slashes of either kind become two backslashes, and
    // later separators become '/'.
    const PathCase cases[] = {
        {"C:foo\\bar", "C:/foo/bar"},
        {"//srv/x", "\\\\srv/x"},
        {"\\\\srv\\x\\y", "\\\\srv/x/y"},
        {"a\\b\\c", "a/b/c"},
        {"C:/a", "C:/a"},
        {"C:", "C:"},
        {"C:\\", "C:/"},
        {"/x", "/x"},
        {"C", "C"},
        {"", ""},
    };
    for (const PathCase& c : cases)
    {
        std::string path = c.input;
        normalizeSlashes(path);
        EXPECT_EQ(path, c.expected) << "normalizeSlashes(\"" << c.input << "\")";
    }
}

TEST(PathUtilTest, NormalizeSlashesCopyLeavesItsArgumentAlone)
{
    const std::string original = "C:foo\\bar";
    EXPECT_EQ(normalizeSlashesCopy(original), "C:/foo/bar");
    EXPECT_EQ(original, "C:foo\\bar");
}

TEST(PathUtilTest, NormalizePathFoldsOnlyPlainComponentsBeforeDotDot)
{
    // A name is folded only if a slash stands before it and another follows the "..", so "a/../b"
    // and "C:/a/.." stay. Names starting with a dot stay too. In "x/a/b/../../c" the pair "b/.."
    // goes first and then "a/..", leaving "x/c". The drive is not removed: "C:/a/../../c" ends as
    // "C:/../c".
    const PathCase cases[] = {
        {"x/a/../b", "x/b"},
        {"a/../b", "a/../b"},
        {"/../x/y", "/../x/y"},
        {"x/.a/../b", "x/.a/../b"},
        {"C:/a/b/../c", "C:/a/c"},
        {"C:/a/../../c", "C:/../c"},
        {"x/a/b/../../c", "x/c"},
        {"x/../../b", "x/../../b"},
        {"C:\\a\\b\\..\\c", "C:/a/c"},
        {"C:/a/..", "C:/a/.."},
        {"", ""},
    };
    for (const PathCase& c : cases)
    {
        std::string path = c.input;
        normalizePath(path);
        EXPECT_EQ(path, c.expected) << "normalizePath(\"" << c.input << "\")";
    }
}

TEST(PathUtilTest, CanonicalizePathResolvesDotsAndSeparators)
{
    // Unlike normalizePath, surplus ".." is dropped at a drive, server or root, so "C:/../../a" is
    // "C:/a". A relative path must keep it: in "a/../.." the first ".." cancels a and the second
    // remains. When nothing is left of a relative path the result is ".", but empty input stays
    // empty.
    const PathCase cases[] = {
        {"C:/a/./b/../c", "C:/a/c"},
        {"C:/..", "C:"},
        {"C:/../../a", "C:/a"},
        {"C:/a/b/../../..", "C:"},
        {"../../a", "../../a"},
        {"../a/../b", "../b"},
        {"a/../..", ".."},
        {"x/..", "."},
        {"/../a", "/a"},
        {"/a/../..", "/"},
        {"/", "/"},
        {"a//b/", "a/b"},
        {"a\\\\b\\", "a/b"},
        {"./", "."},
        {".", "."},
        {"\\\\srv\\share\\..\\x", "\\\\srv/x"},
        {"\\\\srv/..", "\\\\srv"},
        {"\\a", "a"},
        {"", ""},
    };
    for (const PathCase& c : cases)
    {
        std::string out = "previous";
        canonicalizePath(c.input, out);
        EXPECT_EQ(out, c.expected) << "canonicalizePath(\"" << c.input << "\")";
    }
}

TEST(PathUtilTest, CanonicalizePathAcceptsItsOwnInputAsOutput)
{
    // With one string in both roles, clearing the output before the input is read would lose the
    // path.
    std::string path = "C:/a/./b/../c";
    canonicalizePath(path, path);
    EXPECT_EQ(path, "C:/a/c");
}

TEST(PathUtilTest, GetParentDirectory)
{
    struct Case
    {
        const char* path;
        bool keepSlash;
        const char* expected;
    };
    // The cut is at the last separator, so "C:/a/" gives "C:/a". Without a separator the output is
    // not touched. For "/file" the slash stays even when keepSlash is false, because the root
    // would otherwise become an empty string.
    const Case cases[] = {
        {"C:/a/b.txt", false, "C:/a"},
        {"C:/a/b.txt", true, "C:/a/"},
        {"C:/a/", false, "C:/a"},
        {"\\\\srv/x", false, "\\\\srv"},
        {"file", false, "unchanged"},
        {"file", true, "unchanged"},
        {"", false, "unchanged"},
        // A file in the root folder of this platform.
        {"/file", false, "/"},
        {"/file", true, "/"},
        {"/usr/file", false, "/usr"},
    };
    for (const Case& c : cases)
    {
        std::string out = "unchanged";
        getParentDirectory(c.path, out, c.keepSlash);
        EXPECT_EQ(out, c.expected) << "getParentDirectory(\"" << c.path << "\", " << c.keepSlash << ")";
    }
}

TEST(PathUtilTest, GetFileName)
{
    struct Case
    {
        const char* path;
        bool keepExtension;
        const char* expected;
    };
    // Only the last dot after the last slash starts an extension: "b.tar.gz" becomes "b.tar", and
    // the dot in "a.dir" does not count. A leading dot does count, so ".hidden" without its
    // extension is empty.
    const Case cases[] = {
        {"C:/a/b.tar.gz", false, "b.tar"},
        {"C:/a/b.tar.gz", true, "b.tar.gz"},
        {"name.txt", false, "name"},
        {"name", false, "name"},
        {"C:/a.dir/c", false, "c"},
        {"C:/a/", true, ""},
        {"C:/a/.hidden", false, ""},
    };
    for (const Case& c : cases)
    {
        std::string out = "previous";
        getFileName(c.path, out, c.keepExtension);
        EXPECT_EQ(out, c.expected) << "getFileName(\"" << c.path << "\", " << c.keepExtension << ")";
    }
}

TEST(PathUtilTest, ResolveRelativePath)
{
    struct Case
    {
        const char* base;
        const char* relative;
        const char* expected;
    };
    // The base is taken as a folder with or without a final slash. From "a/b", "../../../x" uses
    // up b and a and keeps the third group, giving "../x". An absolute base that has too few
    // folders, as "C:/p" with "../../x", loses its folders but keeps both groups.
    const Case cases[] = {
        {"C:/p/q/", "../x.wav", "C:/p/x.wav"},
        {"C:/p/q/", "x.wav", "C:/p/q/x.wav"},
        {"C:/p/q", "../../x", "C:/x"},
        {"a/b", "../../../x", "../x"},
        {"a/b/", "../x", "a/x"},
        {"a", "../x", "x"},
        // Absolute relatives are taken as they are, '/' included on this platform.
        {"C:/p/", "D:/x", "D:/x"},
        {"C:/p/", "\\\\srv/x", "\\\\srv/x"},
        {"C:/p/", "/abs/x", "/abs/x"},
        {"", "x", "x"},
        {"C:/p/", ".", "C:/p/"},
        // Only "../" counts as a group.
        {"C:/p", "./x", "C:/p/./x"},
        {"C:/p", "..x", "C:/p/..x"},
        {"C:/p", "...x", "C:/p/...x"},
        // An absolute base that runs out keeps every group of the relative text.
        {"C:/p", "../../x", "C:/../../x"},
        {"C:/", "../x", "C:/../x"},
        {"\\\\srv/share", "../../x", "\\\\srv/../../x"},
        // On this platform a base starting with '/' is absolute too.
        {"/p/q", "../x", "/p/x"},
        {"/p/q", "../../x", "/p/../../x"},
        {"/", "x", "/x"},
        {"/", "../x", "/../x"},
    };
    for (const Case& c : cases)
    {
        std::string out = "previous";
        resolveRelativePath(c.base, c.relative, out);
        EXPECT_EQ(out, c.expected) << "resolveRelativePath(\"" << c.base << "\", \"" << c.relative << "\")";
    }
}

TEST(PathUtilTest, ResolveRelativePathAcceptsItsBaseAsOutput)
{
    // The base is still needed while the result is built, so writing to it early would spoil the
    // answer.
    std::string directory = "C:/p/q/";
    resolveRelativePath(directory, "../x.wav", directory);
    EXPECT_EQ(directory, "C:/p/x.wav");
}

TEST(PathUtilTest, MakeRelativePath)
{
    struct Case
    {
        const char* base;
        const char* path;
        bool ok;
        const char* expected;
    };
    // The shared part ends at the last common slash, not the last common letter: "C:/ab/x.kvtp"
    // and "C:/a/y.wav" share only "C:/". Each folder left in the base then adds one "../". For
    // "C:/proj/sub/car.kvtp" that is "sub/", hence "../snd/a.wav". On false the output keeps its
    // old text.
    const Case cases[] = {
        {"C:/proj/sub/car.kvtp", "C:/proj/snd/a.wav", true, "../snd/a.wav"},
        {"C:/proj/car.kvtp", "C:/proj/snd/a.wav", true, "snd/a.wav"},
        {"C:/a/x.kvtp", "C:/b.wav", true, "../b.wav"},
        {"C:/ab/x.kvtp", "C:/a/y.wav", true, "../a/y.wav"},
        {"C:/proj/", "C:/proj/a.wav", true, "a.wav"},
        {"/home/u/car.kvtp", "/home/u/snd/a.wav", true, "snd/a.wav"},
        {"C:/proj/car.kvtp", "", false, "unchanged"},
        {"C:/proj/car.kvtp", "D:/snd/a.wav", false, "unchanged"},
        // The only shared '/' is the first character.
        {"/a/b", "/c/d", false, "unchanged"},
        {"C:x", "C:y", false, "unchanged"},
    };
    for (const Case& c : cases)
    {
        std::string out = "unchanged";
        EXPECT_EQ(makeRelativePath(c.base, c.path, out), c.ok)
            << "makeRelativePath(\"" << c.base << "\", \"" << c.path << "\")";
        EXPECT_EQ(out, c.expected) << "makeRelativePath(\"" << c.base << "\", \"" << c.path << "\")";
    }
}

TEST(PathUtilTest, MadeRelativePathResolvesBackAgainstTheBaseFolder)
{
    const std::string base = "C:/proj/sub/car.kvtp";
    const std::string path = "C:/proj/snd/a.wav";
    std::string relative;
    ASSERT_TRUE(makeRelativePath(base, path, relative));
    std::string folder;
    // `base` names a file but resolveRelativePath wants a folder. Given the file itself, "../"
    // would remove only "car.kvtp" and the result would be "C:/proj/sub/snd/a.wav".
    getParentDirectory(base, folder, true);
    std::string resolved;
    resolveRelativePath(folder, relative.c_str(), resolved);
    EXPECT_EQ(resolved, path);
}
} // namespace
