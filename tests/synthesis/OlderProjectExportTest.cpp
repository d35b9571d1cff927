/*
 * Loads stored projects, exports each to a temporary folder and compares the bytes with a stored
 * runtime file, so an unintended change of the reader or of the export format shows up here.
 */
#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/RuntimeFile.h"

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Projects saved by an earlier build and the runtime files that build exported
// from them (tests/data/older-projects/README.md): today's export of each is
// the same, byte for byte.
TEST(OlderProjectExportTest, ExportsAreByteForByteThoseOfTheBuildThatSavedThem)
{
    registerNativeLoaderOnce();
    const std::string folder = std::string(SONOVAR_TEST_DATA_DIR) + "/older-projects/";
    TempDir dir;
    // Each name stands for a pair of files: the .kvtp is the input and the .kvt is the expected
    // export.
    for (const char* name : {"loops-only", "start-sound", "exhaust-and-stop", "without-fade"})
    {
        SCOPED_TRACE(name);
        CapturedLog log;
        std::unique_ptr<ProjectData> project(new ProjectData());
        bool complete = false;
        ASSERT_TRUE(loadKVTP(folder + name + ".kvtp", 0, false, *project, &complete)) << log.errors;
        ASSERT_TRUE(complete) << log.errors;
        const std::string exported = dir.file(std::string(name) + ".kvt");
        ASSERT_TRUE(exportRuntimeData(exported, *project, 2, false)) << log.errors;
        const std::string expected = readFileBytes(folder + name + ".kvt");
        // Without this an empty expected file could match an empty export and pass.
        ASSERT_FALSE(expected.empty());
        // Compared inside EXPECT_TRUE so that a mismatch doesn't print two binary files.
        EXPECT_TRUE(readFileBytes(exported) == expected)
            << "the export differs from the earlier build's " << name << ".kvt";
    }
}
}
