/*
 * Checks the batch mode of the tool on two levels. A table of command lines goes through runTool,
 * which starts the real program, and the exit code and both output streams must match exactly. The
 * other tests call the code in the test's own process: they pin the usage text, the path clean-up
 * of BatchMode and the version strings. The table compares against kBatchUsageText itself, so a
 * changed usage text shows up only in the test that spells it out.
 */
#include "Subprocess.h"

#include "base/ILogSink.h"
#include "base/Logger.h"
#include "sonovar/app/AppInfo.h"
#include "sonovar/app/BatchMode.h"

#include <gtest/gtest.h>

namespace
{
const std::string kAborted = "Operation aborted due to errors.\n";
// The device is made before the console sink: its lines reach the console first
// (the tests run the tool with SONOVAR_AUDIO=none, asking for no output: no warning).
const std::string kStartUp =
    "No sound output chosen (SONOVAR_AUDIO=none): using the NULL device.\nSound System\n  Driver: NULL\n";

struct BatchCase
{
    std::vector<std::string> args;
    int exitCode;
    // Holds only what follows kStartUp; the test puts that prefix in front for each row.
    std::string out;
    std::string err;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// BatchCase. A failing row is then shown as its command line.
void PrintTo(const BatchCase& c, std::ostream* os)
{
    for (const std::string& arg : c.args)
        *os << arg << ' ';
}

class BatchCommandLine : public ::testing::TestWithParam<BatchCase>
{
};
}

TEST_P(BatchCommandLine, ExitCodeAndOutput)
{
    const BatchCase& c = GetParam();
    ProcessResult result = runTool(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode);
    EXPECT_EQ(result.out, kStartUp + c.out);
    EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BatchCommandLine,
    ::testing::Values(
        // No "-file" with a path after it: exit 1 without a message.
        BatchCase{{"-export", "-v"}, 1, "", ""},
        BatchCase{{"-export", "-file"}, 1, "", ""},
        BatchCase{{"car.kvtp", "-v"}, 1, "", ""},
        // No action.
        BatchCase{{"-file", "car.kvtp"}, 1, kAborted + kBatchUsageText, ""},
        BatchCase{{"-file", "car.kvtp", "-Export"}, 1, kAborted + kBatchUsageText, ""},
        // A file that does not exist, for each action ("-read" is taken first, then "-export").
        BatchCase{{"-update", "-export", "-read", "-file", "car.kvt"}, 1, "", "Error loading file 'car.kvt'.\n"},
        BatchCase{{"-file", "car.kvtp", "-update", "-export"}, 1, "",
                  "Loading... 'car.kvtp'.\nError: File 'car.kvtp' does not exist.\nError: Loading 'car.kvtp'\n"},
        BatchCase{{"-file", "car.kvtp", "-update", "-v"}, 1, "",
                  "Loading... 'car.kvtp'.\nError: File 'car.kvtp' does not exist.\nError: Loading 'car.kvtp'\n"}));

TEST(BatchModeTest, UsageTextIsExact)
{
    EXPECT_STREQ(kBatchUsageText,
                 "Usage:\nsonovarTool -file [PROJECT_FILE] [-export -v]\nOptions:\n"
                 "       -file <PROJECT_FILE>            project file in kvtp/kvt format\n"
                 "       -export, optional               exports file to kvt format\n"
                 "       -read, optional                 prints kvt content\n"
                 "       -update                         updates kvtp file to current tool version\n"
                 "       -v verbose, optional\n");
}

// The rows cover a drive without a slash after its colon, a server path whose two leading
// backslashes stay, "." and ".." steps ("sub/.." cancels out), and a doubled slash.
TEST(BatchModeTest, PathIsNormalisedBeforeUse)
{
    struct Case
    {
        const char* given;
        const char* expected;
    } cases[] = {
        {"C:dir\\car.kvtp", "C:/dir/car.kvtp"},
        {"\\\\server\\share\\car.kvtp", "\\\\server/share/car.kvtp"},
        {"projects/./sub/../car.kvtp", "projects/car.kvtp"},
        {"/home//designer/car.kvtp", "/home/designer/car.kvtp"},
    };
    struct Quiet : ILogSink
    {
        void log(const char*, uint32_t) override {}
    } quiet;
    Logger::instance()->addSink(&quiet);
    for (const Case& c : cases)
    {
        BatchMode batch;
        // The first element stands for the program name. What run returns is not looked at, only
        // the path and the flag it leaves in the object.
        batch.run({"sonovarTool", "-file", c.given, "-v", "-export"});
        EXPECT_EQ(batch.getPath(), c.expected) << c.given;
        EXPECT_TRUE(batch.isVerbose());
    }
    // The sink is a local object, so it has to be taken out before it goes out of scope.
    Logger::instance()->removeSink(&quiet);
}

TEST(AppInfoTest, TitleAndVersion)
{
    EXPECT_STREQ(getVersionString(), "10.0.1");
    EXPECT_EQ(makeAppTitle(), "KORVEL Sonovar Tool 10.0.1");
    // 10 is 0x0A and starts at bit 16, the final 1 fills the lowest bits.
    EXPECT_EQ(kPackedVersion, 0x000A0001u);
}
