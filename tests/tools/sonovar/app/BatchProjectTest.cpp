/*
 * Runs export, read and update on real project files in a temporary folder and judges them by exit
 * code, messages and the bytes left on disk. The fixture writes a project and its recordings
 * afresh for each test, and the tests then remove or replace single files to provoke refusals. A
 * refused run must leave existing files byte-identical and create no new runtime file. Tests that
 * loop over cases share one folder, so each round has to put back what the round before removed.
 */
#include "Subprocess.h"

#include "support/SoundFixtures.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <future>
#include <string>
#include <vector>

namespace
{
// A project with two engine loops and a start sound, all 16-bit mono WAVs beside it.
class BatchProjectTest : public ::testing::Test
{
protected:
    // Also called again from inside a test to restore the project and its three recordings, so it
    // must keep overwriting files that already exist.
    void SetUp() override
    {
        writeLoop("engine_1000rpm.wav", 1000);
        writeLoop("engine_2000rpm.wav", 2000);
        writeLoop("start.wav", 500);
        project = dir.file("car.kvtp");
        writeFileBytes(project, projectText(kLoops));
    }

    // Writes 4410 mono samples at 44100 Hz, a tenth of a second. The samples form a sawtooth that
    // climbs by rpm per sample and wraps at 20000: for 1000 it repeats after 20 samples.
    // Subtracting 10000 keeps values within -10000 to 9999, which fits 16 bits, and the largest
    // product here, 4409 * 3000, fits an int.
    void writeLoop(const std::string& name, int rpm)
    {
        std::vector<int16_t> samples(4410);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<int16_t>((static_cast<int>(i) * rpm) % 20000 - 10000);
        writeFileBytes(dir.file(name), pcm16Wav(samples, 1, 44100));
    }

    // Puts the given elements in front of the rpm element inside source, so an empty string gives
    // a well-formed project without loops. The custom element is there for the update test, which
    // expects it to survive a save. The text starts with a UTF-8 byte order mark; its last hex
    // escape ends at '<' because that is no hex digit.
    static std::string projectText(const std::string& source)
    {
        return "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<korvelSonovar>\n"
               "    <source>" +
               source + "<rpm fadeMaxTimeMs=\"2500\"/></source>\n    <custom keep=\"yes\"/>\n</korvelSonovar>\n";
    }

    // The two loop ranges overlap from 1500 to 1600. Only the first loop sets gainDb, and neither
    // sets curveAlpha, which the read-back test expects as 0.00.
    static constexpr const char* kLoops =
        "<loops><loop filename=\"engine_1000rpm.wav\" rpmMin=\"800\" rpmMax=\"1600\" rpmRecorded=\"1000\" gainDb=\"-6\"/>"
        "<loop filename=\"engine_2000rpm.wav\" rpmMin=\"1500\" rpmMax=\"2500\" rpmRecorded=\"2000\"/></loops>"
        "<start filename=\"start.wav\" rpm=\"900\" fadeMs=\"100\"/>";

    TempDir dir;
    std::string project;
};
}

TEST_F(BatchProjectTest, ExportWritesTheSteadyLoopFileThatReadPrints)
{
    ProcessResult exported = runTool({"-file", project, "-export"});
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    // A loaded project has no grains: the granular export writes nothing, the steady-loop one the file.
    EXPECT_NE(exported.out.find("No data to export mode=1.\n"), std::string::npos) << exported.out;
    // The runtime file lands beside the project, with the extension kvtp turned into kvt.
    const std::string runtime = dir.file("car.kvt");
    EXPECT_NE(exported.out.find("Exporting to '" + runtime + "' mode=2 version 17\n"), std::string::npos);
    ASSERT_TRUE(pathExists(runtime));

    ProcessResult read = runTool({"-read", "-file", runtime});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find("Import '" + runtime + "'.\n"), std::string::npos);
    EXPECT_NE(read.out.find("Number of steady loops=2\n"), std::string::npos) << read.out;
    // The values come from the first loop of kLoops, with rpmRecorded printed as rpmRoot. 4410
    // samples of two bytes each make 8820 bytes.
    EXPECT_NE(read.out.find("rpmRoot=1000.00 rpmMin=800.00 rpmMax=1600.00 curveAlpha=0.00 gainDb=-6 "
                            "numSamples=4410 bytes=8820\n"),
              std::string::npos)
        << read.out;
    EXPECT_NE(read.out.find("rpm fade max time (ms): 2500\n"), std::string::npos);
    EXPECT_NE(read.out.find("Import done ("), std::string::npos);
}

TEST_F(BatchProjectTest, ExportWithoutLoopsWritesNothingAndFails)
{
    // Replaces the project from SetUp. With no loops both export modes have nothing to write, and
    // that makes the exit code 1; one empty mode alone still gives 0, as the export test above
    // shows.
    writeFileBytes(project, projectText(""));
    ProcessResult exported = runTool({"-file", project, "-export"});
    EXPECT_EQ(exported.exitCode, 1);
    EXPECT_NE(exported.out.find("No data to export mode=1.\n"), std::string::npos);
    EXPECT_NE(exported.out.find("No data to export mode=2.\n"), std::string::npos);
    EXPECT_FALSE(pathExists(dir.file("car.kvt")));
}

TEST_F(BatchProjectTest, ReadOfAProjectFileReportsItIsNoRuntimeFile)
{
    ProcessResult read = runTool({"-file", project, "-read"});
    EXPECT_EQ(read.exitCode, 1);
    EXPECT_EQ(read.err, "Error: '" + project + "' is not a KVT file.\nError reading file '" + project + "'.\n");
}

TEST_F(BatchProjectTest, UpdateResavesKeepingUnknownElements)
{
    ProcessResult updated = runTool({"-file", project, "-update"});
    EXPECT_EQ(updated.exitCode, 0) << updated.err;
    // The first update may lay the file out differently from the handwritten text, so only single
    // elements are looked for. Its result is the reference for the second update, which must
    // reproduce it byte for byte.
    const std::string saved = readFileBytes(project);
    EXPECT_NE(saved.find("<custom keep=\"yes\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("rpmRecorded=\"2000\""), std::string::npos) << saved;

    // Saving what was saved changes nothing.
    EXPECT_EQ(runTool({"-file", project, "-update"}).exitCode, 0);
    EXPECT_EQ(readFileBytes(project), saved);
}

TEST_F(BatchProjectTest, UpdateWritesNothingWhenAPartDidNotLoad)
{
    struct Case
    {
        const char* name;
        const char* missing;
        std::string refusal;  // what the refusal names, after the loader's own messages
    } cases[] = {
        {"a loop recording", "engine_2000rpm.wav",
         "Error: Not writing '" + project + "': parts of the project did not load: engine loops.\nError: " +
             dir.file("engine_2000rpm.wav") + ": file not found\n"},
        {"the start sound", "start.wav", "Error: Loading '" + project + "'\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Brings back the recording removed in the previous round; otherwise the second case would
        // run with two files missing and could be refused for the wrong one.
        SetUp();
        std::remove(dir.file(c.missing).c_str());
        const std::string before = readFileBytes(project);
        ProcessResult updated = runTool({"-file", project, "-update"});
        EXPECT_EQ(updated.exitCode, 1);
        EXPECT_EQ(readFileBytes(project), before) << "the project file must stay byte-identical";
        // Guards the subtraction below: with an error text shorter than the refusal, the unsigned
        // difference would wrap and substr would throw. Only the end of the text is compared, as
        // the loader's own messages come before it.
        ASSERT_GE(updated.err.size(), c.refusal.size()) << updated.err;
        EXPECT_EQ(updated.err.substr(updated.err.size() - c.refusal.size()), c.refusal) << updated.err;
    }
}

TEST_F(BatchProjectTest, ExportOfABareNameWritesIntoTheWorkingFolder)
{
    ProcessOptions options;
    // Only the child changes folder, so the bare name is resolved there while the test keeps using
    // full paths.
    options.workingDirectory = dir.path();
    ProcessResult exported = runTool({"-file", "car.kvtp", "-export"}, options);
    EXPECT_EQ(exported.exitCode, 0) << exported.err;
    EXPECT_TRUE(pathExists(dir.file("car.kvt"))) << "a bare name writes into the working folder";
}

// A pipe named as a loop recording is refused; the export ends (it is killed
// should it wait on the pipe for half a minute).
TEST_F(BatchProjectTest, ExportOfAProjectWhoseLoopIsAPipeEnds)
{
    // mkfifo fails when the name is already taken, so the recording has to go first.
    std::remove(dir.file("engine_2000rpm.wav").c_str());
    ASSERT_EQ(mkfifo(dir.file("engine_2000rpm.wav").c_str(), 0600), 0);
    // startTool is used because runTool would block without giving out the process id, which is
    // needed to kill a tool that hangs.
    const int pid = startTool({"-file", project, "-export"}, {}, dir.file("out.txt"), dir.file("err.txt"));
    // waitTool blocks, so it runs on a second thread and the future supplies the time limit.
    std::future<int> exit = std::async(std::launch::async, [pid] { return waitTool(pid); });
    const bool ended = exit.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    if (!ended)
        kill(pid, SIGKILL);
    // Collected before the assertions, so the process is reaped on both paths. After a kill the
    // value is -1, which is why ended is checked ahead of the exit code.
    const int exitCode = exit.get();
    ASSERT_TRUE(ended) << "the export waited on the pipe";
    EXPECT_EQ(exitCode, 1) << "a project whose recording was refused is not exported";
    const std::string errors = readFileBytes(dir.file("err.txt"));
    EXPECT_NE(errors.find("Error: '" + dir.file("engine_2000rpm.wav") + "' refused: not a regular file.\n"),
              std::string::npos)
        << errors;
}

// Each round exports the whole project, then removes one recording and exports twice: once with
// the earlier runtime file in place, which must stay unchanged, and once without it, when none may
// appear. One case hits the engine loops and the other the exhaust loops, so the refusal must name
// the right part.
TEST_F(BatchProjectTest, ExportWritesNoRuntimeFileWhenAPartDidNotLoad)
{
    writeLoop("engine_3000rpm.wav", 3000);
    writeLoop("exhaust_1000rpm.wav", 1000);
    const std::string threeLoops =
        "<loops><loop filename=\"engine_1000rpm.wav\" rpmMin=\"800\" rpmMax=\"1600\" rpmRecorded=\"1000\"/>"
        "<loop filename=\"engine_2000rpm.wav\" rpmMin=\"1500\" rpmMax=\"2500\" rpmRecorded=\"2000\"/>"
        "<loop filename=\"engine_3000rpm.wav\" rpmMin=\"2400\" rpmMax=\"3500\" rpmRecorded=\"3000\"/></loops>"
        "<loopsExhaust><loop filename=\"exhaust_1000rpm.wav\" rpmMin=\"800\" rpmMax=\"1600\" rpmRecorded=\"1000\"/>"
        "</loopsExhaust>";
    struct Case
    {
        const char* missing;
        const char* part;
    } cases[] = {{"engine_2000rpm.wav", "engine loops"}, {"exhaust_1000rpm.wav", "exhaust loops"}};
    const std::string runtime = dir.file("car.kvt");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.missing);
        writeFileBytes(project, projectText(threeLoops));
        // The whole project exports; the file of that export must survive the refused one.
        ProcessResult whole = runTool({"-file", project, "-export"});
        ASSERT_EQ(whole.exitCode, 0) << whole.err;
        const std::string exported = readFileBytes(runtime);
        ASSERT_FALSE(exported.empty());

        // Kept in memory so that the end of the round can write the recording back; the next case
        // needs a project that loads completely.
        const std::string recording = readFileBytes(dir.file(c.missing));
        std::remove(dir.file(c.missing).c_str());
        ProcessResult refused = runTool({"-file", project, "-export"});
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_NE(refused.err.find("Error: Not exporting '" + project + "': parts of the project did not load: " +
                                   c.part + "."),
                  std::string::npos)
            << refused.err;
        EXPECT_NE(refused.err.find(dir.file(c.missing) + ": "), std::string::npos) << refused.err;
        // The refusal has to come before the export announces its target.
        EXPECT_EQ(refused.out.find("Exporting to"), std::string::npos) << refused.out;
        EXPECT_EQ(readFileBytes(runtime), exported) << "the earlier runtime file must stay byte-identical";

        std::remove(runtime.c_str());
        EXPECT_EQ(runTool({"-file", project, "-export"}).exitCode, 1);
        EXPECT_FALSE(pathExists(runtime)) << "no runtime file may be written";
        writeFileBytes(dir.file(c.missing), recording);
    }
}
