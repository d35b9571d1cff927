// Batch commands against hostile or unusual files: each case runs the tool as a
// subprocess and then compares every file of its folder (bytes, mode, link) with
// what was there before; only the files a case names may differ.

#include "Subprocess.h"

#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
// What the comparison knows of one directory entry. Fields that do not apply to the kind keep
// their defaults, so a folder or pipe is compared by kind and mode alone. Times and inode numbers
// are not recorded: a file rewritten with the same bytes and mode counts as unchanged.
struct FileState
{
    std::string kind;  // "file", "folder", "link", "pipe"
    std::string bytes;
    mode_t mode = 0;
    // The target as the link stores it, unresolved, so a link redirected to an identical file
    // still differs.
    std::string link;

    bool operator==(const FileState& other) const
    {
        return kind == other.kind && bytes == other.bytes && mode == other.mode && link == other.link;
    }
};

// Lets gtest print a readable state when the maps differ. It gives the size instead of the bytes,
// and std::dec undoes the sticky std::oct so that the size comes out in decimal.
std::ostream& operator<<(std::ostream& os, const FileState& state)
{
    return os << state.kind << " mode " << std::oct << state.mode << std::dec << " link '" << state.link << "' "
              << state.bytes.size() << " bytes";
}

// Maps each entry's path relative to the folder, such as "real/car.kvtp", to its state. The folder
// itself has no entry, and links to folders are listed but not entered, which is the iterator's
// default.
std::map<std::string, FileState> snapshot(const std::string& folder)
{
    std::map<std::string, FileState> states;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
    {
        const std::string path = entry.path().string();
        struct stat info;
        // lstat describes the link itself where stat would follow it, so even a dangling link gets
        // an entry. What cannot be examined is left out of the map.
        if (lstat(path.c_str(), &info) != 0)
            continue;
        FileState state;
        // Keeps the permission, set-id and sticky bits; the file type bits are dropped because
        // kind carries them.
        state.mode = info.st_mode & 07777;
        if (S_ISLNK(info.st_mode))
        {
            state.kind = "link";
            state.link = fs::read_symlink(path).string();
        }
        else if (S_ISDIR(info.st_mode))
            state.kind = "folder";
        else if (S_ISFIFO(info.st_mode))
            state.kind = "pipe";
        else
        {
            // Links, folders and pipes are sorted out before this point. A pipe must not get here,
            // as an ordinary open for reading waits for a writer.
            state.kind = "file";
            state.bytes = readFileBytes(path);
        }
        // Lexically: resolving the links would file a link under its target's name.
        states[entry.path().lexically_relative(folder).string()] = state;
    }
    return states;
}

// The search resumes behind the inserted text, so a replacement that contains the searched text is
// not expanded again. The searched text must not be empty: it would match at every position and
// the loop would not end.
std::string replaceAll(std::string text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// A project that starts with a UTF-8 byte order mark. The first argument goes inside the source
// element, the second after it, directly under the root. Nothing here writes a curveAlpha
// attribute, so finding one after an update shows that the tool rewrote the file.
std::string projectText(const std::string& source, const std::string& rest = "")
{
    return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<korvelSonovar>\n"
           "    <source>" +
           source + "<rpm fadeMaxTimeMs=\"2500\"/></source>\n" + rest + "</korvelSonovar>\n";
}

// The file name is relative, which is why run() puts a loop.wav into every case's folder.
const std::string kLoops = "<loops><loop filename=\"loop.wav\" rpmMin=\"800\" rpmMax=\"1600\" rpmRecorded=\"1000\"/>"
                           "</loops>";

// One command with its expected outcome. The names in changed are relative to the folder, as in
// snapshot(), and are left out of the comparison altogether: such a file may change, appear or
// vanish unnoticed, so what must hold for it belongs in check.
struct Case
{
    const char* name;
    // Prepares the folder; returns the arguments ("%d" stands for the folder).
    std::function<std::vector<std::string>(const TempDir&)> setup;
    int exitCode;
    std::string err;  // exactly; "%d" stands for the folder
    std::vector<std::string> changed;  // names that may differ afterwards
    std::function<void(const TempDir&)> check = nullptr;
};

class BatchFileSafetyTest : public ::testing::Test
{
protected:
    // Gives each case a fresh folder, so no case sees another's files. The order matters: setup
    // builds the folder, the first snapshot records it, the tool runs, and the second snapshot is
    // compared before check looks at the details.
    void run(const Case& c)
    {
        SCOPED_TRACE(c.name);
        TempDir dir;
        writeFileBytes(dir.file("loop.wav"), pcm16Wav(std::vector<int16_t>(4410, 1000), 1, 44100));
        std::vector<std::string> args = c.setup(dir);
        for (std::string& arg : args)
            arg = replaceAll(arg, "%d", dir.path());
        // Taken after setup, so that the files, links and modes a case prepares belong to the
        // starting state and are not reported as changes.
        const std::map<std::string, FileState> before = snapshot(dir.path());

        const ProcessResult result = runTool(args);
        EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
        EXPECT_EQ(result.err, replaceAll(c.err, "%d", dir.path())) << result.out;

        std::map<std::string, FileState> after = snapshot(dir.path());
        std::map<std::string, FileState> expected = before;
        // A listed name is removed from both maps, whether or not it existed before. The maps must
        // then match in both directions, which also catches deleted files and temporary files left
        // behind.
        for (const std::string& name : c.changed)
        {
            after.erase(name);
            expected.erase(name);
        }
        EXPECT_EQ(after, expected) << "only the files the case names may change";
        if (c.check)
            c.check(dir);
    }
};
}

// The refusals come with exit code 1 and no changed names, so the folder must stay exactly as it
// was. The accepted commands name the single file they may write; a link leading to it is not
// named and therefore has to survive as the same link.
TEST_F(BatchFileSafetyTest, CommandsNeverHitTheWrongFile)
{
    const Case cases[] = {
        {"-update of another kind of XML document leaves it alone",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("prefs.kvtp"), "<preferences><autoSave enable=\"true\"/></preferences>\n");
             return std::vector<std::string>{"-file", "%d/prefs.kvtp", "-update"};
         },
         1,
         "Loading... '%d/prefs.kvtp'.\nError: '%d/prefs.kvtp' is not a KVTP file.\nError: Loading '%d/prefs.kvtp'\n",
         {}},
        {"-export of another kind of XML document writes nothing",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("prefs.kvtp"), "<preferences/>");
             return std::vector<std::string>{"-file", "%d/prefs.kvtp", "-export"};
         },
         1,
         "Loading... '%d/prefs.kvtp'.\nError: '%d/prefs.kvtp' is not a KVTP file.\nError: Loading '%d/prefs.kvtp'\n",
         {}},
        {"-export of a project named like its runtime file",
         [](const TempDir& dir) {
             // The runtime file takes the project's name with the extension .kvt, as car.kvtp
             // gives car.kvt in the cases below. A project already called car.kvt would be its own
             // output. The expected text has no "Loading..." line, so the refusal comes before the
             // project is loaded.
             writeFileBytes(dir.file("car.kvt"), projectText(kLoops));
             return std::vector<std::string>{"-file", "%d/car.kvt", "-export"};
         },
         1, "Error: The runtime file '%d/car.kvt' would replace the project '%d/car.kvt'.\n", {}},
        {"-export of a project linked to its runtime file's name",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("car.kvt"), projectText(kLoops));
             // The two names differ but lead to one file, so comparing the names alone would miss
             // the clash.
             fs::create_symlink("car.kvt", dir.file("car.kvtp"));
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-export"};
         },
         1, "Error: The runtime file '%d/car.kvt' would replace the project '%d/car.kvtp'.\n", {}},
        {"-export never writes through a link to another project",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("car.kvtp"), projectText(kLoops));
             // The custom element makes this project's bytes differ from those of car.kvtp, so a
             // mix-up of the two would show.
             writeFileBytes(dir.file("other.kvtp"), projectText(kLoops, "<custom owner=\"other\"/>"));
             fs::create_symlink("other.kvtp", dir.file("car.kvt"));
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-export"};
         },
         1,
         "Error: The runtime file '%d/car.kvt' is a link to the project file '%d/other.kvtp': nothing is written "
         "through it.\n",
         {}},
        {"-export never makes a project file through a dangling link",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("car.kvtp"), projectText(kLoops));
             // The target does not exist, so there is no content to examine: only the .kvtp name
             // can mark it as a project.
             fs::create_symlink("new.kvtp", dir.file("car.kvt"));
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-export"};
         },
         1,
         "Error: The runtime file '%d/car.kvt' is a link to the project file '%d/new.kvtp': nothing is written "
         "through it.\n",
         {}},
        {"-export never writes through a link to a project saved under another name",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("car.kvtp"), projectText(kLoops));
             // The reverse of the dangling link: the extension says nothing here, so the file has
             // to be recognised by its content.
             writeFileBytes(dir.file("v12.project"), projectText(kLoops, "<custom owner=\"other\"/>"));
             fs::create_symlink("v12.project", dir.file("car.kvt"));
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-export"};
         },
         1,
         "Error: The runtime file '%d/car.kvt' is a link to the project file '%d/v12.project': nothing is written "
         "through it.\n",
         {}},
        {"-export never writes over another project saved under the runtime file's name",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("car.kvtp"), projectText(kLoops));
             // No link this time. The name is that of an ordinary runtime file, and only the
             // content tells that a project would be lost.
             writeFileBytes(dir.file("car.kvt"), projectText(kLoops, "<custom owner=\"other\"/>"));
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-export"};
         },
         1, "Error: The runtime file '%d/car.kvt' is a project file: nothing is written over it.\n", {}},
        {"a non-ASCII name names its own file, not its narrowed twin",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("Ger\xC3\xA4t.kvtp"), projectText(kLoops));
             // The twin has an underscore where the other name has the two UTF-8 bytes of its
             // umlaut. It is not listed as changed, so an update that reached it through a
             // narrowed name would fail the comparison.
             writeFileBytes(dir.file("Ger_t.kvtp"), projectText(kLoops));
             return std::vector<std::string>{"-file", "%d/Ger\xC3\xA4t.kvtp", "-update"};
         },
         0, "Loading... '%d/Ger\xC3\xA4t.kvtp'.\nOK: '%d/Ger\xC3\xA4t.kvtp'.\n", {"Ger\xC3\xA4t.kvtp"},
         [](const TempDir& dir) {
             EXPECT_NE(readFileBytes(dir.file("Ger\xC3\xA4t.kvtp")).find("curveAlpha=\"0\""), std::string::npos);
         }},
        {"a read-only project is refused like an in-place write",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("car.kvtp"), projectText(kLoops));
             // Renaming a new file over this one would need only a writable folder, so the refusal
             // has to come from the file's own mode.
             chmod(dir.file("car.kvtp").c_str(), 0444);
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-update"};
         },
         1,
         "Loading... '%d/car.kvtp'.\nOK: '%d/car.kvtp'.\nError: AtomicFileWriter::open: Cannot write "
         "'%d/car.kvtp': Permission denied.\nError: Writing '%d/car.kvtp'\n",
         {}},
        {"a project behind a link is updated where the link points, the link stays",
         [](const TempDir& dir) {
             fs::create_directory(dir.file("real"));
             // With a copy in both folders, the relative recording name resolves whether it is
             // taken from the link's folder or the target's.
             writeFileBytes(dir.file("real/loop.wav"), readFileBytes(dir.file("loop.wav")));
             writeFileBytes(dir.file("real/car.kvtp"), projectText(kLoops));
             chmod(dir.file("real/car.kvtp").c_str(), 0640);
             fs::create_symlink("real/car.kvtp", dir.file("car.kvtp"));
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-update"};
         },
         0, "Loading... '%d/car.kvtp'.\nOK: '%d/car.kvtp'.\n", {"real/car.kvtp"},
         [](const TempDir& dir) {
             // The file is listed as changed, so the comparison skips its mode and it has to be
             // checked here.
             EXPECT_EQ(snapshot(dir.path())["real/car.kvtp"].mode, 0640u);
             EXPECT_NE(readFileBytes(dir.file("real/car.kvtp")).find("curveAlpha"), std::string::npos);
         }},
        {"a runtime file behind a link is exported where the link points, the link stays",
         [](const TempDir& dir) {
             writeFileBytes(dir.file("car.kvtp"), projectText(kLoops));
             fs::create_directory(dir.file("game"));
             // Not a project by name or content, so writing through the link is allowed here,
             // unlike in the link cases above.
             writeFileBytes(dir.file("game/engine.kvt"), "old export");
             chmod(dir.file("game/engine.kvt").c_str(), 0664);
             fs::create_symlink("game/engine.kvt", dir.file("car.kvt"));
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-export"};
         },
         0, "Loading... '%d/car.kvtp'.\nOK: '%d/car.kvtp'.\n", {"game/engine.kvt"},
         [](const TempDir& dir) {
             EXPECT_EQ(snapshot(dir.path())["game/engine.kvt"].mode, 0664u);
             // The old content does not begin with these four bytes, so a match also proves that
             // the target was rewritten.
             EXPECT_EQ(readFileBytes(dir.file("game/engine.kvt")).compare(0, 4, " tvk"), 0) << "a runtime file";
         }},
    };
    for (const Case& c : cases)
        run(c);
}

TEST_F(BatchFileSafetyTest, UpdatesKeepTheProjectsMode)
{
    // Each of these modes lets the owner write, so the update is not refused as it is for 0444.
    for (mode_t mode : {0600, 0640, 0755})
    {
        const Case c = {"mode kept",
                        [mode](const TempDir& dir) {
                            writeFileBytes(dir.file("car.kvtp"), projectText(kLoops));
                            // chmod sets the mode exactly, whereas the mode given when a file is
                            // created is reduced by the umask.
                            chmod(dir.file("car.kvtp").c_str(), mode);
                            return std::vector<std::string>{"-file", "%d/car.kvtp", "-update"};
                        },
                        0,
                        "Loading... '%d/car.kvtp'.\nOK: '%d/car.kvtp'.\n",
                        {"car.kvtp"},
                        [mode](const TempDir& dir) {
                            EXPECT_EQ(snapshot(dir.path())["car.kvtp"].mode, mode);
                        }};
        run(c);
    }
}

// A pipe where a file is expected is refused at once: the open never waits for a writer.
TEST_F(BatchFileSafetyTest, PipesAreRefusedInsteadOfWaitedFor)
{
    const Case cases[] = {
        {"a recording",
         [](const TempDir& dir) {
             mkfifo(dir.file("pipe.wav").c_str(), 0644);
             // The project as a whole still loads, hence the OK line in the expected text. The
             // update then declines to write because the loops are missing, and the file keeps its
             // entry for the recording that failed.
             writeFileBytes(dir.file("car.kvtp"),
                            projectText("<loops><loop filename=\"pipe.wav\" rpmMin=\"800\" rpmMax=\"1600\" "
                                        "rpmRecorded=\"1000\"/></loops>"));
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-update"};
         },
         1,
         "Loading... '%d/car.kvtp'.\nError: '%d/pipe.wav' is not a regular file.\nError: Failed to load "
         "'%d/pipe.wav'.\nError: '%d/pipe.wav' refused: not a regular file.\nError: "
         "SteadyLoopRuntimeSettings::addLoopData: Cannot read file '%d/pipe.wav'\nError: "
         "SteadyLoopSettings::loadKVTP: Invalid loops settings.\nOK: '%d/car.kvtp'.\nError: Not writing "
         "'%d/car.kvtp': parts of the project did not load: engine loops.\nError: %d/pipe.wav: not a regular "
         "file\n",
         {}},
        {"a project",
         [](const TempDir& dir) {
             mkfifo(dir.file("car.kvtp").c_str(), 0644);
             return std::vector<std::string>{"-file", "%d/car.kvtp", "-update"};
         },
         1,
         "Loading... '%d/car.kvtp'.\nError: '%d/car.kvtp' is not a regular file.\nError: File '%d/car.kvtp' does "
         "not exist.\nError: Loading '%d/car.kvtp'\n",
         {}},
        {"a runtime file",
         [](const TempDir& dir) {
             mkfifo(dir.file("car.kvt").c_str(), 0644);
             return std::vector<std::string>{"-file", "%d/car.kvt", "-read"};
         },
         1, "Error: '%d/car.kvt' is not a regular file.\nError loading file '%d/car.kvt'.\n", {}},
    };
    for (const Case& c : cases)
        run(c);
}

// Every file "-export" writes, "-read" reads; "-update" writes what it will read back,
// so a second update gives the same bytes as the first.
TEST_F(BatchFileSafetyTest, WhatIsWrittenReadsBack)
{
    struct Export
    {
        const char* name;
        std::string recording;  // loop.wav's bytes
        std::string project;
    };
    // 4410 samples of 16 bits take 8820 bytes; the extra one makes the chunk 8821 bytes long,
    // ending in half a sample.
    std::string odd = riffWave(riffChunk("fmt ", formatPayload(1, 1, 44100, 16)) +
                               riffChunk("data", pcm16Bytes(std::vector<int16_t>(4410, 700)) + "\x01"));
    // The second case's load of 1e39 is an ordinary double but lies above the largest 32-bit
    // float, about 3.4e38.
    const Export exports[] = {
        {"a data chunk of an odd size", odd, projectText(kLoops)},
        {"a load of 1e39", pcm16Wav(std::vector<int16_t>(4410, 1000), 1, 44100),
         projectText(kLoops, "<load><lfo waveform=\"SINUS\"/><equalizer><band frequency=\"100\" qualityFactor=\"1\"/>"
                             "</equalizer><loadPoints><loadPoint load=\"1e39\"><equalizer><band gainDb=\"2\"/>"
                             "</equalizer></loadPoint></loadPoints></load>")},
    };
    for (const Export& e : exports)
    {
        SCOPED_TRACE(e.name);
        TempDir dir;
        writeFileBytes(dir.file("loop.wav"), e.recording);
        writeFileBytes(dir.file("car.kvtp"), e.project);
        const ProcessResult exported = runTool({"-file", dir.file("car.kvtp"), "-export"});
        EXPECT_EQ(exported.exitCode, 0) << exported.out << exported.err;
        const ProcessResult read = runTool({"-file", dir.file("car.kvt"), "-read"});
        EXPECT_EQ(read.exitCode, 0) << read.err;
        // The exit code alone would let a complaint pass, so the error stream must be empty as
        // well.
        EXPECT_EQ(read.err, "");
    }

    // The crossfade time of 0.01 stands beside a sample rate of 0, and the update is expected to
    // write it back as 0.
    const std::string ramp = "<accelerationRamp filename=\"loop.wav\" sampleRate=\"0\" crossfadeTime=\"0.01\">"
                             "<tags><tag sample=\"10\" frequency=\"50\"/></tags></accelerationRamp>";
    // The gain of 1e400 is beyond the range of a double, about 1.8e308, and is expected back as 0.
    // The file name holds a carriage return, written as a character reference.
    const std::string loops = "<loops><loop filename=\"a&#13;b.wav\" rpmMin=\"800\" rpmMax=\"1600\" "
                              "rpmRecorded=\"1000\" gainDb=\"1e400\"/></loops>";
    TempDir dir;
    writeFileBytes(dir.file("loop.wav"), pcm16Wav(std::vector<int16_t>(4410, 1000), 1, 44100));
    writeFileBytes(dir.file("a\rb.wav"), pcm16Wav(std::vector<int16_t>(4410, 500), 1, 44100));
    const std::string project = dir.file("car.kvtp");
    writeFileBytes(project, projectText(ramp + loops));
    ASSERT_EQ(runTool({"-file", project, "-update"}).exitCode, 0);
    // The first update normalises values, so the original text is no measure for the second one;
    // its output is.
    const std::string once = readFileBytes(project);
    EXPECT_NE(once.find("gainDb=\"0\""), std::string::npos) << once;
    EXPECT_NE(once.find("sampleRate=\"0\" crossfadeTime=\"0\""), std::string::npos) << once;
    // An XML parser turns a literal carriage return in an attribute into a space, so the name
    // survives only if it is written as a reference again.
    EXPECT_NE(once.find("filename=\"a&#13;b.wav\""), std::string::npos) << "the carriage return survives";
    ASSERT_EQ(runTool({"-file", project, "-update"}).exitCode, 0) << "the loop still finds its recording";
    // Equal bytes show that the written form is stable: reading it back and writing it again loses
    // and adds nothing.
    EXPECT_EQ(readFileBytes(project), once);
}
