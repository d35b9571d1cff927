/*
 * Tests loading and saving of the preferences without a window, on files in a temporary directory
 * that each fixture test gets anew. Loading takes the values from a readable file and otherwise
 * leaves the defaults. Saving updates a readable document in place; a file it cannot use is kept
 * under another name and a fresh document takes its path. Captured log text shows which messages
 * came out, and the last test checks the conversion from seconds alone.
 */
#include "sonovar/panels/Preferences.h"

#include "support/CapturedLog.h"
#include "support/FileSizeLimit.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace
{
// What a save with default values writes where no usable document exists, byte for byte, with the
// byte order mark in front.
const std::string kDefaultsFile = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n"
                                  "<sonovarTool>\n"
                                  "    <autoSave enable=\"true\" timeMs=\"60000\"/>\n"
                                  "    <notificationUpdate enable=\"true\"/>\n"
                                  "</sonovarTool>\n";

// Either argument may be empty, which leaves that element out. Callers bring their own line ends
// and may append further elements to the second argument.
std::string preferencesText(const std::string& autoSave, const std::string& update)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<sonovarTool>\n" + autoSave + update + "</sonovarTool>\n";
}

class PreferencesTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }

    TempDir dir;
    // Members are initialised in the order of declaration, so dir must stand above path. No file
    // exists at the path until a test writes one.
    std::string path = dir.file("sonovarTool.xml");
};
}

TEST_F(PreferencesTest, DefaultsWrittenToANewFileAreExact)
{
    Preferences preferences;
    ASSERT_TRUE(preferences.exportSettings(path));
    EXPECT_EQ(readFileBytes(path), kDefaultsFile);
}

TEST_F(PreferencesTest, MissingFileKeepsTheDefaultsSilently)
{
    CapturedLog log;
    Preferences preferences;
    EXPECT_FALSE(preferences.loadPreferences(path));
    EXPECT_TRUE(preferences.autoSaveEnabled);
    EXPECT_EQ(preferences.autoSaveMs, 60000);
    EXPECT_TRUE(preferences.updateNotificationEnabled);
    // The three kinds of message are joined, so one comparison shows that none of them was used.
    EXPECT_EQ(log.logged + log.warned + log.errors, "");
}

TEST_F(PreferencesTest, ReadsTheThreeValues)
{
    const struct
    {
        std::string text;
        bool autoSave;
        int ms;
        // A file without this element reads as off, although the default without a file is on.
        bool update;
    } cases[] = {
        {preferencesText("<autoSave enable=\"false\" timeMs=\"90000\"/>\n", "<notificationUpdate enable=\"TRUE\"/>\n"),
         false, 90000, true},
        // No autoSave element: the switch reads as off, the interval keeps its default.
        {preferencesText("", "<notificationUpdate enable=\"false\"/>\n"), false, 60000, false},
        // Anything but "true" is off; the interval is truncated to whole milliseconds.
        {preferencesText("<autoSave enable=\"yes\" timeMs=\"45000.9\"/>\n", ""), false, 45000, false},
        // An interval at or below 0 ms would save without pause: it reads as 60 s.
        {preferencesText("<autoSave enable=\"true\" timeMs=\"0\"/>\n", ""), true, 60000, false},
        {preferencesText("<autoSave enable=\"true\" timeMs=\"-30000\"/>\n", ""), true, 60000, false},
        {preferencesText("<autoSave enable=\"true\" timeMs=\"0.5\"/>\n", ""), true, 60000, false},
        {preferencesText("<autoSave enable=\"true\" timeMs=\"nan\"/>\n", ""), true, 60000, false},
        // Below a second: a second, not a save (with its sync) every few milliseconds.
        {preferencesText("<autoSave enable=\"true\" timeMs=\"1\"/>\n", ""), true, 1000, false},
        {preferencesText("<autoSave enable=\"true\" timeMs=\"999.9\"/>\n", ""), true, 1000, false},
        {preferencesText("<autoSave enable=\"true\" timeMs=\"1000\"/>\n", ""), true, 1000, false},
        // Beyond what fits the timer's int: the longest interval.
        {preferencesText("<autoSave enable=\"true\" timeMs=\"1e20\"/>\n", ""), true, Preferences::kMaxAutoSaveMs,
         false},
        {preferencesText("<autoSave enable=\"true\" timeMs=\"2147483647\"/>\n", ""), true,
         Preferences::kMaxAutoSaveMs, false},
    };
    for (const auto& c : cases)
    {
        writeFileBytes(path, c.text);
        // A new object for each row keeps the values of an earlier row from passing for defaults,
        // as in the row that expects the untouched 60000.
        Preferences preferences;
        // Odd or missing values are replaced, not treated as a failure: loading still returns
        // true.
        EXPECT_TRUE(preferences.loadPreferences(path)) << c.text;
        EXPECT_EQ(preferences.autoSaveEnabled, c.autoSave) << c.text;
        EXPECT_EQ(preferences.autoSaveMs, c.ms) << c.text;
        EXPECT_EQ(preferences.updateNotificationEnabled, c.update) << c.text;
    }
}

TEST_F(PreferencesTest, BrokenFileKeepsTheDefaultsAndTheNextSaveWritesAFreshDocument)
{
    writeFileBytes(path, "<sonovarTool><autoSave enable=\"false\"");
    CapturedLog log;
    Preferences preferences;
    EXPECT_FALSE(preferences.loadPreferences(path));
    // The text breaks off after enable="false", and even that part must not be applied.
    EXPECT_TRUE(preferences.autoSaveEnabled);
    EXPECT_EQ(preferences.autoSaveMs, 60000);
    EXPECT_NE(log.errors.find("Error: XML fail to load: " + path + "\n"), std::string::npos) << log.errors;

    ASSERT_TRUE(preferences.exportSettings(path));
    EXPECT_EQ(readFileBytes(path), kDefaultsFile);
    // The old bytes move to the name with .unreadable added, so nothing the user had is lost when
    // the fresh document takes the path.
    EXPECT_EQ(readFileBytes(path + ".unreadable"), "<sonovarTool><autoSave enable=\"false\"")
        << "the file that did not read is kept";
    EXPECT_NE(log.warned.find("could not be read; it was kept as '" + path + ".unreadable'"), std::string::npos)
        << log.warned;
}

TEST_F(PreferencesTest, AFileThatIsALinkIsNeverWrittenThrough)
{
    const std::string victim = dir.file("victim.conf");
    writeFileBytes(victim, "system settings\n");
    ASSERT_EQ(symlink(victim.c_str(), path.c_str()), 0);
    CapturedLog log;
    Preferences preferences;
    EXPECT_FALSE(preferences.exportSettings(path));
    EXPECT_EQ(readFileBytes(victim), "system settings\n");
    // The link is not treated as an unreadable file either, so no copy of its target appears
    // beside it.
    EXPECT_FALSE(pathExists(path + ".unreadable"));
    EXPECT_NE(log.errors.find("'" + path + "' is a link: it is not written through."), std::string::npos)
        << log.errors;

    // A dangling link creates nothing where it points.
    std::remove(path.c_str());
    // Removing the path took away the link and not its target, so a second link can take its
    // place. Its target does not exist, and a plain open for writing would create it.
    ASSERT_EQ(symlink(dir.file("planted.xml").c_str(), path.c_str()), 0);
    EXPECT_FALSE(preferences.exportSettings(path));
    EXPECT_FALSE(pathExists(dir.file("planted.xml")));
}

TEST_F(PreferencesTest, SavingUpdatesTheFileInPlace)
{
    // The note attribute and the window element mean nothing to the preferences. They stand for
    // content that a save must carry over.
    writeFileBytes(path, preferencesText("<autoSave enable=\"true\" timeMs=\"60000\" note=\"kept\"/>\n",
                                         "<notificationUpdate enable=\"true\"/>\n<window x=\"5\"/>\n"));
    Preferences preferences;
    ASSERT_TRUE(preferences.loadPreferences(path));
    preferences.autoSaveEnabled = false;
    // Not a whole number of seconds: the file keeps milliseconds, so 90500 must come back
    // unrounded.
    preferences.autoSaveMs = 90500;
    preferences.updateNotificationEnabled = false;
    ASSERT_TRUE(preferences.exportSettings(path));

    const std::string text = readFileBytes(path);
    EXPECT_NE(text.find("<autoSave enable=\"false\" timeMs=\"90500\" note=\"kept\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<notificationUpdate enable=\"false\"/>"), std::string::npos) << text;
    EXPECT_NE(text.find("<window x=\"5\"/>"), std::string::npos) << text;

    // All three saved values differ from the defaults of a new object, so each one must really
    // have come from the file.
    Preferences reread;
    ASSERT_TRUE(reread.loadPreferences(path));
    EXPECT_FALSE(reread.autoSaveEnabled);
    EXPECT_EQ(reread.autoSaveMs, 90500);
    EXPECT_FALSE(reread.updateNotificationEnabled);
}

TEST_F(PreferencesTest, AnotherDocumentIsReplacedNotSilentlyKept)
{
    writeFileBytes(path, "<?xml version=\"1.0\"?>\n<other a=\"1\"/>\n");
    Preferences preferences;
    // The file is well-formed XML, but its root is not sonovarTool, so it is put aside like one
    // that cannot be parsed. No load came before: the save itself looks at what is there.
    ASSERT_TRUE(preferences.exportSettings(path));
    EXPECT_EQ(readFileBytes(path), kDefaultsFile);
    EXPECT_EQ(readFileBytes(path + ".unreadable"), "<?xml version=\"1.0\"?>\n<other a=\"1\"/>\n");

    // Unreadable again later: kept beside the first copy, which stays.
    writeFileBytes(path, "<sonovarTool");
    CapturedLog log;
    ASSERT_TRUE(preferences.exportSettings(path));
    EXPECT_EQ(readFileBytes(path + ".unreadable"), "<?xml version=\"1.0\"?>\n<other a=\"1\"/>\n");
    // The first name is taken, so the number 2 is added and the earlier copy is not overwritten.
    EXPECT_EQ(readFileBytes(path + ".unreadable.2"), "<sonovarTool");
    EXPECT_NE(log.warned.find("it was kept as '" + path + ".unreadable.2'"), std::string::npos) << log.warned;
}

TEST_F(PreferencesTest, AFailedSaveLeavesTheOldFileWhole)
{
    writeFileBytes(path, kDefaultsFile);
    Preferences preferences;
    // Makes the new text differ from the old, so that a file overwritten in spite of the failure
    // would show.
    preferences.autoSaveMs = 30000;
    CapturedLog log;
    {
        // The disk fills up part way through the new text.
        FileSizeLimit limit(40);
        // Without the limit in force the save would succeed and the test would prove nothing.
        ASSERT_TRUE(limit.active());
        EXPECT_FALSE(preferences.exportSettings(path));
    }
    EXPECT_EQ(readFileBytes(path), kDefaultsFile);
    // A failed save leaves neither a cut-off preferences file nor a part-written one beside it.
    EXPECT_FALSE(pathExists(path + ".saving~"));
    EXPECT_NE(log.logged.find("Error: PreferenceDialog::exportSettings: Cannot write file " + path + "\n"),
              std::string::npos)
        << log.logged;

    // An empty path is refused with a message of its own, found among the errors, while the failed
    // write above was found in the plain log.
    EXPECT_FALSE(preferences.exportSettings(""));
    EXPECT_NE(log.errors.find("Error: PreferenceDialog::exportSettings: output file not set.\n"), std::string::npos);
}

// Uses no file and so no fixture; it has a suite name of its own because GoogleTest does not allow
// TEST and TEST_F in one suite.
TEST(PreferencesSecondsTest, TypedSecondsBecomeABoundedInterval)
{
    // 2147484 seconds are 2147484000 ms, just above the largest int, 2147483647. The last row
    // would overflow even a 64-bit product, so the bound has to hold before any multiplication.
    const struct
    {
        long seconds;
        int ms;
    } cases[] = {
        {90, 90000},
        {1, 1000},
        {0, 60000},
        {-5, 60000},
        {Preferences::kMaxAutoSaveSeconds, Preferences::kMaxAutoSaveMs},
        {Preferences::kMaxAutoSaveSeconds + 1, Preferences::kMaxAutoSaveMs},
        {2147484, Preferences::kMaxAutoSaveMs},
        {9223372036854775807L, Preferences::kMaxAutoSaveMs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Preferences::autoSaveMsFromSeconds(c.seconds), c.ms) << c.seconds;
    // The timer holds its interval as a float and truncates it: the longest one still fits an int.
    const float asTimerFloat = static_cast<float>(Preferences::kMaxAutoSaveMs);
    // Compared as double, because as a float 2147483647 itself rounds up to 2147483648 and a value
    // too large for an int would pass.
    EXPECT_LE(static_cast<double>(asTimerFloat), 2147483647.0);
}
