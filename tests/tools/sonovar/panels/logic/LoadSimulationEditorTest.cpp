/*
 * Checks the load simulation editor without a window, calling the methods its controls would call.
 * An edit normally goes to two settings: live, which is played, and the editor's reference, which
 * holds the real values while something is muted. The tests follow rows being typed, changed and
 * emptied, the controls of the selected point, presets, copy and paste, and finally the edits made
 * during an audition. Order matters in many of them, because a per-point edit goes to the row
 * selected last and a row needs its point before it is selected.
 */
#include "EditorFixture.h"

#include "sonovar/panels/logic/EqPresets.h"
#include "support/CapturedLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Fade = LoadSimulationEditor::Fade;
using Band = LoadSimulationEditor::DistortionBand;

// The load a row value stands for, as the editor computes it.
float rowLoad(int percent)
{
    // Tests compare loads for exact equality, so the product must round just as the editor's does.
    // Writing 0.2f or dividing by 100 could differ in the last bit.
    return static_cast<float>(percent) * 0.01f;
}

class LoadSimulationEditorTest : public ::testing::Test, protected EditorFixture
{
protected:
    // A row typed and left, then shown with its radio, as the designer does.
    void addRow(int row, const std::string& text)
    {
        // The text comes first because it creates the point that selecting the row then shows.
        editor->onLoadPointText(row, text);
        editor->selectLoadPoint(row);
    }

    // A band row's slider moved.
    void moveBand(int row, int gain)
    {
        editor->setRowGain(row, gain);
        editor->applyEqualizer();
    }

    // Adds a preset behind the editor's back: the file is read, extended and written again so that
    // its other presets survive, and then the editor is told to reload. Without the reload it
    // would not know the new name.
    void addPreset(const std::string& name, const std::vector<EqBand>& bands)
    {
        editor->savePreset("");  // the file as it is
        LoadEqualizerPresetsManager file;
        ASSERT_TRUE(file.importSettings(presetsPath));
        file.presets[name] = bands;
        ASSERT_TRUE(file.exportSettings(presetsPath));
        editor->reloadPresets();
    }
};

std::vector<EqBand> liftedFlat(int band, float gain)
{
    std::vector<EqBand> bands = flatPresetBands();
    // The index is not checked, so band must lie within the Flat layout, 0 to 28.
    bands[static_cast<size_t>(band)].gain = gain;
    return bands;
}
}

TEST_F(LoadSimulationEditorTest, AFreshEditorWritesFlatAndShowsItAtThreePoints)
{
    ASSERT_TRUE(pathExists(presetsPath)) << "no presets file: it is written with Flat";
    LoadEqualizerPresetsManager file;
    ASSERT_TRUE(file.importSettings(presetsPath));
    // The size is asserted first because operator[] on the map would quietly add an empty entry if
    // "Flat" were missing.
    ASSERT_EQ(file.presets.size(), 1u);
    EXPECT_TRUE(equalBandLists(file.presets["Flat"], flatPresetBands()));

    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(describe(editor->getReference()), describe(live));
    for (const LoadPoint& p : live.loadPoints)
        EXPECT_TRUE(equalBandLists(p.bands, flatPresetBands())) << p.load;
    EXPECT_EQ(editor->getBandRows().size(), 29u);
    EXPECT_EQ(editor->getSelectedLoad(), 0.0f);
    EXPECT_EQ(editor->getCheckedRow(), 4);
    EXPECT_EQ(editor->getPresetText(), "Flat");
    EXPECT_EQ(editor->getRows().labels,
              (std::array<std::string, 9>{"-100", "", "", "", "0", "", "", "", "100"}));
}

// An editor opened on a presets file that does not parse writes Flat over it, as
// before, but only after keeping the file aside; the panel is told once.
TEST_F(LoadSimulationEditorTest, AnUnreadablePresetsFileIsKeptAsideAndReportedOnce)
{
    EXPECT_EQ(editor->takeKeptPresetsCopy(), "") << "a missing file is no unreadable one";
    // The text breaks off inside an attribute name, so it cannot parse. It starts with a byte
    // order mark, and the kept copy is later compared byte for byte, so a copy that dropped the
    // mark would fail.
    const std::string truncated = "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<loadEQPresets>\n    <equalizationEffects>\n"
                                  "        <preset name=\"Warm\">\n            <band frequency=\"32\" gai";
    writeFileBytes(presetsPath, truncated);
    open();
    EXPECT_EQ(editor->takeKeptPresetsCopy(), presetsPath + ".unreadable");
    // Taking the path also clears it, which is how the panel comes to report the file only once.
    EXPECT_EQ(editor->takeKeptPresetsCopy(), "");
    EXPECT_EQ(readFileBytes(presetsPath + ".unreadable"), truncated);

    // Saving a preset now finds a file that reads: nothing more is kept.
    moveBand(3, 4);
    editor->savePreset("Mine");
    EXPECT_EQ(editor->takeKeptPresetsCopy(), "");
    LoadEqualizerPresetsManager file;
    ASSERT_TRUE(file.importSettings(presetsPath));
    EXPECT_EQ(file.presets.count("Mine"), 1u);
}

TEST_F(LoadSimulationEditorTest, TypingALoadAddsADefaultPointThatTheSyncKeeps)
{
    // Index 1 is the point at load 0, between -1 and 1, and it is the one shown. Its drive would
    // turn up in the new point if that were made as a copy of the shown one.
    live.loadPoints[1].driveLow = 0.4f;  // the shown point's values do not carry over
    editor->onLoadPointText(5, "50");
    const LoadPoint* p = point(live, 0.5f);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->wet, 1.0f);
    EXPECT_EQ(p->dry, 0.0f);
    EXPECT_EQ(p->driveLow, 0.0f);
    EXPECT_TRUE(equalBandLists(p->bands, flatPresetBands()));
    EXPECT_EQ(editor->getRows().labels[5], "50");
    EXPECT_NE(point(editor->getReference(), 0.5f), nullptr);

    // 20 * 0.01 is a hair below 0.2 * 100 in single precision; the point stays.
    editor->onLoadPointText(6, "20");
    // Another sync has to find the row of each point again. Truncating the percentage would turn
    // 20 into 19, find no such row and drop the point just added.
    editor->syncLoadPointRows();
    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, rowLoad(20), 0.5f, 1.0f}));
}

TEST_F(LoadSimulationEditorTest, ARejectedEntryEmptiesItsRowAndAddsNothing)
{
    // Each pair breaks one rule: a value on the wrong side, one that belongs to a fixed row, or
    // one beyond 100 either way. A rejected row ends up empty, so no entry affects the next.
    for (const auto& entry : std::vector<std::pair<int, std::string>>{
             {2, "50"}, {6, "-50"}, {5, "0"}, {7, "100"}, {1, "-100"}, {5, "101"}, {1, "-101"}})
    {
        editor->onLoadPointText(entry.first, entry.second);
        EXPECT_EQ(editor->getRows().texts[static_cast<size_t>(entry.first)], "") << entry.second;
        EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, 1.0f})) << entry.second;
    }
    editor->onLoadPointText(5, "30");
    editor->onLoadPointText(6, "30");
    EXPECT_EQ(editor->getRows().texts[6], "") << "a value already in another row";
}

TEST_F(LoadSimulationEditorTest, ChangingARowReplacesItsPointAndEmptyingItRemovesIt)
{
    addRow(5, "50");
    editor->setDrive(Band::Mid, 40);
    moveBand(3, 6);
    ASSERT_EQ(point(live, 0.5f)->driveMid, rowLoad(40));

    // A new number is not a move of the old point: the point at 0.5 is removed and a default one
    // is made at 0.6, so the drive and the band gain set above are gone.
    editor->onLoadPointText(5, "60");
    EXPECT_EQ(point(live, 0.5f), nullptr) << "the old point goes with its values";
    EXPECT_EQ(point(editor->getReference(), 0.5f), nullptr);
    const LoadPoint* p = point(live, rowLoad(60));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->driveMid, 0.0f);
    EXPECT_TRUE(equalBandLists(p->bands, flatPresetBands()));

    editor->onLoadPointText(5, "");
    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(loads(editor->getReference()), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
}

TEST_F(LoadSimulationEditorTest, EmptyingTheShownRowLeavesNothingToEdit)
{
    addRow(5, "50");
    ASSERT_EQ(editor->getSelectedLoad(), 0.5f);
    // The emptied row is the selected one, so the selection has to go with its point. If load 0.5
    // stayed selected, the edits below would have a load to write to but no row.
    editor->onLoadPointText(5, "");
    EXPECT_FALSE(editor->hasSelectedLoad());
    EXPECT_EQ(editor->getPointControls().wet, 100);

    // Per-point edits write nothing until a row is selected; before, each would make a
    // point at 0.5 that no row shows.
    const std::string before = describe(live);
    editor->setDrive(Band::High, 30);
    editor->setWetDry(50, 50);
    editor->setVolumeDb(3);
    EXPECT_TRUE(editor->setLfoAmplitudeText("2"));
    moveBand(0, 5);
    EXPECT_EQ(describe(live), before);
    EXPECT_EQ(describe(editor->getReference()), before);
}

TEST_F(LoadSimulationEditorTest, EmptyingAnotherRowKeepsTheShownPointsControls)
{
    editor->onLoadPointText(6, "70");
    addRow(5, "50");
    editor->setDrive(Band::Low, 20);
    moveBand(2, 4);
    // Removing the point at 0.7 must not reload or reset what is shown for 0.5.
    editor->onLoadPointText(6, "");
    EXPECT_EQ(editor->getSelectedLoad(), 0.5f);
    EXPECT_EQ(editor->getPointControls().driveLow, 20) << "the shown point's controls stay";
    EXPECT_EQ(editor->getBandRows()[2].gain, 4.0f);
    // A later slider move keeps the other bands of the shown point.
    moveBand(5, 2);
    // Applying the equalizer writes the shown rows back to the point, so a row reset by the
    // removal would now wipe the gain in band 2.
    EXPECT_EQ(point(live, 0.5f)->bands[2].gain, 4.0f);
}

TEST_F(LoadSimulationEditorTest, ChangingTheShownRowShowsItsNewPoint)
{
    addRow(5, "50");
    editor->setDrive(Band::Low, 30);
    editor->onLoadPointText(5, "60");
    EXPECT_EQ(editor->getSelectedLoad(), rowLoad(60));
    EXPECT_EQ(editor->getPointControls().driveLow, 0);
    editor->setVolumeDb(-4);
    EXPECT_EQ(point(live, rowLoad(60))->gainDb, -4.0f);
    EXPECT_EQ(point(live, 0.5f), nullptr) << "no point without a row";
}

TEST_F(LoadSimulationEditorTest, PerPointValuesShowAgainAfterSelectingAnotherRow)
{
    addRow(5, "50");
    editor->setDrive(Band::High, 20);
    editor->setWetDry(70, 30);
    editor->setVolumeDb(-7);
    EXPECT_TRUE(editor->setLfoAmplitudeText("3.5"));
    EXPECT_TRUE(editor->setLfoOffsetText("-1.25"));
    moveBand(10, -9);

    // Row 4 has no drive. Seeing 0 here proves that the controls are refilled on selection, so the
    // values read after going back come from the point and are not leftovers.
    editor->selectLoadPoint(4);
    EXPECT_EQ(editor->getPointControls().driveHigh, 0);
    editor->selectLoadPoint(5);
    const LoadSimulationEditor::PointControls& shown = editor->getPointControls();
    EXPECT_EQ(shown.driveHigh, 20);
    EXPECT_EQ(shown.wet, 70);
    EXPECT_EQ(shown.dry, 30);
    EXPECT_EQ(shown.volumeDb, -7);
    // The oscillator fields return as they were typed, while the settings hold the parsed numbers.
    EXPECT_EQ(shown.amplitudeText, "3.5");
    EXPECT_EQ(shown.offsetText, "-1.25");
    EXPECT_EQ(editor->getBandRows()[10].gain, -9.0f);
    const LoadPoint* p = point(live, 0.5f);
    EXPECT_EQ(p->driveHigh, rowLoad(20));
    EXPECT_EQ(p->lfoAmplitudeDb, 3.5f);
    EXPECT_EQ(p->gainDb, -7.0f);
}

TEST_F(LoadSimulationEditorTest, AMalformedDecibelTextWritesNothing)
{
    // Common number parsers accept "inf" and "nan" and turn "1e999" into infinity, so refusing
    // leftover characters is not enough: the result must be finite too. A lone space holds no
    // number at all.
    for (const char* text : {"3.5x", "inf", "-inf", "nan", "NaN", "1e999", "x", " "})
    {
        EXPECT_FALSE(editor->setLfoAmplitudeText(text)) << text;
        // A refused text is replaced by the point's current value with six decimals, so the field
        // does not go on showing what was never written.
        EXPECT_EQ(editor->getPointControls().amplitudeText, "0.000000") << text;
        EXPECT_FALSE(editor->setLfoOffsetText(text)) << text;
        EXPECT_EQ(editor->getPointControls().offsetText, "0.000000") << text;
        EXPECT_EQ(point(live, 0.0f)->lfoAmplitudeDb, 0.0f) << text;
        EXPECT_EQ(point(live, 0.0f)->lfoOffsetDb, 0.0f) << text;
    }
    EXPECT_TRUE(editor->setLfoOffsetText("-2"));
    EXPECT_EQ(point(live, 0.0f)->lfoOffsetDb, -2.0f);
}

TEST_F(LoadSimulationEditorTest, GeneralValuesGoIntoBothSettings)
{
    editor->setInputGainDb(-6);
    editor->setOutputGainDb(6);
    editor->setInvertWet(true);
    editor->setDistortionBeforeEqualizer(true);
    editor->setBandType(Band::Mid, 5);
    editor->setWaveform(3);
    editor->setCrossovers(200.0f, 2000.0f);
    editor->setFade(Fade::StartRpm, 1200);
    editor->setFade(Fade::EndRpm, 3000);
    editor->setFade(Fade::MinScale, 25);
    editor->setFade(Fade::EndRpm, -20);  // ignored
    // Decibels become a factor of 10 to the power dB / 20: -6 gives 0.501187 and 6 gives 1.995262.
    EXPECT_NEAR(live.inputGain, 0.501187f, 1e-6f);
    EXPECT_NEAR(live.outputGain, 1.995262f, 1e-6f);
    EXPECT_TRUE(live.invertWet);
    EXPECT_TRUE(live.distortionBeforeEqualizer);
    EXPECT_EQ(live.midType, 5);
    EXPECT_EQ(live.waveform, 3);
    EXPECT_EQ(live.lowMaxFrequency, 200.0f);
    EXPECT_EQ(live.midMaxFrequency, 2000.0f);
    EXPECT_EQ(live.fadeStartRpm, 1200.0f);
    // Still 3000, since the negative speed was dropped and did not overwrite the earlier value.
    EXPECT_EQ(live.fadeEndRpm, 3000.0f);
    EXPECT_EQ(live.fadeMinScale, 0.25f);
    EXPECT_EQ(describe(editor->getReference()), describe(live));
}

TEST_F(LoadSimulationEditorTest, ThePanelMuteSilencesAndUntickingBringsTheEditsMadeMeanwhile)
{
    EXPECT_NEAR(played(), 1.0f, 1e-6f);
    editor->setPanelMute(true);
    EXPECT_EQ(played(), 0.0f);
    EXPECT_EQ(live.outputGain, 0.0f);
    // The Mute works by setting the live output gain to 0, and the reference keeps 1 so that there
    // is something to go back to.
    EXPECT_EQ(editor->getReference().outputGain, 1.0f);

    // With the Mute ticked the new gain may go only to the reference. It reaches live when the box
    // is unticked, which is why 0.501187 is played at the end and not the 1 from before the Mute.
    editor->setOutputGainDb(-6);
    editor->setWetDry(100, 0);
    editor->choosePreset("Flat");  // publishes live whatever the Mute
    EXPECT_EQ(played(), 0.0f) << "still silent";
    EXPECT_EQ(live.outputGain, 0.0f);

    editor->setPanelMute(false);
    EXPECT_NEAR(played(), 0.501187f, 1e-5f);
    EXPECT_EQ(describe(editor->getReference()), describe(live));
}

TEST_F(LoadSimulationEditorTest, ANewLayoutLeavesThreePointsAndTheSameLayoutChangesTheShownPoint)
{
    // Two bands at other frequencies make a different layout from Flat, whereas Warm differs from
    // Flat only in one gain.
    std::vector<EqBand> other = {{100.0f, 6.0f, 1.0f}, {1000.0f, -3.0f, 2.0f}};
    addPreset("Two", other);
    addPreset("Warm", liftedFlat(4, 5.0f));
    addRow(5, "50");
    addRow(2, "-40");
    editor->selectLoadPoint(4);

    // With an unchanged layout the preset goes to the shown point alone, here load 0. The points
    // added at 0.5 and -0.4 stay, and their bands are untouched.
    editor->choosePreset("Warm");
    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, rowLoad(-40), 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(point(live, 0.0f)->bands[4].gain, 5.0f) << "the shown point";
    EXPECT_EQ(point(live, 0.5f)->bands[4].gain, 0.0f);
    EXPECT_EQ(point(live, 1.0f)->bands[4].gain, 0.0f);

    // Bands of the old layout cannot stay beside the new one, so the typed points are dropped. The
    // point at 1 gets the preset's gains, while the point at -1 gets the same two bands with gain
    // 0.
    editor->choosePreset("Two");
    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(loads(editor->getReference()), loads(live));
    EXPECT_TRUE(equalBandLists(point(live, 1.0f)->bands, other));
    EXPECT_EQ(point(live, -1.0f)->bands.size(), 2u);
    EXPECT_EQ(point(live, -1.0f)->bands[0].gain, 0.0f);
    EXPECT_EQ(editor->getBandRows().size(), 2u);
}

TEST_F(LoadSimulationEditorTest, SavingUnderAnExistingNameReplacesThatPreset)
{
    moveBand(0, 3);
    editor->savePreset("Mine");
    moveBand(0, -8);
    editor->savePreset("Mine");
    EXPECT_EQ(editor->getPresetText(), "Mine");
    LoadEqualizerPresetsManager file;
    ASSERT_TRUE(file.importSettings(presetsPath));
    // Flat and "Mine": the second save replaced the entry and added none.
    EXPECT_EQ(file.presets.size(), 2u);
    EXPECT_EQ(file.presets["Mine"][0].gain, -8.0f);
    EXPECT_EQ(std::count(editor->getPresetItems().begin(), editor->getPresetItems().end(), "Mine"), 1);
}

TEST_F(LoadSimulationEditorTest, BandsMatchingNoPresetShowUnnamedOnce)
{
    moveBand(7, 2);
    EXPECT_EQ(editor->getPresetText(), "unnamed");
    moveBand(8, 2);
    EXPECT_EQ(std::count(editor->getPresetItems().begin(), editor->getPresetItems().end(), "unnamed"), 1);
    // The name is found by comparing bands, not remembered from the last choice, so moving both
    // sliders back to 0 shows Flat again.
    moveBand(7, 0);
    moveBand(8, 0);
    EXPECT_EQ(editor->getPresetText(), "Flat");
}

TEST_F(LoadSimulationEditorTest, PasteWithoutCopyDoesNothingAndCopyCarriesAPointsEqualizer)
{
    int from = 0;
    int to = 0;
    EXPECT_FALSE(editor->preparePaste(from, to));

    editor->selectLoadPoint(8);
    moveBand(2, 7);
    // Created before the copy so that it catches the lines the copy logs.
    CapturedLog log;
    editor->copyEqualizer();
    EXPECT_TRUE(log.hasLog("Copy EQ: Load point 100\n"));
    EXPECT_TRUE(log.hasLog("\tfrequency=50.12 gain=7.00 quality=4.32\n")) << log.logged;
    editor->selectLoadPoint(4);
    // Reports both loads as whole percentages and logs the target, but the bands change only in
    // pasteEqualizer().
    ASSERT_TRUE(editor->preparePaste(from, to));
    EXPECT_EQ(from, 100);
    EXPECT_EQ(to, 0);
    EXPECT_TRUE(log.hasLog("Paste EQ: Load point 0\n"));
    editor->pasteEqualizer();
    EXPECT_EQ(point(live, 0.0f)->bands[2].gain, 7.0f);
    EXPECT_EQ(point(editor->getReference(), 0.0f)->bands[2].gain, 7.0f);
    EXPECT_EQ(editor->getBandRows()[2].gain, 7.0f);
}

TEST_F(LoadSimulationEditorTest, TheRowsCopyAndPasteCarryGainsToAnotherPoint)
{
    editor->selectLoadPoint(8);
    moveBand(1, -4);
    editor->copyRows();
    editor->selectLoadPoint(0);
    // Makes sure the target starts at 0, so that the -4 below can only come from the paste.
    EXPECT_EQ(editor->getBandRows()[1].gain, 0.0f);
    editor->pasteRows();
    EXPECT_EQ(point(live, -1.0f)->bands[1].gain, -4.0f);
    editor->zeroGains();
    EXPECT_EQ(point(live, -1.0f)->bands[1].gain, 0.0f);
    // Zeroing acts on the shown point, so the point the gains were copied from keeps its -4.
    EXPECT_EQ(point(live, 1.0f)->bands[1].gain, -4.0f);
}

TEST_F(LoadSimulationEditorTest, RefreshShowsLoadedSettingsAndDropsPointsWithoutARow)
{
    LoadSimulationRuntimeSettings loaded;
    loaded.loadPoints.clear();
    // Five loads lie between 0 and 1 but only three rows are free for them, so the lowest three,
    // 0.25, 0.5 and 0.6, are kept. There is no point at -1, and none is added although row 0
    // always reads -100.
    for (float load : {-0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 1.0f, 0.6f, 0.7f, 0.8f})
    {
        LoadPoint p;
        p.load = load;
        // The gain depends on the load, for example 5 at 0.5 and -2.5 at -0.25, so the points do
        // not share the same bands.
        p.bands = liftedFlat(1, load * 10.0f);
        loaded.setLoadPoint(p);
    }
    loaded.outputGain = 0.5f;
    // Writes live past the editor, as loading would. Until the refresh, the editor's rows and its
    // reference still describe the old settings.
    live = loaded;
    editor->refreshFromSettings();
    EXPECT_EQ(editor->getRows().texts, (std::array<std::string, 9>{"-100", "-75", "-50", "-25", "0", "25", "50",
                                                                   "60", "100"}));
    EXPECT_EQ(loads(live), (std::vector<float>{-0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.6f, 1.0f}))
        << "0.7 and 0.8 found no row";
    EXPECT_EQ(describe(editor->getReference()), describe(live));
    EXPECT_EQ(editor->getSelectedLoad(), 0.0f);
}

// ---- Auditioned values never reach reference ----

TEST_F(LoadSimulationEditorTest, APresetOrAPasteDuringAStageAuditionEndsItFirst)
{
    // The drive and the amplitude are set at 0.5 before any audition. They are the values that a
    // solo of the equalizer zeroes in live and that the reference must not lose.
    addRow(5, "50");
    editor->setDrive(Band::Low, 60);
    EXPECT_TRUE(editor->setLfoAmplitudeText("4"));
    editor->copyEqualizer();

    editor->setEqualizerSolo(true);  // distortion and oscillator muted in live
    ASSERT_EQ(point(live, 0.5f)->driveLow, 0.0f);
    // Choosing a preset has to restore the muted stages first. If live were carried over to the
    // reference as it stands, the drive of 60 would be lost as 0.
    editor->choosePreset("Flat");
    EXPECT_FALSE(editor->getBoxes().anyStage());
    EXPECT_EQ(point(editor->getReference(), 0.5f)->driveLow, rowLoad(60));

    editor->setDistortionMute(true);
    int from = 0;
    int to = 0;
    ASSERT_TRUE(editor->preparePaste(from, to));
    editor->pasteEqualizer();
    EXPECT_FALSE(editor->getBoxes().anyStage());
    EXPECT_EQ(point(editor->getReference(), 0.5f)->driveLow, rowLoad(60));
    EXPECT_EQ(point(editor->getReference(), 0.5f)->lfoAmplitudeDb, 4.0f);

    // The same risk from the oscillator's side: a reload while it is muted must leave the
    // amplitude at 4. Live matching the reference afterwards shows that the audition is over.
    editor->setOscillatorMute(true);
    editor->reloadPresets();
    EXPECT_EQ(point(editor->getReference(), 0.5f)->lfoAmplitudeDb, 4.0f);
    EXPECT_EQ(describe(live), describe(editor->getReference()));
}

TEST_F(LoadSimulationEditorTest, ThePanelMuteDuringAStageAuditionKeepsTheRealValues)
{
    addRow(5, "50");
    editor->setDrive(Band::Mid, 50);
    editor->setOscillatorSolo(true);
    // Soloing the oscillator has zeroed the drive in live. The panel's Mute ends that first, so
    // unticking it brings back the drive of 50 and not the zero.
    editor->setPanelMute(true);
    EXPECT_FALSE(editor->getBoxes().anyStage()) << "the stage audition ended first";
    EXPECT_EQ(point(editor->getReference(), 0.5f)->driveMid, 0.5f);
    editor->setPanelMute(false);
    EXPECT_EQ(point(live, 0.5f)->driveMid, 0.5f);
}

TEST_F(LoadSimulationEditorTest, APresetOrPasteWhileThePanelIsMutedKeepsTheOutputGain)
{
    editor->setOutputGainDb(-6);
    editor->selectLoadPoint(8);
    editor->copyEqualizer();
    editor->selectLoadPoint(4);
    // From here live has an output gain of 0. The preset, the paste and the reload each touch both
    // settings while that is so, and none of them may carry the 0 into the reference.
    editor->setPanelMute(true);
    editor->choosePreset("Flat");
    int from = 0;
    int to = 0;
    ASSERT_TRUE(editor->preparePaste(from, to));
    editor->pasteEqualizer();
    editor->reloadPresets();
    EXPECT_NEAR(editor->getReference().outputGain, 0.501187f, 1e-6f) << "saved silent otherwise";
    editor->setPanelMute(false);
    EXPECT_NEAR(live.outputGain, 0.501187f, 1e-6f);
    EXPECT_NEAR(played(), 0.501187f, 1e-5f) << "silent after unticking otherwise";
}

TEST_F(LoadSimulationEditorTest, TheRowsPasteAfterAnEqualizerMuteWritesTheRealGains)
{
    editor->selectLoadPoint(8);
    moveBand(6, 9);
    // Copied before the Mute, so the copied rows hold the real gain of 9.
    editor->copyRows();
    editor->setEqualizerMute(true);
    EXPECT_EQ(point(live, 1.0f)->bands[6].gain, 0.0f) << "muted in live";
    editor->selectLoadPoint(4);
    // The paste splits: the reference receives 9 while live keeps 0 for as long as the equalizer
    // is muted.
    editor->pasteRows();
    EXPECT_EQ(point(editor->getReference(), 0.0f)->bands[6].gain, 9.0f)
        << "the mute must not have zeroed what Paste writes";
    EXPECT_EQ(point(live, 0.0f)->bands[6].gain, 0.0f) << "still muted in what plays";
    // Ending the audition brings the gains back to both points, to the one pasted into during the
    // Mute as well as to the one muted from the start.
    editor->resetAudition();
    EXPECT_EQ(point(live, 0.0f)->bands[6].gain, 9.0f);
    EXPECT_EQ(point(live, 1.0f)->bands[6].gain, 9.0f);
}
