/*
 * Checks the equalizer presets at two levels: how bands are labelled and compared, and how sets of
 * presets are kept in a file. A preset is a name with a list of bands, held in a manager's map,
 * and it is recognised by comparing its bands within a tolerance. A write merges the manager's
 * presets with those already in the file, and first sets aside a file it cannot read. Reading
 * prefers the user's file to the shipped one. The file tests work in temporary folders and read
 * back what was written.
 */
#include "sonovar/panels/logic/EqBandLabels.h"
#include "sonovar/panels/logic/EqPresets.h"

#include "support/CapturedLog.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

namespace
{
// Reads the file with a fresh manager, so the names come from the disk and not from a map that a
// test has filled. The set makes the comparison independent of order.
std::set<std::string> presetNamesIn(const std::string& path)
{
    LoadEqualizerPresetsManager manager;
    manager.importSettings(path);
    std::set<std::string> names;
    for (const auto& preset : manager.presets)
        names.insert(preset.first);
    return names;
}

// Only the fourth band (63 Hz) differs from Flat, so two results with different gains share one
// layout and differ in a single number.
std::vector<EqBand> bandsWithGain(float gain)
{
    std::vector<EqBand> bands = flatPresetBands();
    bands[3].gain = gain;
    return bands;
}
}

TEST(EqPresetsTest, FlatLabelsItsTwentyNineBands)
{
    const std::vector<EqBand> flat = flatPresetBands();
    // The size is asserted because the loop uses the same index for the array of 29 labels.
    ASSERT_EQ(flat.size(), 29u);
    const char* const expected[] = {"32",   "40",   "50",   "63",   "79",   "100",  "126",  "158",
                                    "200",  "251",  "316",  "398",  "501",  "631",  "794",  "1.0k",
                                    "1.3k", "1.6k", "2.0k", "2.5k", "3.2k", "4.0k", "5.0k", "6.3k",
                                    "7.9k", "10.0k", "12.6k", "16.0k", "20.0k"};
    for (size_t i = 0; i < flat.size(); ++i)
    {
        EXPECT_EQ(eqFrequencyLabel(flat[i].frequency), expected[i]) << flat[i].frequency;
        EXPECT_EQ(eqQualityLabel(flat[i].quality), "4.32");
        EXPECT_EQ(flat[i].gain, 0.0f);
    }
}

TEST(EqPresetsTest, LabelsRoundTheHertzFirst)
{
    // The choice between Hz and kHz looks at the value before rounding: 999.6 is below 1000, so it
    // stays in Hz and then rounds to "1000".
    EXPECT_EQ(eqFrequencyLabel(999.6f), "1000") << "below 1 kHz before rounding";
    EXPECT_EQ(eqFrequencyLabel(1000.0f), "1.0k");
    // Rounding twice matters here: 1049.9 becomes 1050 and then 1.1k, while dividing directly
    // would give 1.0499 and so 1.0k.
    EXPECT_EQ(eqFrequencyLabel(1049.9f), "1.1k") << "1050 Hz";
    EXPECT_EQ(eqQualityLabel(0.707f), "0.71");
}

TEST(EqPresetsTest, ListsMatchWithinAHundredth)
{
    const std::vector<EqBand> flat = flatPresetBands();
    std::vector<EqBand> near = flat;
    // Frequency, gain and quality are each shifted by 0.009, in three different bands, so the
    // tolerance of 0.01 is tried on every field.
    near[0].frequency += 0.009f;
    near[1].gain = 0.009f;
    near[2].quality += 0.009f;
    EXPECT_TRUE(equalBandLists(flat, near));
    EXPECT_TRUE(sameBandLayout(flat, near));

    std::vector<EqBand> lifted = flat;
    lifted[5].gain = 1.0f;
    EXPECT_FALSE(equalBandLists(flat, lifted));
    EXPECT_TRUE(sameBandLayout(flat, lifted)) << "gains are not part of the layout";

    std::vector<EqBand> moved = flat;
    // 0.02 is beyond the tolerance, and one band is enough to make the layouts differ.
    moved[5].frequency += 0.02f;
    EXPECT_FALSE(sameBandLayout(flat, moved));
    // The 28 bands that both lists share are equal, so only the difference in length can make
    // these comparisons fail.
    std::vector<EqBand> shorter(flat.begin(), flat.end() - 1);
    EXPECT_FALSE(sameBandLayout(flat, shorter));
    EXPECT_FALSE(equalBandLists(flat, shorter));
}

TEST(EqPresetsTest, TheMatchingPresetIsNamedElseUnnamed)
{
    LoadEqualizerPresetsManager presets;
    presets.presets["Flat"] = flatPresetBands();
    presets.presets["Warm"] = bandsWithGain(3.0f);
    EXPECT_EQ(matchingPresetName(presets, flatPresetBands()), "Flat");
    EXPECT_EQ(matchingPresetName(presets, bandsWithGain(3.0f)), "Warm");
    // The name is found from the bands alone: a gain of 4 is a whole decibel away from Warm's 3
    // and matches neither preset.
    EXPECT_EQ(matchingPresetName(presets, bandsWithGain(4.0f)), "unnamed");
}

TEST(EqPresetsTest, AWriteKeepsPresetsOnlyTheFileHolds)
{
    TempDir dir;
    const std::string path = dir.file("loadEQPresets.xml");
    // Two managers share one file, and neither is told what the other adds.
    LoadEqualizerPresetsManager engine;
    LoadEqualizerPresetsManager exhaust;
    engine.presets["Flat"] = flatPresetBands();
    exhaust.presets["Flat"] = flatPresetBands();
    engine.presets["A"] = bandsWithGain(2.0f);
    ASSERT_TRUE(writeLoadEqPresets(engine, path));
    exhaust.presets["B"] = bandsWithGain(-2.0f);
    // This manager has never held "A". If a write simply replaced the file, "A" would be lost
    // here.
    ASSERT_TRUE(writeLoadEqPresets(exhaust, path));
    // Both panels write once more, as when they are destroyed.
    ASSERT_TRUE(writeLoadEqPresets(engine, path));
    ASSERT_TRUE(writeLoadEqPresets(exhaust, path));
    EXPECT_EQ(presetNamesIn(path), (std::set<std::string>{"Flat", "A", "B"}));

    // The writer's own version of a preset wins.
    engine.presets["B"] = bandsWithGain(5.0f);
    // The file holds "B" with a gain of -2 from the other manager, and this one writes it with 5,
    // so the merge has a real conflict to settle.
    ASSERT_TRUE(writeLoadEqPresets(engine, path));
    LoadEqualizerPresetsManager read;
    ASSERT_TRUE(read.importSettings(path));
    EXPECT_EQ(read.presets["B"][3].gain, 5.0f);
}

TEST(EqPresetsTest, AFailedWriteIsAnError)
{
    TempDir dir;
    LoadEqualizerPresetsManager presets;
    presets.presets["Flat"] = flatPresetBands();
    // The folder "missing" is never created, so the file cannot be opened for writing. The error
    // has to name the path.
    const std::string path = dir.file("missing/loadEQPresets.xml");
    CapturedLog log;
    EXPECT_FALSE(writeLoadEqPresets(presets, path));
    EXPECT_NE(log.errors.find(path), std::string::npos) << log.errors;
}

TEST(EqPresetsTest, TheShippedCopyIsReadUntilTheUserHasAFile)
{
    TempDir dir;
    const std::string user = dir.file("loadEQPresets.xml");
    const std::string shipped = dir.file("shipped.xml");
    LoadEqualizerPresetsManager writer;
    writer.presets["Flat"] = flatPresetBands();
    writer.presets["Shipped"] = bandsWithGain(6.0f);
    ASSERT_TRUE(writer.exportSettings(shipped));

    LoadEqualizerPresetsManager first;
    EXPECT_TRUE(readLoadEqPresets(first, user, shipped));
    EXPECT_EQ(first.presets.count("Shipped"), 1u);

    // The user's file is written without "Shipped", so its absence below shows that the two files
    // are not merged on reading.
    writer.presets.erase("Shipped");
    writer.presets["Mine"] = bandsWithGain(1.0f);
    ASSERT_TRUE(writer.exportSettings(user));
    LoadEqualizerPresetsManager later;
    EXPECT_TRUE(readLoadEqPresets(later, user, shipped));
    EXPECT_EQ(later.presets.count("Shipped"), 0u) << "the user's own file counts once it exists";
    EXPECT_EQ(later.presets.count("Mine"), 1u);

    // With neither file present the read returns false and leaves the manager empty.
    LoadEqualizerPresetsManager none;
    EXPECT_FALSE(readLoadEqPresets(none, dir.file("nothing.xml"), dir.file("nothing either.xml")));
    EXPECT_TRUE(none.presets.empty());
}

// A presets file that does not parse (cut off mid-write, say) may hold the
// designer's presets: it is kept aside before a write replaces it.
TEST(EqPresetsTest, AnUnreadableFileIsKeptAsideBeforeAWriteReplacesIt)
{
    TempDir dir;
    const std::string path = dir.file("loadEQPresets.xml");
    LoadEqualizerPresetsManager designer;
    designer.presets["Flat"] = flatPresetBands();
    for (const char* name : {"Warm", "Bright", "Road"})
        designer.presets[name] = bandsWithGain(static_cast<float>(std::string(name).size()));
    ASSERT_TRUE(designer.exportSettings(path));
    const std::string whole = readFileBytes(path);
    // Cutting at two thirds loses the closing tags, so the file no longer parses although its
    // beginning looks sound.
    const std::string truncated = whole.substr(0, whole.size() * 2 / 3);
    writeFileBytes(path, truncated);

    LoadEqualizerPresetsManager panel;
    panel.presets["Flat"] = flatPresetBands();
    panel.presets["Mine"] = bandsWithGain(9.0f);
    CapturedLog log;
    // Filled beforehand so that the checks see what the call writes into it and not an initial
    // value.
    std::string kept = "left alone?";
    ASSERT_TRUE(writeLoadEqPresets(panel, path, &kept));
    EXPECT_EQ(kept, path + ".unreadable");
    EXPECT_EQ(readFileBytes(kept), truncated) << "the copy holds the file as it was";
    // Nothing is rescued from the cut file: the presets that are still whole in it appear only in
    // the copy.
    EXPECT_EQ(presetNamesIn(path), (std::set<std::string>{"Flat", "Mine"}));
    EXPECT_NE(log.warned.find("'" + path + "' could not be read; it was kept as '" + kept + "'"), std::string::npos)
        << log.warned;

    // The file reads now: the next write keeps no copy.
    ASSERT_TRUE(writeLoadEqPresets(panel, path, &kept));
    // The variable still held the name of the first copy, so the call must clear it when it keeps
    // none.
    EXPECT_EQ(kept, "");
    EXPECT_EQ(readFileBytes(path + ".unreadable"), truncated);

    // Unreadable again: the first copy stays, the second gets a name of its own;
    // a name that anything holds (a folder, a link) is passed over.
    const std::string second = whole.substr(0, whole.size() / 3);
    writeFileBytes(path, second);
    ASSERT_TRUE(writeLoadEqPresets(panel, path, &kept));
    EXPECT_EQ(kept, path + ".unreadable.2");
    EXPECT_EQ(readFileBytes(path + ".unreadable.2"), second);
    EXPECT_EQ(readFileBytes(path + ".unreadable"), truncated) << "the first copy is never replaced";
    ASSERT_EQ(mkdir((path + ".unreadable.3").c_str(), 0700), 0);
    // The link points to a file that does not exist. A test for existence that follows links would
    // call this name free, and writing there would create "elsewhere".
    ASSERT_EQ(symlink(dir.file("elsewhere").c_str(), (path + ".unreadable.4").c_str()), 0);
    writeFileBytes(path, truncated);
    ASSERT_TRUE(writeLoadEqPresets(panel, path, &kept));
    EXPECT_EQ(kept, path + ".unreadable.5");
    EXPECT_EQ(readFileBytes(kept), truncated);
    EXPECT_FALSE(pathExists(dir.file("elsewhere"))) << "nothing is written through a link";
    EXPECT_EQ(readFileBytes(path + ".unreadable.2"), second);
}

// No copy can be made (no name for it fits the folder): the file is not replaced.
TEST(EqPresetsTest, AnUnreadableFileThatCannotBeKeptIsNotReplaced)
{
    TempDir dir;
    // The name is 249 characters long, which fits the usual limit of 255, but with ".unreadable"
    // added it reaches 260, so no copy can be created beside it.
    const std::string path = dir.file(std::string(245, 'p') + ".xml");
    const std::string truncated = "<loadEQPresets><equalizationEffects><preset name=\"Warm\"><band frequency=";
    writeFileBytes(path, truncated);
    LoadEqualizerPresetsManager panel;
    panel.presets["Flat"] = flatPresetBands();
    CapturedLog log;
    std::string kept = "left alone?";
    // The write gives up its own presets rather than destroy the file: it returns false, and the
    // old bytes stay in place.
    EXPECT_FALSE(writeLoadEqPresets(panel, path, &kept));
    EXPECT_EQ(kept, "");
    EXPECT_EQ(readFileBytes(path), truncated);
    EXPECT_NE(log.errors.find("could not be read and could not be kept: it is not replaced"), std::string::npos)
        << log.errors;
}
