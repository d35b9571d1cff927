/*
 * Exercises saving and loading equalizer presets as XML through a manager that holds a map from
 * preset name to a list of bands. Tests either fill the map, export it and compare the file byte
 * for byte, or write XML by hand, import it and inspect the map and the captured log. A log
 * capture is created before the call whose messages it should hold, and it keeps collecting until
 * it is cleared or replaced. Import reports success only when a preset named exactly "Flat" is
 * present, so most inputs include one. The last test covers how the file's own path is built.
 */
#include "synthesis/LoadEqualizerPresetsManager.h"

#include "base/io/FileUtil.h"
#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// The UTF-8 byte order mark. Export is expected to write it first, and the handwritten inputs from
// presetsFile carry it too, so import has to accept it.
const std::string kBom = "\xEF\xBB\xBF";
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>";

// Ends with a newline so that several copies can be joined and compared with the whole error log.
const char* const kInvalidQuality =
    "LoadEqualizerPresetsManager::importSettings:Error: Invalid quality factor=0. Use default.\n";

// A presets file around the given preset elements.
std::string presetsFile(const std::string& presetElements)
{
    // The elements stand on one line, unlike the indented layout that export writes. A test that
    // compares bytes can therefore tell an untouched file from one that was saved again with the
    // same presets.
    return kBom + kDeclaration + "\n<loadEQPresets><equalizationEffects>" + presetElements +
           "</equalizationEffects></loadEQPresets>\n";
}

// The smallest preset that lets an import succeed. Tests put it in front of their own elements so
// that a false result cannot come from a missing "Flat".
std::string flatPreset()
{
    return "<preset name=\"Flat\"><band frequency=\"1000\" gainDb=\"0\" Q=\"4.32\"/></preset>";
}

// Fills the members by name, so the argument order here does not depend on the order in which
// EqBand declares them.
EqBand band(float frequency, float gain, float quality)
{
    EqBand value;
    value.frequency = frequency;
    value.gain = gain;
    value.quality = quality;
    return value;
}

// Reduces a list to its frequencies, so that order and length can be checked in one expectation.
std::vector<float> frequencies(const std::vector<EqBand>& bands)
{
    std::vector<float> values;
    for (const EqBand& value : bands)
        values.push_back(value.frequency);
    return values;
}

// Counts matches that do not overlap: "aa" is found once in "aaa". The searched part must not be
// empty, because an empty string matches without moving the search forward and the loop would not
// end.
size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// GoogleTest builds a new fixture object for each test, so the directory and path below are not
// shared between tests.
class LoadEqualizerPresetsManagerTest : public ::testing::Test
{
protected:
    // Runs before each test, so the registration is requested repeatedly in one process and has to
    // tolerate that.
    void SetUp() override { registerNativeLoaderOnce(); }

    // A manager holding one preset, so that an untouched map can be recognised.
    static LoadEqualizerPresetsManager managerWithSentinel()
    {
        LoadEqualizerPresetsManager manager;
        // The three outcomes are distinguishable by this key: a replaced map loses it, a merged
        // map keeps it beside new entries, and an untouched map holds it alone.
        manager.presets["Sentinel"] = {band(500.0f, 1.0f, 2.0f)};
        return manager;
    }

    // Must stay declared before path, because members are initialised in declaration order and
    // path is computed from it.
    TempDir dir;
    // Just a name inside the directory; the file exists once a test writes or exports it.
    const std::string path = dir.file("presets.xml");
};

TEST_F(LoadEqualizerPresetsManagerTest, ExportWritesTheExactFileLayout)
{
    LoadEqualizerPresetsManager manager;
    // The values cover the number formats: 4.318 becomes 4.32 and 0.7071 becomes 0.71, gains of
    // -3.75 and 2.9 lose their fraction and become -3 and 2, and whole numbers such as 1.0 are
    // written without a decimal point.
    manager.presets["Flat"] = {band(31.62f, 0.0f, 4.318f), band(1000.0f, -3.75f, 0.7071f), band(20000.0f, 2.9f, 1.0f)};

    CapturedLog log;
    ASSERT_TRUE(manager.exportSettings(path));
    // Comparing raw bytes also fixes the byte order mark, the four-space indentation, the
    // attribute order and the final newline.
    EXPECT_EQ(readFileBytes(path), kBom + kDeclaration + "\n"
                                          "<loadEQPresets>\n"
                                          "    <equalizationEffects>\n"
                                          "        <preset name=\"Flat\">\n"
                                          "            <band frequency=\"31.62\" gainDb=\"0\" Q=\"4.32\"/>\n"
                                          "            <band frequency=\"1000\" gainDb=\"-3\" Q=\"0.71\"/>\n"
                                          "            <band frequency=\"20000\" gainDb=\"2\" Q=\"1\"/>\n"
                                          "        </preset>\n"
                                          "    </equalizationEffects>\n"
                                          "</loadEQPresets>\n");
    // Joining the three channels lets one comparison show that a successful export logs nothing.
    EXPECT_EQ(log.errors + log.warned + log.logged, "");
}

TEST_F(LoadEqualizerPresetsManagerTest, ExportedPresetsReadBackWithWholeDecibelGains)
{
    LoadEqualizerPresetsManager written;
    written.presets["Flat"] = {band(100.0f, 0.0f, 4.318f)};
    written.presets["Warm"] = {band(80.0f, -3.75f, 1.5f), band(250.0f, 5.99f, 2.0f)};
    // An empty name does not survive the round trip. It is written as "unnamed", so the preset
    // comes back under a different key.
    written.presets[""] = {band(440.0f, -0.5f, 3.0f)};
    // A preset without bands must still get an element, otherwise the count of four after reading
    // would fall short.
    written.presets["Empty"] = {};
    ASSERT_TRUE(written.exportSettings(path));

    // A second manager makes sure that the checked values come from the file and not from the map
    // that was exported.
    LoadEqualizerPresetsManager read;
    CapturedLog log;
    ASSERT_TRUE(read.importSettings(path));
    EXPECT_EQ(log.errors, "");
    ASSERT_EQ(read.presets.size(), 4u);

    const std::vector<EqBand>& warm = read.presets.at("Warm");
    ASSERT_EQ(warm.size(), 2u);
    EXPECT_EQ(warm[0].frequency, 80.0f);
    // Together with the 5.99 below, this pins the direction: rounding down would give -4 here, and
    // rounding to nearest would give 6 there.
    EXPECT_EQ(warm[0].gain, -3.0f) << "gains are truncated toward zero";
    EXPECT_EQ(warm[0].quality, 1.5f);
    EXPECT_EQ(warm[1].gain, 5.0f);

    // Asserted before the lookup, since at() throws for a missing key.
    ASSERT_EQ(read.presets.count("unnamed"), 1u) << "an empty name is written as \"unnamed\"";
    EXPECT_EQ(read.presets.at("unnamed")[0].gain, 0.0f) << "-0.5 truncates to 0";
    EXPECT_TRUE(read.presets.at("Empty").empty());
    EXPECT_EQ(read.presets.at("Flat")[0].quality, 4.32f) << "quality factors keep two decimals";
}

TEST_F(LoadEqualizerPresetsManagerTest, ReadsBandValuesAsTheTypedAccessorsAccept)
{
    struct Case
    {
        // Raw XML text pasted into the band element, so a case can leave an attribute out
        // altogether.
        const char* attributes;
        float gain;
        float quality;
        // Says whether the case must add one message to the log. The flags are summed to build the
        // expected text.
        bool qualityRejected;
    };
    // Frequencies are 1..n so that the sorted list keeps the table's order.
    const std::vector<Case> cases = {
        {"gainDb=\"-3\" Q=\"2.5\"", -3.0f, 2.5f, false},
        {"gainDb=\"2.5\" Q=\"1e1\"", 2.0f, 10.0f, false},   // an integer stops at '.'; floats take 'e'
        {"gainDb=\"1e1\" Q=\"1E1\"", 0.0f, 4.318f, true},   // neither accepts the rest
        {"gainDb=\"\" Q=\"0\"", 0.0f, 4.318f, true},
        {"gainDb=\"+4\" Q=\"\"", 0.0f, 4.318f, true},
        {"Q=\"abc\"", 0.0f, 4.318f, true},
        {"gainDb=\"12\"", 12.0f, 4.318f, true},
    };
    // Each case becomes one band. With i + 1 the first frequency is 1, and the small whole numbers
    // are exact as floats.
    std::string bands;
    for (size_t i = 0; i < cases.size(); ++i)
        bands += "<band frequency=\"" + std::to_string(i + 1) + "\" " + cases[i].attributes + "/>";
    writeFileBytes(path, presetsFile(flatPreset() + "<preset name=\"Test\">" + bands + "</preset>"));

    LoadEqualizerPresetsManager manager;
    CapturedLog log;
    ASSERT_TRUE(manager.importSettings(path));
    const std::vector<EqBand>& read = manager.presets.at("Test");
    // Asserted before the loop because the bands are then indexed in step with the cases.
    ASSERT_EQ(read.size(), cases.size());
    size_t rejected = 0;
    for (size_t i = 0; i < cases.size(); ++i)
    {
        EXPECT_EQ(read[i].frequency, static_cast<float>(i + 1));
        EXPECT_EQ(read[i].gain, cases[i].gain) << cases[i].attributes;
        EXPECT_EQ(read[i].quality, cases[i].quality) << cases[i].attributes;
        rejected += cases[i].qualityRejected ? 1 : 0;
    }
    std::string expected;
    // Five of the seven cases are rejected, whether the quality is zero, empty, unreadable or
    // absent, and all report the same text. The comparison is exact, so an unreadable gain, which
    // silently becomes 0, must not add a message.
    for (size_t i = 0; i < rejected; ++i)
        expected += kInvalidQuality;
    EXPECT_EQ(log.errors, expected) << "one message per rejected quality factor";
}

TEST_F(LoadEqualizerPresetsManagerTest, ReadingSortsBandsAndLetsTheLaterSameNamedPresetWin)
{
    // "Bright" lists its bands from high to low so that sorting has work to do, "Twice" appears
    // two times with different bands, and the last preset has no name attribute.
    writeFileBytes(path, presetsFile(flatPreset() +
                                     "<preset name=\"Bright\">"
                                     "<band frequency=\"8000\" gainDb=\"3\" Q=\"1\"/>"
                                     "<band frequency=\"2000\" gainDb=\"2\" Q=\"1\"/>"
                                     "<band frequency=\"100.5\" gainDb=\"1\" Q=\"1\"/>"
                                     "</preset>"
                                     "<preset name=\"Twice\"><band frequency=\"50\" gainDb=\"1\" Q=\"1\"/></preset>"
                                     "<preset name=\"Twice\"><band frequency=\"60\" gainDb=\"-2\" Q=\"3\"/>"
                                     "<band frequency=\"70\" gainDb=\"0\" Q=\"3\"/></preset>"
                                     "<preset><band frequency=\"90\" gainDb=\"0\" Q=\"1\"/></preset>"));

    LoadEqualizerPresetsManager manager = managerWithSentinel();
    ASSERT_TRUE(manager.importSettings(path));
    EXPECT_EQ(manager.presets.count("Sentinel"), 0u) << "the map is replaced, not merged";
    // Five preset elements give four keys, because both "Twice" elements share one.
    EXPECT_EQ(manager.presets.size(), 4u);

    const std::vector<EqBand>& bright = manager.presets.at("Bright");
    // The extra parentheses keep the commas of the braced list from being taken as separators
    // between macro arguments.
    EXPECT_EQ(frequencies(bright), (std::vector<float>{100.5f, 2000.0f, 8000.0f}));
    EXPECT_EQ(bright[0].gain, 1.0f) << "each band moves with its own values";

    // The 50 Hz band of the first "Twice" is gone, so the later list replaces the earlier one and
    // is not appended to it.
    EXPECT_EQ(frequencies(manager.presets.at("Twice")), (std::vector<float>{60.0f, 70.0f}));
    EXPECT_EQ(manager.presets.at("Twice")[0].gain, -2.0f);

    ASSERT_EQ(manager.presets.count(""), 1u) << "a preset without a name reads as the empty name";
}

TEST_F(LoadEqualizerPresetsManagerTest, MissingFlatFailsButKeepsWhatWasRead)
{
    writeFileBytes(path, presetsFile("<preset name=\"flat\"><band frequency=\"100\" gainDb=\"4\" Q=\"2\"/></preset>"));

    LoadEqualizerPresetsManager manager;
    CapturedLog log;
    EXPECT_FALSE(manager.importSettings(path)) << "the name is case-sensitive";
    // The message names the standard file name even though this input is called presets.xml.
    EXPECT_EQ(log.errors,
              "LoadEqualizerPresetsManager::importSettings:Error: Missing preset \"Flat\" in loadEQPresets.xml.\n");
    // The result is false, yet the map is filled. A caller cannot take a failed import to mean
    // unchanged presets; compare the unreadable files in the next test.
    ASSERT_EQ(manager.presets.count("flat"), 1u);
    EXPECT_EQ(manager.presets.at("flat")[0].gain, 4.0f);
}

TEST_F(LoadEqualizerPresetsManagerTest, UnreadableFilesLeaveThePresetsAsTheyWere)
{
    struct Case
    {
        const char* name;
        const char* bytes;  // null: no file at all
        // Expected beginning of the error log, not the whole of it, so the parser's own detail
        // text is left open.
        std::string errors;
    };
    // A file that does not exist fails silently, while one that exists but cannot be parsed is
    // reported.
    const std::vector<Case> cases = {
        {"absent", nullptr, ""},
        {"empty", "", "Error: Load EQ Presets data. XML_ERROR_EMPTY_DOCUMENT.\nError: XML fail to load: "},
        {"broken", "<loadEQPresets><equalizationEffects>", "Error: Load EQ Presets data. "},
    };
    for (const Case& c : cases)
    {
        const std::string file = dir.file(std::string(c.name) + ".xml");
        if (c.bytes != nullptr)
            writeFileBytes(file, c.bytes);

        // A new manager and log for each case keep one case's state out of the next.
        LoadEqualizerPresetsManager manager = managerWithSentinel();
        CapturedLog log;
        EXPECT_FALSE(manager.importSettings(file)) << c.name;
        EXPECT_EQ(manager.presets.size(), 1u) << c.name;
        EXPECT_EQ(manager.presets.count("Sentinel"), 1u) << c.name;
        if (c.bytes == nullptr)
        {
            EXPECT_EQ(log.errors, "") << c.name;
        }
        else
        {
            // Searching backwards from position 0 can match only at the very start, which makes
            // this a prefix test.
            EXPECT_EQ(log.errors.rfind(c.errors, 0), 0u) << c.name << ": " << log.errors;
            // Contains the path, so it differs from case to case. It must appear once and close
            // the log.
            const std::string last = "Error: XML fail to load: " + file + "\n";
            EXPECT_EQ(occurrences(log.errors, last), 1u) << c.name << ": " << log.errors;
            EXPECT_EQ(log.errors.substr(log.errors.size() - last.size()), last) << c.name;
        }
    }
}

TEST_F(LoadEqualizerPresetsManagerTest, EmptyPathsAreRefused)
{
    LoadEqualizerPresetsManager manager = managerWithSentinel();
    CapturedLog log;
    EXPECT_FALSE(manager.importSettings(""));
    EXPECT_EQ(log.errors, "LoadEqualizerPresetsManager::importSettings:Error: No input file.\n");
    EXPECT_EQ(manager.presets.count("Sentinel"), 1u);

    // The capture accumulates, so the import message has to go before the export message can be
    // compared as a whole.
    log.errors.clear();
    EXPECT_FALSE(manager.exportSettings(""));
    EXPECT_EQ(log.errors, "Error: LoadEqualizerPresetsManager::exportSettings: output file not set.\n");
}

TEST_F(LoadEqualizerPresetsManagerTest, ExportUpdatesTheFileInPlaceAndWritesListsWhole)
{
    // The input holds things the manager has no fields for (extra attributes and a notes element)
    // plus surplus bands and presets, to show which parts an export keeps and which it removes.
    writeFileBytes(path, kBom + kDeclaration +
                             "\n<loadEQPresets version=\"2\">"
                             "<equalizationEffects owner=\"studio\">"
                             "<preset name=\"Flat\" colour=\"blue\">"
                             "<band frequency=\"10\" gainDb=\"1\" Q=\"1\" shape=\"peak\"/>"
                             "<band frequency=\"20\" gainDb=\"2\" Q=\"1\"/>"
                             "<band frequency=\"30\" gainDb=\"3\" Q=\"1\"/>"
                             "</preset>"
                             "<preset name=\"Old1\"><band frequency=\"10\" gainDb=\"1\" Q=\"1\"/></preset>"
                             "<preset name=\"Old2\"><band frequency=\"10\" gainDb=\"1\" Q=\"1\"/></preset>"
                             "</equalizationEffects>"
                             "<notes>keep me</notes>"
                             "</loadEQPresets>\n");

    LoadEqualizerPresetsManager manager;
    manager.presets["Flat"] = {band(1000.0f, -6.0f, 4.318f)};
    ASSERT_TRUE(manager.exportSettings(path));
    // The first band element is reused, so its shape attribute survives beside the new numbers.
    // The two surplus bands and both old presets disappear, while unknown attributes and the notes
    // element stay.
    EXPECT_EQ(readFileBytes(path), kBom + kDeclaration + "\n"
                                          "<loadEQPresets version=\"2\">\n"
                                          "    <equalizationEffects owner=\"studio\">\n"
                                          "        <preset name=\"Flat\" colour=\"blue\">\n"
                                          "            <band frequency=\"1000\" gainDb=\"-6\" Q=\"4.32\" shape=\"peak\"/>\n"
                                          "        </preset>\n"
                                          "    </equalizationEffects>\n"
                                          "    <notes>keep me</notes>\n"
                                          "</loadEQPresets>\n");
}

TEST_F(LoadEqualizerPresetsManagerTest, ARemovedPresetLeavesNoElementAfterTheNextExport)
{
    LoadEqualizerPresetsManager manager;
    manager.presets["Flat"] = {band(1000.0f, 0.0f, 4.318f)};
    manager.presets["Warm"] = {band(100.0f, 3.0f, 1.0f)};
    manager.presets["Bright"] = {band(8000.0f, 3.0f, 1.0f)};
    ASSERT_TRUE(manager.exportSettings(path));
    // The trailing space limits the count to opening tags; "</preset>" and the root element do not
    // match.
    ASSERT_EQ(occurrences(readFileBytes(path), "<preset "), 3u);

    // Follows the path of an edit: read the file, erase one entry, and export over the same file.
    // Three elements meet two presets, so the third has to be removed and not left behind.
    LoadEqualizerPresetsManager panel;
    ASSERT_TRUE(panel.importSettings(path));
    panel.presets.erase("Warm");
    ASSERT_TRUE(panel.exportSettings(path));

    const std::string text = readFileBytes(path);
    EXPECT_EQ(occurrences(text, "<preset "), 2u) << text;
    EXPECT_EQ(text.find("Warm"), std::string::npos) << text;
    LoadEqualizerPresetsManager read;
    ASSERT_TRUE(read.importSettings(path));
    EXPECT_EQ(read.presets.size(), 2u);
    EXPECT_EQ(read.presets.count("Bright"), 1u);
}

TEST_F(LoadEqualizerPresetsManagerTest, ExportReplacesAFileThatDoesNotParse)
{
    // Export reads the existing file before updating it. Text that is not XML leaves nothing to
    // update, so the parse error is logged and a complete new document is written.
    writeFileBytes(path, "not xml at all <");

    LoadEqualizerPresetsManager manager;
    manager.presets["Flat"] = {band(1000.0f, 0.0f, 4.318f)};
    CapturedLog log;
    ASSERT_TRUE(manager.exportSettings(path));
    EXPECT_EQ(log.errors.rfind("Error: Load EQ Presets data. ", 0), 0u) << log.errors;
    EXPECT_EQ(readFileBytes(path), kBom + kDeclaration + "\n"
                                       "<loadEQPresets>\n"
                                       "    <equalizationEffects>\n"
                                       "        <preset name=\"Flat\">\n"
                                       "            <band frequency=\"1000\" gainDb=\"0\" Q=\"4.32\"/>\n"
                                       "        </preset>\n"
                                       "    </equalizationEffects>\n"
                                       "</loadEQPresets>\n");
}

TEST_F(LoadEqualizerPresetsManagerTest, ExportRefusesAZeroQualityFactorAndSavesNothing)
{
    // Kept in memory so that the file can be compared with it after the refused export.
    const std::string original = presetsFile(flatPreset());
    writeFileBytes(path, original);
    const std::string fresh = dir.file("fresh.xml");

    LoadEqualizerPresetsManager manager;
    // The faulty band comes second, after a valid one, so the refusal must cover the whole save
    // even when earlier bands are fine.
    manager.presets["Flat"] = {band(100.0f, 0.0f, 4.318f), band(1000.0f, 0.0f, 0.0f)};
    // One target already exists and the other does not. Both must be refused with the same
    // warning, and neither may be written.
    for (const std::string& target : {path, fresh})
    {
        CapturedLog log;
        EXPECT_FALSE(manager.exportSettings(target)) << target;
        EXPECT_EQ(log.warned, "LoadEqualizerPresetsManager::exportSettings: Failed to save " + target +
                                  ". Invalid QualityFactor=0\n");
        EXPECT_EQ(log.errors + log.logged, "");
    }
    EXPECT_EQ(readFileBytes(path), original) << "the existing file is untouched";
    EXPECT_FALSE(pathExists(fresh)) << "no file is created";
}

TEST_F(LoadEqualizerPresetsManagerTest, ExportIntoAMissingFolderFails)
{
    // The folder is not created here, and the expected failure shows that export does not create
    // it either.
    const std::string target = dir.file("missing/loadEQPresets.xml");
    LoadEqualizerPresetsManager manager;
    manager.presets["Flat"] = {band(1000.0f, 0.0f, 4.318f)};

    CapturedLog log;
    EXPECT_FALSE(manager.exportSettings(target));
    EXPECT_TRUE(log.hasLog("Error: LoadEqualizerPresetsManager::exportSettings: No output file " + target + "\n"))
        << log.logged;
}

TEST_F(LoadEqualizerPresetsManagerTest, TheFileLivesInTheUserFolderAndItsShippedCopyBesideTheExecutable)
{
    std::string full;
    // The first folder ends with a slash and the second does not, yet both results contain exactly
    // one before the file name.
    ASSERT_TRUE(getLoadEqPresetsFilePath("/home/designer/.local/share/KORVEL Sonovar Tool 10.0.1/", full));
    EXPECT_EQ(full, "/home/designer/.local/share/KORVEL Sonovar Tool 10.0.1/loadEQPresets.xml");
    ASSERT_TRUE(getLoadEqPresetsFilePath("/data/user", full));
    EXPECT_EQ(full, "/data/user/loadEQPresets.xml");
    EXPECT_FALSE(getLoadEqPresetsFilePath("", full)) << "no user folder, no file";

    std::string folder;
    // The file name is appended directly to this folder below, so the returned text has to end
    // with a separator.
    ASSERT_TRUE(getExecutableDirectory(folder));
    std::string shipped;
    ASSERT_TRUE(getShippedLoadEqPresetsFilePath(shipped));
    EXPECT_EQ(shipped, folder + "loadEQPresets.xml");
    EXPECT_STREQ(kLoadEqPresetsFileName, "loadEQPresets.xml");
}

} // namespace
