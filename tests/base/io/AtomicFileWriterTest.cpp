/*
 * Tests saving through a temporary file that is renamed over the target, on real files in a
 * temporary folder. A save runs open, write and commit in that order, and a failure in one makes
 * the later ones fail too. The system calls go through PlatformFileCalls, so a subclass can make a
 * chosen step fail, run a second save in the middle of the first, or occupy the temporary name.
 * The tests keep checking three things: the target's bytes and mode, the names left in the folder,
 * and the logged message.
 */
#include "base/io/AtomicFileWriter.h"

#include "base/io/IoTestHelpers.h"
#include "support/CapturedLog.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
class AtomicFileWriterTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }

    // Every name in the folder, so that a temporary file left behind shows.
    std::vector<std::string> namesIn(const std::string& folder) const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        // A directory iterator gives names in no fixed order; sorting lets the tests compare with
        // a written list.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The test framework builds a new fixture for each test, so no test sees files of another.
    TempDir dir;
};

mode_t modeOf(const std::string& path)
{
    // lstat describes a link itself and not the file behind it. The mask keeps the set-id and
    // sticky bits along with the permissions. A missing file gives 0, the same as a file with no
    // permissions.
    struct stat info;
    return lstat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

bool save(const std::string& path, const std::string& text, PlatformFileCalls& calls = PlatformFileCalls::native())
{
    // The writer is destroyed on return, after a success or at the first failing step, so its
    // cleanup is done by the time the caller lists the folder.
    AtomicFileWriter writer(path, calls);
    return writer.open() && writer.write(text.data(), text.size()) && writer.commit();
}

mode_t processUmask()
{
    // The mask can be read only by setting it, so a value is put in and the old one restored at
    // once.
    const mode_t mask = umask(022);
    umask(mask);
    return mask;
}

// The native calls, but one of them fails with the given errno; or, instead of
// failing, runs `before` first (a second save at that very step).
class InjectedCalls : public PlatformFileCalls
{
public:
    enum Step
    {
        Open,
        Write,
        Sync,
        Mode,
        Close,
        Rename,
        SyncFolder,
    };

    InjectedCalls(Step step, int error) : m_step(step), m_error(error) {}

    std::function<void()> before;
    std::vector<std::string> temporaryNames;

    int openFile(const char* path, int flags, mode_t mode) override
    {
        // Creating the temporary file and opening the folder for syncing use the same call;
        // O_DIRECTORY tells them apart.
        const bool folder = (flags & O_DIRECTORY) != 0;
        if (!folder)
            temporaryNames.push_back(path);
        if (hit(folder ? SyncFolder : Open))
            return -1;
        return PlatformFileCalls::openFile(path, flags, mode);
    }
    ssize_t writeFile(int handle, const void* data, size_t bytes) override
    {
        return hit(Write) ? -1 : PlatformFileCalls::writeFile(handle, data, bytes);
    }
    int syncFile(int handle) override { return hit(Sync) ? -1 : PlatformFileCalls::syncFile(handle); }
    int changeMode(int handle, mode_t mode) override
    {
        return hit(Mode) ? -1 : PlatformFileCalls::changeMode(handle, mode);
    }
    int closeFile(int handle) override
    {
        // The handle is really closed even when a failure is to be reported. Otherwise each such
        // case would leave a descriptor open.
        const int result = PlatformFileCalls::closeFile(handle);
        return hit(Close) ? -1 : result;
    }
    int renameFile(const char* from, const char* to) override
    {
        return hit(Rename) ? -1 : PlatformFileCalls::renameFile(from, to);
    }

private:
    // The first call of the chosen step fails (or runs `before`). Opening the folder
    // to sync it counts as SyncFolder.
    bool hit(Step step)
    {
        if (step != m_step || m_done)
            return false;
        // Marked before the callback runs, so a callback that came through this object again would
        // not start itself a second time. Later calls of the same step go through as normal.
        m_done = true;
        if (before)
        {
            before();
            // The step itself still takes place after the callback, with its real result.
            return false;
        }
        // Set last, right before the caller sees -1 and reads it.
        errno = m_error;
        return true;
    }

    Step m_step;
    int m_error;
    bool m_done = false;
};
}

TEST_F(AtomicFileWriterTest, ReplacesTheTargetKeepingItsMode)
{
    // 0666 has bits that a common umask such as 022 removes at creation, so it survives only if
    // the mode is set explicitly on the new file.
    for (mode_t mode : {0600, 0640, 0644, 0755, 0666, 0200})
    {
        SCOPED_TRACE("mode " + std::to_string(mode));
        const std::string target = dir.file("project.kvtp");
        // The old text is longer than the new one, so writing over it in place would leave a
        // visible tail.
        writeFileBytes(target, "old contents that are longer");
        ASSERT_EQ(chmod(target.c_str(), mode), 0);
        CapturedLog log;
        ASSERT_TRUE(save(target, "new data")) << log.errors;
        EXPECT_EQ(readFileBytes(target), "new data");
        EXPECT_EQ(modeOf(target), mode);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"project.kvtp"}) << "no temporary file stays";
        // The next mode starts with a file created afresh.
        std::remove(target.c_str());
    }
    // A new file gets what an ordinary create would give it.
    const std::string created = dir.file("new.kvt");
    // An empty save must work too: zero bytes are written and an empty file is left.
    ASSERT_TRUE(save(created, ""));
    EXPECT_EQ(readFileBytes(created), "");
    // With a umask of 022 this is 0644. The 0600 used while writing must not stay on a file that
    // had no earlier mode to copy.
    EXPECT_EQ(modeOf(created), 0666 & ~processUmask());
}

TEST_F(AtomicFileWriterTest, TheTargetStaysUntouchedUntilTheCommit)
{
    const std::string target = dir.file("project.kvtp");
    writeFileBytes(target, "original");
    {
        // The inner block destroys the writer without a commit, which has to remove the temporary
        // file.
        AtomicFileWriter writer(target);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write("half", 4));
        const std::string temporary = writer.getTemporaryPath();
        EXPECT_EQ(fs::path(temporary).parent_path(), fs::path(target).parent_path()) << "beside the target";
        EXPECT_EQ(modeOf(temporary), 0600) << "readable by the owner only until complete";
        // A name built from the target's own would grow with it and could pass the file system's
        // limit, which a later test approaches.
        EXPECT_LE(fs::path(temporary).filename().string().size(), 17u) << "a short name, whatever the target's";
        EXPECT_EQ(readFileBytes(target), "original");
    }
    EXPECT_EQ(readFileBytes(target), "original") << "dropped without a commit";
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"project.kvtp"});
}

TEST_F(AtomicFileWriterTest, TargetsThatCannotBeReplacedAreRefusedAndKept)
{
    const std::string file = dir.file("read-only.kvtp");
    writeFileBytes(file, "kept");
    const std::string fifo = dir.file("pipe.kvtp");
    // Opening a pipe for writing normally waits for a reader, so a writer that opened the target
    // before checking its type would hang here.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const std::string folder = dir.file("folder.kvtp");
    fs::create_directory(folder);

    struct Case
    {
        std::string path;
        mode_t mode;  // 0: left as it is
        std::string error;
    } cases[] = {
        {file, 0444, "Error: AtomicFileWriter::open: Cannot write '" + file + "': Permission denied.\n"},
        {file, 0400, "Error: AtomicFileWriter::open: Cannot write '" + file + "': Permission denied.\n"},
        {fifo, 0, "Error: '" + fifo + "' is not a regular file.\n"},
        {folder, 0, "Error: '" + folder + "' is not a regular file.\n"},
        {dir.file("missing/new.kvtp"), 0,
         "Error: AtomicFileWriter::open: Cannot create a temporary file beside '" + dir.file("missing/new.kvtp") +
             "': No such file or directory.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        if (c.mode != 0)
        {
            // A rename needs write permission on the folder, not on the file. Without a check of
            // its own, the writer would replace a read-only file without complaint.
            ASSERT_EQ(chmod(c.path.c_str(), c.mode), 0);
        }
        CapturedLog log;
        AtomicFileWriter writer(c.path);
        EXPECT_FALSE(writer.open());
        // After a failed open the next two calls return false and stay silent: the comparison of
        // the log below leaves room for one message only.
        EXPECT_FALSE(writer.write("x", 1));
        EXPECT_FALSE(writer.commit());
        EXPECT_TRUE(writer.hasFailed());
        EXPECT_EQ(log.errors, c.error);
        if (c.mode != 0)
        {
            EXPECT_EQ(modeOf(c.path), c.mode);
        }
    }
    EXPECT_EQ(readFileBytes(file), "kept");
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"folder.kvtp", "pipe.kvtp", "read-only.kvtp"}));
}

TEST_F(AtomicFileWriterTest, ALinkIsFollowedAndStaysALink)
{
    fs::create_directory(dir.file("real"));
    const std::string real = dir.file("real/car.kvtp");
    writeFileBytes(real, "old");
    ASSERT_EQ(chmod(real.c_str(), 0640), 0);
    // Relative and absolute links, and a link to a link.
    fs::create_symlink("real/car.kvtp", dir.file("relative.kvtp"));
    fs::create_symlink(real, dir.file("absolute.kvtp"));
    // A relative link is resolved from the folder it lies in, not from the working directory. This
    // one leads to relative.kvtp and from there to real/car.kvtp.
    fs::create_symlink("relative.kvtp", dir.file("chain.kvtp"));

    for (const char* link : {"relative.kvtp", "absolute.kvtp", "chain.kvtp"})
    {
        SCOPED_TRACE(link);
        const std::string path = dir.file(link);
        const fs::path before = fs::read_symlink(path);
        ASSERT_TRUE(save(path, std::string("via ") + link));
        // Renaming onto the link's own path would turn it into a plain file while the content
        // still looked right when read through it. The real file is therefore read by its own path
        // below.
        EXPECT_TRUE(fs::is_symlink(path));
        EXPECT_EQ(fs::read_symlink(path), before);
        // The text contains the link's name, so a save that did nothing cannot pass on what the
        // round before wrote.
        EXPECT_EQ(readFileBytes(real), std::string("via ") + link);
        EXPECT_EQ(modeOf(real), 0640);
    }
    // Looks in the folder of the real file, where a leftover would not show in a listing of the
    // links' folder.
    EXPECT_EQ(namesIn(dir.file("real")), std::vector<std::string>{"car.kvtp"});

    // A link to a file not yet there creates the file where the link points.
    fs::create_symlink("real/new.kvt", dir.file("dangling.kvt"));
    ASSERT_TRUE(save(dir.file("dangling.kvt"), "created"));
    EXPECT_TRUE(fs::is_symlink(dir.file("dangling.kvt")));
    EXPECT_EQ(readFileBytes(dir.file("real/new.kvt")), "created");
}

TEST_F(AtomicFileWriterTest, AWriterThatRefusesLinksWritesNothingThroughOne)
{
    fs::create_directory(dir.file("elsewhere"));
    const std::string victim = dir.file("elsewhere/victim.txt");
    writeFileBytes(victim, "victim");
    fs::create_symlink(victim, dir.file("link.kvtp"));
    // The first link has an existing file behind it, this one has none. Both must be refused,
    // since writing through this one would create a file in the other folder.
    fs::create_symlink("elsewhere/planted.txt", dir.file("dangling.kvtp"));

    for (const char* link : {"link.kvtp", "dangling.kvtp"})
    {
        SCOPED_TRACE(link);
        CapturedLog log;
        AtomicFileWriter writer(dir.file(link));
        // Called before open(), because open() is where the refusal happens.
        writer.refuseLinks();
        EXPECT_FALSE(writer.open());
        EXPECT_FALSE(writer.commit());
        EXPECT_TRUE(fs::is_symlink(dir.file(link)));
        // Searches for the message instead of comparing the whole log, so other lines may stand
        // beside it.
        EXPECT_NE(log.errors.find("Error: '" + dir.file(link) + "' is a link: it is not written through.\n"),
                  std::string::npos)
            << log.errors;
    }
    EXPECT_EQ(readFileBytes(victim), "victim");
    EXPECT_FALSE(pathExists(dir.file("elsewhere/planted.txt")));
    EXPECT_EQ(namesIn(dir.file("elsewhere")), std::vector<std::string>{"victim.txt"});

    // A plain file is still replaced.
    writeFileBytes(dir.file("plain.kvtp"), "old");
    AtomicFileWriter writer(dir.file("plain.kvtp"));
    writer.refuseLinks();
    ASSERT_TRUE(writer.open() && writer.write("new", 3) && writer.commit());
    EXPECT_EQ(readFileBytes(dir.file("plain.kvtp")), "new");
}

TEST_F(AtomicFileWriterTest, ATargetNameNearTheLimitStillSaves)
{
    // File names are commonly limited to 255 bytes, so a temporary name made by adding to the
    // target's would fail at 255, and at 248 with more than 7 added characters. The 5 subtracted
    // below are the length of ".kvtp".
    for (size_t length : {248u, 255u})
    {
        const std::string target = dir.file(std::string(length - 5, 'n') + ".kvtp");
        writeFileBytes(target, "old");
        ASSERT_TRUE(save(target, "new")) << length;
        EXPECT_EQ(readFileBytes(target), "new");
        std::remove(target.c_str());
    }
}

TEST_F(AtomicFileWriterTest, KeepsOwnerAndGroupWhereTheProcessMaySetThem)
{
    const std::string target = dir.file("shared.kvtp");
    writeFileBytes(target, "old");
    uid_t owner = geteuid();
    gid_t group = getegid();
    // Root may give a file to another user, and id 1 differs from what a file created by root
    // would get. Other users can change only the group, and only to one they belong to.
    if (geteuid() == 0)
    {
        owner = 1;
        group = 1;
    }
    else
    {
        // A size of 0 asks only for the number of groups; the second call fills the list.
        std::vector<gid_t> groups(static_cast<size_t>(getgroups(0, nullptr)));
        getgroups(static_cast<int>(groups.size()), groups.data());
        for (gid_t candidate : groups)
        {
            if (candidate != getegid())
                group = candidate;
        }
        // With the process's own group a new file might match by itself, and the test would prove
        // nothing.
        if (group == getegid())
            GTEST_SKIP() << "the process belongs to no second group";
    }
    ASSERT_EQ(chown(target.c_str(), owner, group), 0);
    ASSERT_TRUE(save(target, "new"));
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, owner);
    EXPECT_EQ(info.st_gid, group);
}

TEST_F(AtomicFileWriterTest, TargetInAnotherCaseIsRefusedAndKept)
{
    std::string onDisk = dir.file("Project.xml");
    writeFileBytes(onDisk, "original");
    // Differs from the file on disk only in the first letter. On a case-sensitive system a plain
    // create would put a second file beside it, so the folder must still list Project.xml alone at
    // the end.
    std::string target = dir.file("project.xml");
    CapturedLog log;
    AtomicFileWriter writer(target);
    EXPECT_FALSE(writer.open());
    EXPECT_FALSE(writer.commit());
    EXPECT_EQ(log.errors, "Error: Loading file with invalid case '" + target + "'.\n");
    EXPECT_EQ(readFileBytes(onDisk), "original");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"Project.xml"});
}

TEST_F(AtomicFileWriterTest, AFullDiskWhileWritingKeepsTheTarget)
{
    std::string target = dir.file("project.xml");
    writeFileBytes(target, "original");
    CapturedLog log;
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.open());
    {
        // Starts after open(), so the temporary file already exists and the write is what fails.
        // The limit object lives only in this block, before the later checks.
        FileSizeLimit limit(8);
        ASSERT_TRUE(limit.active());
        // The first 8 bytes go through, then the file may grow no further.
        EXPECT_FALSE(writer.write("0123456789abcdef", 16));
    }
    EXPECT_TRUE(writer.hasFailed());
    EXPECT_FALSE(writer.write("x", 1)) << "a failure sticks";
    EXPECT_FALSE(writer.commit());
    // One message for the whole save: the repeated write and the commit after the failure add
    // nothing to the log.
    EXPECT_EQ(log.errors, "Error: AtomicFileWriter::write: Cannot write '" + target + "': File too large.\n");
    EXPECT_EQ(readFileBytes(target), "original");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"project.xml"});
}

// Each step of the save failing in turn: the target keeps its bytes and mode, no
// temporary file stays, and the message names the system's reason.
TEST_F(AtomicFileWriterTest, AFailingStepKeepsTheTargetAndNamesTheReason)
{
    struct Case
    {
        InjectedCalls::Step step;
        int error;
        const char* message;  // %s: the target
    } cases[] = {
        {InjectedCalls::Open, EACCES,
         "Error: AtomicFileWriter::open: Cannot create a temporary file beside '%s': Permission denied.\n"},
        {InjectedCalls::Write, ENOSPC, "Error: AtomicFileWriter::write: Cannot write '%s': No space left on device.\n"},
        {InjectedCalls::Mode, EPERM, "Error: AtomicFileWriter::commit: Cannot write '%s': Operation not permitted.\n"},
        {InjectedCalls::Sync, EIO, "Error: AtomicFileWriter::commit: Cannot write '%s': Input/output error.\n"},
        {InjectedCalls::Close, EIO, "Error: AtomicFileWriter::commit: Cannot write '%s': Input/output error.\n"},
        {InjectedCalls::Rename, EXDEV,
         "Error: AtomicFileWriter::commit: Cannot replace '%s': Invalid cross-device link.\n"},
    };
    const std::string target = dir.file("car.kvtp");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        // Written again for each case, so a step that damaged the target cannot affect the next
        // one.
        writeFileBytes(target, "the saved project");
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        // The failure happens once. If the writer tried the step again, the second try would
        // succeed and save() would return true, so each case also shows that its error is final.
        InjectedCalls calls(c.step, c.error);
        CapturedLog log;
        EXPECT_FALSE(save(target, "a new project", calls));
        char expected[512];
        // The message is used as the format, with the target in place of its %s. Comparing the
        // result with the whole log also rules out a second message.
        std::snprintf(expected, sizeof(expected), c.message, target.c_str());
        EXPECT_EQ(log.errors, expected);
        EXPECT_EQ(readFileBytes(target), "the saved project");
        EXPECT_EQ(modeOf(target), 0640);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"car.kvtp"});
    }
}

TEST_F(AtomicFileWriterTest, AFolderThatCannotBeSyncedIsReportedAfterTheReplace)
{
    const std::string target = dir.file("car.kvtp");
    writeFileBytes(target, "old");
    InjectedCalls calls(InjectedCalls::SyncFolder, EIO);
    CapturedLog log;
    // The rename is done and is not taken back, so false does not mean here that the old file is
    // still in place. It means that the new name may not survive a crash, since the folder entry
    // was not synced to disk.
    EXPECT_FALSE(save(target, "new", calls));
    EXPECT_EQ(log.errors, "Error: AtomicFileWriter::commit: '" + target +
                              "' was replaced, but its folder could not be synced: Input/output error.\n");
    EXPECT_EQ(readFileBytes(target), "new");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"car.kvtp"});
}

// A second save of the same file runs to its end at a chosen step of the first:
// each has a temporary file of its own, both succeed, and the file holds one of
// the two projects whole (the one renamed last), never a mix or nothing.
TEST_F(AtomicFileWriterTest, TwoSavesAtOnceEachLeaveAWholeFile)
{
    const std::string target = dir.file("car.kvtp");
    // Different letters and lengths, so a mixture, a cut-off file or a leftover tail would differ
    // from both projects.
    const std::string first(5000, 'a');
    const std::string second(3000, 'b');
    // At each of these steps the second save finishes inside a call of the first, whose own rename
    // is still to come. That is why the first one's text is expected each time.
    for (InjectedCalls::Step step : {InjectedCalls::Write, InjectedCalls::Sync, InjectedCalls::Rename})
    {
        SCOPED_TRACE(step);
        writeFileBytes(target, "old");
        ASSERT_EQ(chmod(target.c_str(), 0600), 0);
        // The error stays unused, as `before` is set below and the step goes on normally.
        InjectedCalls calls(step, 0);
        std::string otherTemporary;
        bool secondSaved = false;
        // The inner writer uses the native calls and so does not come back into this callback. The
        // captured variables outlive it, being declared in the same round of the loop.
        calls.before = [&] {
            AtomicFileWriter writer(target);
            secondSaved = writer.open() && writer.write(second.data(), second.size()) && writer.commit();
            // The path can still be asked for after the commit, when the file of that name is
            // gone.
            otherTemporary = writer.getTemporaryPath();
        };
        AtomicFileWriter writer(target, calls);
        ASSERT_TRUE(writer.open());
        ASSERT_TRUE(writer.write(first.data(), first.size()));
        EXPECT_TRUE(writer.commit());
        EXPECT_TRUE(secondSaved);
        EXPECT_NE(writer.getTemporaryPath(), otherTemporary);
        EXPECT_EQ(readFileBytes(target), first) << "the first save was renamed last";
        EXPECT_EQ(modeOf(target), 0600);
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"car.kvtp"});
    }
}

// Something planted at the temporary name (here a link to another file) is never
// written through: the exclusive create refuses the name and another one is taken.
TEST_F(AtomicFileWriterTest, ANamePlantedBeforeTheCreateIsNeverWrittenThrough)
{
    const std::string victim = dir.file("victim.txt");
    writeFileBytes(victim, "precious");
    const std::string target = dir.file("car.kvtp");

    class PlantingCalls : public PlatformFileCalls
    {
    public:
        explicit PlantingCalls(std::string victim) : m_victim(std::move(victim)) {}
        std::string planted;
        int openFile(const char* path, int flags, mode_t mode) override
        {
            // Acts on the first create only. The next attempt finds `planted` filled and meets a
            // free name; opening the folder does not count, having no O_CREAT.
            if (planted.empty() && (flags & O_CREAT) != 0)
            {
                planted = path;
                // Put in place just before the real call, as if another process had taken the name
                // between its choice and its creation. An exclusive create fails on an existing
                // link without following it, whatever it points to.
                fs::create_symlink(m_victim, planted);
            }
            return PlatformFileCalls::openFile(path, flags, mode);
        }

    private:
        std::string m_victim;
    } calls(victim);

    ASSERT_TRUE(save(target, "project", calls));
    EXPECT_EQ(readFileBytes(target), "project");
    EXPECT_EQ(readFileBytes(victim), "precious");
    EXPECT_TRUE(fs::is_symlink(calls.planted)) << "the planted link is left alone";
}
