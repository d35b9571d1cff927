/*
 * Checks that Mute and Solo change only what is heard: the auditioned values go into the live
 * settings, while the editor's reference keeps the real ones. The fixture gives four load points
 * distinct values and keeps a text description of them, which later states are compared with.
 * Single tests follow one box or a switch between boxes. The last test drives two editors with the
 * same random edits, adds auditions on one of them only, and expects the reference to match after
 * each step and the live settings to match once resetAudition() has run.
 */
#include "EditorFixture.h"

#include "sonovar/panels/logic/EqPresets.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace
{
using Band = LoadSimulationEditor::DistortionBand;
using Boxes = LoadSimulationEditor::Boxes;

// Points at -1, 0, 0.5 and 1, each with its own equalizer, drives and oscillator.
class LoadSimulationAuditionTest : public ::testing::Test, protected EditorFixture
{
protected:
    void SetUp() override
    {
        // Typing the row first creates the point at 0.5. The loop below selects row 5 and needs
        // that point to write to.
        editor->onLoadPointText(5, "50");
        for (int row : {0, 4, 5, 8})
        {
            editor->selectLoadPoint(row);
            // The gains differ from point to point and leave none flat. Row 4, for example, gets 1
            // in band 4 and 0 in band 20, and row 8 gets 5 in band 8 and 8 in band 20. A restore
            // that mixed up two points would therefore show.
            editor->setRowGain(row, row - 3);
            editor->setRowGain(20, 2 * row - 8);
            editor->applyEqualizer();
            // Low rises with the row while High falls, for instance 40 and 50 at row 4 but 80 and
            // 10 at row 8, so each point has a drive that a mute must remove.
            editor->setDrive(Band::Low, 10 * row);
            editor->setDrive(Band::High, 90 - 10 * row);
            editor->setLfoAmplitudeText(std::to_string(row));
            editor->setLfoOffsetText(std::to_string(-row));
        }
        // Taken after the last edit and before any box is ticked, so it describes the real values
        // that a restore has to bring back.
        before = describe(live);
    }

    // One band with a gain other than exactly 0 is enough to fail. With no points at all the
    // answer would be true, so it relies on the points made in SetUp().
    bool flatEverywhere(const LoadSimulationRuntimeSettings& s) const
    {
        for (const LoadPoint& p : s.loadPoints)
        {
            for (const EqBand& b : p.bands)
            {
                if (b.gain != 0.0f)
                    return false;
            }
        }
        return true;
    }
    bool driveless(const LoadSimulationRuntimeSettings& s) const
    {
        for (const LoadPoint& p : s.loadPoints)
        {
            if (p.driveLow != 0.0f || p.driveMid != 0.0f || p.driveHigh != 0.0f)
                return false;
        }
        return true;
    }
    // Looks at amplitude and offset together, because an offset left behind would still change the
    // level when the amplitude is 0.
    bool oscillatorOff(const LoadSimulationRuntimeSettings& s) const
    {
        for (const LoadPoint& p : s.loadPoints)
        {
            if (p.lfoAmplitudeDb != 0.0f || p.lfoOffsetDb != 0.0f)
                return false;
        }
        return true;
    }
    // anyStage() covers the three stages but not the panel's own Mute, so both have to be asked.
    bool noBox(const Boxes& b) const { return !b.panelMute && !b.anyStage(); }

    std::string before;
};
}

TEST_F(LoadSimulationAuditionTest, TheEqualizerMuteFlattensEveryPointAndUntickingBringsThemBack)
{
    editor->setEqualizerMute(true);
    EXPECT_TRUE(flatEverywhere(live));
    // The drives must survive, since a stage's Mute may clear nothing but its own stage.
    EXPECT_FALSE(driveless(live));
    EXPECT_TRUE(editor->getBoxes().equalizerMute) << "its controls disabled";
    // The reference is compared while the box is still ticked: it must hold the real gains during
    // the audition, not just after it.
    EXPECT_EQ(describe(editor->getReference()), before);
    editor->setEqualizerMute(false);
    EXPECT_EQ(describe(live), before);
    EXPECT_TRUE(noBox(editor->getBoxes()));
}

TEST_F(LoadSimulationAuditionTest, TheDistortionSoloMutesTheOtherTwoStages)
{
    editor->setDistortionSolo(true);
    const Boxes& boxes = editor->getBoxes();
    EXPECT_TRUE(boxes.distortionSolo);
    EXPECT_TRUE(boxes.oscillatorMute);
    EXPECT_TRUE(boxes.equalizerMute);
    EXPECT_FALSE(boxes.distortionMute);
    EXPECT_TRUE(flatEverywhere(live));
    EXPECT_TRUE(oscillatorOff(live));
    EXPECT_FALSE(driveless(live));
}

TEST_F(LoadSimulationAuditionTest, SwitchingSolosRestoresEverythingFirst)
{
    editor->setEqualizerSolo(true);
    EXPECT_TRUE(driveless(live));
    // The first Solo has already cleared the oscillator in the live settings. Without a restore
    // before the second Solo, the oscillator would be soloed with zero values and the check
    // further down that it is not off would fail.
    editor->setOscillatorSolo(true);
    const Boxes& boxes = editor->getBoxes();
    EXPECT_FALSE(boxes.equalizerSolo);
    EXPECT_TRUE(boxes.oscillatorSolo);
    EXPECT_TRUE(boxes.distortionMute);
    EXPECT_TRUE(boxes.equalizerMute);
    EXPECT_FALSE(boxes.oscillatorMute);
    EXPECT_FALSE(oscillatorOff(live));
    EXPECT_TRUE(driveless(live));
    EXPECT_TRUE(flatEverywhere(live));
    editor->setOscillatorSolo(false);
    EXPECT_EQ(describe(live), before);
}

TEST_F(LoadSimulationAuditionTest, AMuteTickedByASoloRestoresOnlyAHandTickedSnapshot)
{
    // No hand-ticked Mute yet: unticking the one the Solo ticked restores nothing.
    editor->setEqualizerSolo(true);
    editor->setDistortionMute(false);
    EXPECT_TRUE(driveless(live)) << "silent until the next restore";
    editor->resetAudition();
    EXPECT_EQ(describe(live), before);

    // Ticking by hand takes a snapshot of the drives, and unticking writes it back. The snapshot
    // outlives that, so when the Solo ticks the same box and it is unticked again, the drives
    // return from it although no new snapshot was taken.
    editor->setDistortionMute(true);
    editor->setDistortionMute(false);
    editor->setEqualizerSolo(true);
    editor->setDistortionMute(false);
    EXPECT_FALSE(driveless(live)) << "the hand-ticked snapshot";
}

TEST_F(LoadSimulationAuditionTest, APointRemovedDuringAMuteStaysRemoved)
{
    editor->setEqualizerMute(true);
    editor->setDistortionMute(true);
    // The point at 0.5 goes while two stages are muted, and both hold values saved when it still
    // existed. Unticking them may restore values only to points that are still there, or 0.5 would
    // return without a row.
    editor->onLoadPointText(5, "");
    editor->setEqualizerMute(false);
    editor->setDistortionMute(false);
    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
}

TEST_F(LoadSimulationAuditionTest, ResetAuditionEndsEveryAudition)
{
    editor->setPanelMute(true);
    editor->setEqualizerMute(true);
    // The three kinds of audition are stacked on purpose, so that a single resetAudition() has to
    // undo them whatever was ticked before.
    editor->setOscillatorSolo(true);
    editor->resetAudition();
    EXPECT_TRUE(noBox(editor->getBoxes()));
    EXPECT_EQ(describe(live), before);
    EXPECT_EQ(describe(editor->getReference()), before);
    // Equal settings alone would not show that sound has returned, so the played level is checked
    // as well.
    EXPECT_NE(played(0.5f), 0.0f);
}

// Seeded random sequences of audition steps mixed with ordinary edits of the controls that
// are enabled at that moment, beside the same ordinary edits alone on a second editor. At
// every step reference must equal what the edits alone make, and after resetAudition so
// must live: no auditioned value may reach reference.
TEST(LoadSimulationAuditionSequenceTest, AuditionsLeaveNoTraceAfterResetAudition)
{
    TempDir dir;
    {
        // Presets of the same layout as Flat and of another.
        LoadEqualizerPresetsManager file;
        file.presets["Flat"] = flatPresetBands();
        std::vector<EqBand> warm = flatPresetBands();
        warm[4].gain = 5.0f;
        warm[9].gain = -3.0f;
        file.presets["Warm"] = warm;
        file.presets["Two"] = {{120.0f, 4.0f, 1.0f}, {2500.0f, -6.0f, 2.0f}};
        // Each editor gets its own copy of the same presets, so that nothing one of them writes to
        // its file can reach the other.
        ASSERT_TRUE(file.exportSettings(dir.file("auditioned.xml")));
        ASSERT_TRUE(file.exportSettings(dir.file("plain.xml")));
    }
    // The last name is in neither file; it is the text the editor shows for bands that match no
    // preset.
    const char* const presetNames[] = {"Flat", "Warm", "Two", "unnamed"};

    // One ordinary edit: what it does, and whether its control is enabled.
    using Edit = std::function<void(LoadSimulationEditor&)>;

    for (uint32_t seed = 1; seed <= 60; ++seed)
    {
        std::mt19937 random(seed);
        // Gives 0 to n - 1, so n must be above 0. The plain remainder keeps a seed's sequence the
        // same with any standard library, whereas the results of the standard distributions may
        // differ between them.
        auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<uint32_t>(n)); };

        LoadSimulationRuntimeSettings auditionedLive;
        LoadSimulationProcessor auditionedProcessor;
        LoadSimulationEditor auditioned(&auditionedLive, &auditionedProcessor, dir.file("auditioned.xml"), "");
        auditioned.reset();
        LoadSimulationRuntimeSettings plainLive;
        // This editor has no processor, because only its settings are compared. It is never
        // auditioned, so its live settings are always the real values.
        LoadSimulationEditor plain(&plainLive, nullptr, dir.file("plain.xml"), "");
        plain.reset();

        std::string trace;
        for (int n = 0; n < 60; ++n)
        {
            // Kinds 0 to 6 tick or untick a box, 7 to 21 each make an edit, and 22 and 23 fall to
            // the inner default, which selects a row.
            const int kind = pick(24);
            const Boxes& boxes = auditioned.getBoxes();
            switch (kind)
            {
            // ---- Audition steps, on the auditioned editor only ----
            case 0:
                auditioned.setPanelMute(!boxes.panelMute);
                break;
            case 1:
                auditioned.setEqualizerMute(!boxes.equalizerMute);
                break;
            case 2:
                auditioned.setDistortionMute(!boxes.distortionMute);
                break;
            case 3:
                auditioned.setOscillatorMute(!boxes.oscillatorMute);
                break;
            case 4:
                auditioned.setEqualizerSolo(!boxes.equalizerSolo);
                break;
            case 5:
                auditioned.setDistortionSolo(!boxes.distortionSolo);
                break;
            case 6:
                auditioned.setOscillatorSolo(!boxes.oscillatorSolo);
                break;
            default:
            {
                // ---- Ordinary edits; a disabled control takes none ----
                Edit edit;
                // Both numbers lie in 0 to 59 and are drawn before the kind is looked at. The
                // lambdas capture values derived from them, so the two editors receive identical
                // edits.
                const int a = pick(60);
                const int b = pick(60);
                switch (kind)
                {
                case 7:
                    // With the box ticked the edit stays empty and both editors skip it. Applying
                    // it to the plain editor alone would make the two differ for a reason that has
                    // nothing to do with auditions.
                    if (!boxes.equalizerMute)
                    {
                        const int row = a % 29;
                        // Spans -16 to 16: b = 0 gives -16, b = 32 gives 16, and b = 33 starts
                        // again at -16.
                        const int gain = b % 33 - 16;
                        edit = [row, gain](LoadSimulationEditor& e) {
                            e.setRowGain(row, gain);
                            e.applyEqualizer();
                        };
                    }
                    break;
                case 8:
                    if (!boxes.equalizerMute)
                    {
                        const char* name = presetNames[a % 4];
                        edit = [name](LoadSimulationEditor& e) { e.choosePreset(name); };
                    }
                    break;
                case 9:
                    // This edit and the copies, pastes and zeroing below run whatever boxes are
                    // ticked, so they meet active auditions. That is where a muted value could
                    // most easily slip into the reference.
                    edit = [](LoadSimulationEditor& e) { e.reloadPresets(); };
                    break;
                case 10:
                    edit = [](LoadSimulationEditor& e) { e.copyRows(); };
                    break;
                case 11:
                    edit = [](LoadSimulationEditor& e) { e.pasteRows(); };
                    break;
                case 12:
                    edit = [](LoadSimulationEditor& e) { e.zeroGains(); };
                    break;
                case 13:
                    edit = [](LoadSimulationEditor& e) { e.copyEqualizer(); };
                    break;
                case 14:
                    edit = [](LoadSimulationEditor& e) {
                        int from = 0;
                        int to = 0;
                        // Answers false while nothing has been copied, and the paste is then left
                        // out. Both editors have had the same copies, so they take the same
                        // branch.
                        if (e.preparePaste(from, to))
                            e.pasteEqualizer();
                    };
                    break;
                case 15:
                    if (!boxes.distortionMute)
                    {
                        const Band band = static_cast<Band>(a % 3);
                        edit = [band, b](LoadSimulationEditor& e) { e.setDrive(band, b); };
                    }
                    break;
                case 16:
                    edit = [a, b](LoadSimulationEditor& e) {
                        e.setWetDry(a, b);
                        e.setVolumeDb(a % 31 - 15);
                    };
                    break;
                case 17:
                    if (!boxes.oscillatorMute)
                    {
                        edit = [a, b](LoadSimulationEditor& e) {
                            e.setLfoAmplitudeText(std::to_string(a % 7));
                            e.setLfoOffsetText(std::to_string(-(b % 5)));
                        };
                    }
                    break;
                case 18:
                    edit = [a, b](LoadSimulationEditor& e) {
                        e.setInputGainDb(a % 31 - 15);
                        e.setOutputGainDb(b % 31 - 15);
                    };
                    break;
                case 19:
                    edit = [a, b](LoadSimulationEditor& e) {
                        e.setInvertWet(a % 2 == 0);
                        e.setDistortionBeforeEqualizer(b % 2 == 0);
                        e.setWaveform(a % 4);
                        e.setBandType(static_cast<Band>(b % 3), a % 7);
                        e.setCrossovers(static_cast<float>(a * 10), static_cast<float>(b * 50));
                    };
                    break;
                case 20:
                case 21:
                {
                    // A row typed, changed or emptied.
                    const int row = (a % 2 == 0 ? 1 : 5) + b % 3;
                    const int value = row < 4 ? -(1 + b) : 1 + b;
                    const std::string text = a % 5 == 0 ? std::string() : std::to_string(value);
                    edit = [row, text](LoadSimulationEditor& e) { e.onLoadPointText(row, text); };
                    break;
                }
                default:
                {
                    const int row = a % 9;
                    edit = [row](LoadSimulationEditor& e) { e.selectLoadPoint(row); };
                    break;
                }
                }
                // An empty std::function throws when called, so a step whose control was disabled
                // has to be skipped here.
                if (edit)
                {
                    edit(auditioned);
                    edit(plain);
                }
                break;
            }
            }
            trace += std::to_string(kind) + " ";
            // Runs after audition steps too, when the plain editor has not moved, so a tick or
            // untick that alters the reference is caught at the very step that did it.
            if (describe(auditioned.getReference()) != describe(plainLive))
            {
                ADD_FAILURE() << "seed " << seed << ": reference took an auditioned value at step " << n << ": "
                              << trace;
                // Leaves only the loop over steps. The checks after it still run for this seed,
                // and the remaining seeds follow.
                break;
            }
        }
        auditioned.resetAudition();

        // Adds the seed and the kinds played so far to any failure below, which is enough to
        // replay the sequence.
        SCOPED_TRACE("seed " + std::to_string(seed) + ": " + trace);
        const Boxes& boxes = auditioned.getBoxes();
        EXPECT_FALSE(boxes.panelMute || boxes.anyStage()) << "boxes ticked after resetAudition";
        EXPECT_EQ(describe(auditionedLive), describe(plainLive));
        EXPECT_EQ(describe(auditioned.getReference()), describe(plainLive));
    }
}
