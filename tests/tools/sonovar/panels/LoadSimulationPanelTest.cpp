/*
 * Drives the engine and exhaust load panels inside a real main frame and checks three places
 * against each other: what the controls show, the live settings each panel edits, and the presets
 * file on disk. A test raises control events through the support helpers, then reads the live
 * settings back by load value. Per-point controls act on the row whose radio button is selected,
 * so a test clicks a row before it moves a slider. Prompt answers are queued before the button or
 * command that asks for them, because the event is handled before the call returns.
 */
#include "LoadPanelTestSupport.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/logic/EqBandLabels.h"
#include "sonovar/panels/logic/EqPresets.h"
#include "support/CapturedLog.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/LoadEqualizerPresetsManager.h"
#include "synthesis/LoadSimulationSettings.h"

#include "sonovar/views/ToolLogger.h"

#include <wx/stattext.h>

#include <cmath>
#include <set>

namespace
{
using Band = LoadSimulationEditor::DistortionBand;
using Fade = LoadSimulationEditor::Fade;

// The product is kept in float because point() compares loads exactly. 60 gives 0.59999996, one
// step below the literal 0.6f, so looking up 0.6f would find nothing; 50 does round to exactly
// 0.5f.
float rowLoad(int percent)
{
    return static_cast<float>(percent) * 0.01f;
}

// Both load panels in the main frame (steady-loop mode), the engine page in front.
class LoadSimulationPanelTest : public GuiTest
{
protected:
    // A fatal assertion in the base SetUp only leaves that function, so its failure has to be
    // asked for before the frame is opened.
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure())
            return;
        MainFrameOptions options;
        options.position = wxPoint(0, 0);
        options.size = wxSize(1270, 1000);
        frame = openMainFrame(options);
        engine = frame->getEngineLoadPanel();
        exhaust = frame->getExhaustLoadPanel();
        ASSERT_NE(engine, nullptr);
        ASSERT_NE(exhaust, nullptr);
        // The notebook page is the panel's scrolling parent, not the panel, so the parent is what
        // gets looked up.
        showPage(frame, engine->GetParent());
        runUntilIdle();
    }

    std::string presetsPath() const { return userFolder() + "loadEQPresets.xml"; }

    // Reads the file through a manager of its own on each call, so the result is what was written
    // to disk and not what a panel holds in memory.
    std::set<std::string> presetNamesInFile() const
    {
        LoadEqualizerPresetsManager file;
        file.importSettings(presetsPath());
        std::set<std::string> names;
        for (const auto& preset : file.presets)
            names.insert(preset.first);
        return names;
    }

    // Gives null when no point has exactly this load, which is how tests see that a row's point is
    // gone. The pointer leads into the settings' own list, so look the point up again after an
    // edit that adds or removes points.
    const LoadPoint* point(const LoadSimulationRuntimeSettings& settings, float load) const
    {
        for (const LoadPoint& p : settings.loadPoints)
        {
            if (p.load == load)
                return &p;
        }
        return nullptr;
    }

    // Keeps the stored order, so comparing the result checks the number of points and their
    // ascending order as well as their values.
    std::vector<float> loads(const LoadSimulationRuntimeSettings& settings) const
    {
        std::vector<float> out;
        for (const LoadPoint& p : settings.loadPoints)
            out.push_back(p.load);
        return out;
    }

    // Borrowed: the frame and its panels belong to the window tree, and none of these may be used
    // after the frame is closed.
    TessaroFrame* frame = nullptr;
    LoadSimulationPanel* engine = nullptr;
    LoadSimulationPanel* exhaust = nullptr;
};
}

TEST_F(LoadSimulationPanelTest, WithoutAPresetsFileThePanelWritesFlatAndShowsItsTwentyNineBands)
{
    // Opening the frame is enough to create the file; nothing has been saved by hand yet.
    EXPECT_EQ(presetNamesInFile(), std::set<std::string>{"Flat"});
    EXPECT_NE(frame->getMixer()->getExhaustLoadProcessor(), nullptr) << "the exhaust panel edits what plays";
    EXPECT_EQ(engine->GetName(), "load_panel");
    EXPECT_EQ(exhaust->GetName(), "load_panel_exhaust");

    const std::vector<EqBand> flat = flatPresetBands();
    for (int row = 0; row < LoadSimulationPanel::bandRowCount; ++row)
    {
        // There are more slider rows than the flat preset has bands; rows from 29 on stay hidden.
        const bool used = row < 29;
        EXPECT_EQ(engine->getBandGainSlider(row)->IsShown(), used) << row;
        if (!used)
            continue;
        EXPECT_EQ(engine->getBandFrequencyLabel(row)->GetLabel(),
                  wxString::FromUTF8(eqFrequencyLabel(flat[static_cast<size_t>(row)].frequency)));
        EXPECT_EQ(engine->getBandQualityLabel(row)->GetLabel(), "4.32");
        EXPECT_EQ(engine->getBandGainSlider(row)->GetValue(), 0);
        EXPECT_EQ(engine->getBandGainSlider(row)->GetMin(), -16);
        EXPECT_EQ(engine->getBandGainSlider(row)->GetMax(), 16);
    }
    EXPECT_EQ(engine->getBandFrequencyLabel(0)->GetLabel(), "32");
    EXPECT_EQ(engine->getBandFrequencyLabel(28)->GetLabel(), "20.0k");
    EXPECT_EQ(engine->getPresetCombo()->GetValue(), "Flat");

    // The rows: -100, 0 and 100 fixed and shown, the default row selected.
    const char* const texts[] = {"-100", "", "", "", "0", "", "", "", "100"};
    for (int row = 0; row < LoadSimulationPanel::rowCount; ++row)
    {
        EXPECT_EQ(engine->getLoadText(row)->GetValue(), texts[row]) << row;
        // The nine load texts take 16005 to 16013, which is why the drive slider checked further
        // down can have 16015 without a clash.
        EXPECT_EQ(engine->getLoadText(row)->GetId(), 16005 + row);
        EXPECT_EQ(engine->getLoadRadio(row)->GetId(), 16506 + row);
        // A row without a load has no point to select, so its radio button is hidden.
        EXPECT_EQ(engine->getLoadRadio(row)->IsShown(), texts[row][0] != '\0') << row;
        EXPECT_EQ(engine->getLoadText(row)->IsEditable(), LoadPointRows::isEditable(row)) << row;
    }
    EXPECT_TRUE(engine->getLoadRadio(4)->GetValue());
    EXPECT_EQ(engine->getLoadRadio(8)->GetLabel(), "100");
    // Ids clear of the load texts'.
    EXPECT_EQ(engine->getDriveSlider(Band::High)->GetId(), 16015);
    EXPECT_EQ(engine->getFadeText(Fade::StartRpm)->GetId(), 16016);
    EXPECT_EQ(engine->getWetSlider()->GetValue(), 100);
    EXPECT_EQ(engine->getWaveformChoice()->GetCount(), 4u);
    EXPECT_EQ(engine->getBandTypeChoice(Band::Low)->GetCount(), 7u);
    EXPECT_EQ(engine->getBandTypeChoice(Band::Low)->GetString(6), "SMOOTH");

    EXPECT_EQ(loads(*frame->getEngineLoad()), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    widenLoadPane(frame, 1150);
    scrollTo(engine, engine->getBandFrequencyLabel(0));
    runUntilIdle();
    // The whole equalizer is in view.
    EXPECT_TRUE(engine->getBandGainSlider(28)->IsShownOnScreen());
    // IsShownOnScreen looks at the visibility of the window and its parents, not at clipping, so
    // the last row's rectangle is also compared with the page's.
    const wxRect page = engine->GetParent()->GetScreenRect();
    EXPECT_TRUE(page.Contains(engine->getBandQualityLabel(28)->GetScreenRect().GetBottomRight()))
        << "the last band row is cut off";
    screenshot(frame);
}

TEST_F(LoadSimulationPanelTest, FadeAndCrossoverTextsTakeWholeNumbersOnly)
{
    LoadSimulationSettings& live = *frame->getEngineLoad();
    {
        CapturedLog log;
        typeAndLeave(engine->getFadeText(Fade::EndRpm), "12.5");
        EXPECT_NE(log.errors.find("LoadSimulationPanel: Invalid entry: 12.5\n"), std::string::npos) << log.errors;
    }
    // A refused entry is replaced by the stored value, here still 0.
    EXPECT_EQ(engine->getFadeText(Fade::EndRpm)->GetValue(), "0");
    EXPECT_EQ(live.fadeEndRpm, 0.0f);

    typeAndLeave(engine->getFadeText(Fade::StartRpm), "900");
    typeAndLeave(engine->getFadeText(Fade::StartRpm), "-20");
    // Parsing and range are separate steps: -20 is a whole number, so the text stays, but the
    // setting keeps the 900 typed before it.
    EXPECT_EQ(engine->getFadeText(Fade::StartRpm)->GetValue(), "-20") << "accepted as a number, ignored";
    EXPECT_EQ(live.fadeStartRpm, 900.0f);

    typeAndLeave(engine->getFadeText(Fade::MinScale), "25");
    // The text is a percentage and the setting a factor: 25 is stored as 0.25.
    EXPECT_EQ(live.fadeMinScale, 0.25f);

    typeAndLeave(engine->getCrossoverText(1), "2000");
    typeAndLeave(engine->getCrossoverText(0), "-300");
    // Unlike the fade start, a negative crossover is held at 0 and the text is rewritten to match.
    EXPECT_EQ(engine->getCrossoverText(0)->GetValue(), "0");
    EXPECT_EQ(live.lowMaxFrequency, 0.0f);
    EXPECT_EQ(live.midMaxFrequency, 2000.0f);
    typeAndLeave(engine->getCrossoverText(0), "");
    EXPECT_EQ(engine->getCrossoverText(0)->GetValue(), "") << "an empty text does nothing";

    slide(engine->getInputGainSlider(), -6);
    // The slider is in dB and the setting is a linear gain: 10^(-6/20) = 0.501187.
    EXPECT_NEAR(live.inputGain, 0.501187f, 1e-6f);
    tick(engine->getInvertWetBox(), true);
    EXPECT_TRUE(live.invertWet);
    choose(engine->getBandTypeChoice(Band::Mid), 6);
    EXPECT_EQ(live.midType, 6);
    EXPECT_EQ(frame->getExhaustLoad()->midType, 0) << "the other panel's settings";
}

TEST_F(LoadSimulationPanelTest, ALoadedProjectShowsItsGainsAndFades)
{
    LoadSimulationSettings& live = *frame->getEngineLoad();
    // These values go straight into the live settings, as a project load would leave them, and the
    // controls show them only after refreshFromSettings. The output gain is 10^(8/20), about
    // 2.512, which must read as 8 and not 7.
    live.outputGain = std::pow(10.0f, 8.0f / 20.0f);
    live.inputGain = std::pow(10.0f, -3.4f / 20.0f);
    live.fadeMinScale = 0.2f;
    // The fraction is dropped, not rounded: 1500.9 shows as 1500, and the crossover's 250.7 below
    // as 250.
    live.fadeStartRpm = 1500.9f;
    live.lowMaxFrequency = 250.7f;
    live.midType = 8;  // not offered
    live.waveform = 4; // "EXPONENT", not offered
    engine->refreshFromSettings();
    EXPECT_EQ(engine->getOutputGainSlider()->GetValue(), 8);
    EXPECT_EQ(engine->getInputGainSlider()->GetValue(), -3);
    EXPECT_EQ(engine->getFadeText(Fade::MinScale)->GetValue(), "20");
    EXPECT_EQ(engine->getFadeText(Fade::StartRpm)->GetValue(), "1500");
    EXPECT_EQ(engine->getCrossoverText(0)->GetValue(), "250");
    // The two choices treat an unoffered value differently: the band type falls back to its first
    // entry, while the waveform shows no selection at all.
    EXPECT_EQ(engine->getBandTypeChoice(Band::Mid)->GetSelection(), 0);
    EXPECT_EQ(engine->getWaveformChoice()->GetSelection(), wxNOT_FOUND);

    // The stored waveform stays until one is chosen.
    slide(engine->getVolumeSlider(), 2);
    // An edit elsewhere on the panel must not write the empty waveform selection back over the
    // stored 4.
    EXPECT_EQ(live.waveform, 4);
    choose(engine->getWaveformChoice(), 1);
    EXPECT_EQ(live.waveform, 1);
}

TEST_F(LoadSimulationPanelTest, RowsAddShowAndRemoveTheirPoints)
{
    LoadSimulationSettings& live = *frame->getEngineLoad();
    // Typing a load into an empty row creates its point: 50 percent becomes load 0.5, fully wet.
    typeAndLeave(engine->getLoadText(5), "50");
    EXPECT_TRUE(engine->getLoadRadio(5)->IsShown());
    EXPECT_EQ(engine->getLoadRadio(5)->GetLabel(), "50");
    ASSERT_NE(point(live, 0.5f), nullptr);
    EXPECT_EQ(point(live, 0.5f)->wet, 1.0f);

    // Typing the load does not stand in for selecting the row; this click makes the following
    // edits go to the point at 0.5.
    click(engine->getLoadRadio(5));
    slide(engine->getDriveSlider(Band::Mid), 20);
    slide(engine->getWetSlider(), 80);
    slide(engine->getDrySlider(), 30);
    typeAndLeave(engine->getAmplitudeText(), "3.5");
    EXPECT_EQ(point(live, 0.5f)->driveMid, rowLoad(20));
    EXPECT_EQ(point(live, 0.5f)->wet, rowLoad(80));
    EXPECT_EQ(point(live, 0.5f)->dry, rowLoad(30));
    EXPECT_EQ(point(live, 0.5f)->lfoAmplitudeDb, 3.5f);

    // Going to the point at 0 and back shows that the controls are filled from the selected point
    // and that the values stay with their own point.
    click(engine->getLoadRadio(4));
    EXPECT_EQ(engine->getDriveSlider(Band::Mid)->GetValue(), 0);
    EXPECT_EQ(engine->getAmplitudeText()->GetValue(), "0");
    click(engine->getLoadRadio(5));
    EXPECT_EQ(engine->getDriveSlider(Band::Mid)->GetValue(), 20);
    EXPECT_EQ(engine->getWetSlider()->GetValue(), 80);
    EXPECT_EQ(engine->getAmplitudeText()->GetValue(), "3.5");

    // The C number parsers accept "inf" and "nan", so they are tried beside plain trailing junk.
    // The text is reset to zero, yet the point keeps its 3.5 dB.
    for (const char* malformed : {"3.5x", "inf", "nan"})
    {
        typeAndLeave(engine->getAmplitudeText(), malformed);
        EXPECT_EQ(engine->getAmplitudeText()->GetValue(), "0.000000") << malformed;
        EXPECT_EQ(point(live, 0.5f)->lfoAmplitudeDb, 3.5f) << malformed;
    }

    typeAndLeave(engine->getLoadText(2), "50");
    EXPECT_EQ(engine->getLoadText(2)->GetValue(), "") << "a deceleration row takes no acceleration load";
    // Clearing the text is how a row's point is removed; its radio button goes with it.
    typeAndLeave(engine->getLoadText(5), "");
    EXPECT_FALSE(engine->getLoadRadio(5)->IsShown());
    EXPECT_EQ(point(live, 0.5f), nullptr);
    // The shown row went: the per-point controls write nothing now.
    slide(engine->getVolumeSlider(), 5);
    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
}

TEST_F(LoadSimulationPanelTest, PresetsOfANewLayoutOrTheSameAndSavingUnderAName)
{
    // A preset of another layout in the file, read by "Reload Presets".
    LoadEqualizerPresetsManager file;
    // Importing before adding keeps Flat in the file, as the export writes what this manager
    // holds.
    ASSERT_TRUE(file.importSettings(presetsPath()));
    // Two bands against the 29 of Flat, which makes it another layout. The second number of each
    // band is its gain.
    file.presets["Two"] = {{100.0f, 6.0f, 1.0f}, {1000.0f, -3.0f, 2.0f}};
    ASSERT_TRUE(file.exportSettings(presetsPath()));
    press(engine->getReloadButton());
    ASSERT_NE(engine->getPresetCombo()->FindString("Two"), wxNOT_FOUND);

    LoadSimulationSettings& live = *frame->getEngineLoad();
    typeAndLeave(engine->getLoadText(6), "60");
    click(engine->getLoadRadio(8));
    slide(engine->getBandGainSlider(3), 5);
    // A moved band no longer matches the preset that was picked, so the name gives way to
    // "unnamed".
    EXPECT_EQ(engine->getPresetCombo()->GetValue(), "unnamed");
    slide(engine->getBandGainSlider(4), 5);
    EXPECT_EQ(engine->getPresetCombo()->FindString("unnamed"),
              static_cast<int>(engine->getPresetCombo()->GetCount()) - 1);
    // Flat, Two and unnamed: the second slider move finds the entry already there.
    EXPECT_EQ(engine->getPresetCombo()->GetCount(), 3u) << "unnamed appended once";

    // Saving under a name, then under the same name again, replaces it.
    prompts.answerText("Mine");
    press(engine->getSaveButton());
    slide(engine->getBandGainSlider(3), -7);
    prompts.answerText("Mine");
    press(engine->getSaveButton());
    ASSERT_EQ(prompts.records().back().text, "Enter Preset Name");
    EXPECT_EQ(prompts.records().back().caption, "Input Text");
    ASSERT_TRUE(file.importSettings(presetsPath()));
    EXPECT_EQ(file.presets["Mine"][3].gain, -7.0f);
    EXPECT_EQ(engine->getPresetCombo()->GetValue(), "Mine");
    // Cancelling the name must leave the file alone. The set checked next also shows that
    // "unnamed" exists only in the combo box and is not saved.
    prompts.cancelText();
    press(engine->getSaveButton());
    EXPECT_EQ(presetNamesInFile(), (std::set<std::string>{"Flat", "Two", "Mine"}));

    // The same layout: only the shown point changes.
    click(engine->getLoadRadio(6));
    pickPreset(engine->getPresetCombo(), "Mine");
    // Mine has the same 29 bands as the live points, so it can be applied to the point at 60 alone
    // and that added point survives.
    EXPECT_EQ(point(live, rowLoad(60))->bands[3].gain, -7.0f);
    EXPECT_EQ(point(live, 0.0f)->bands[3].gain, 0.0f);
    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, rowLoad(60), 1.0f}));

    // Another layout: the points at -1, 0 and 1 only.
    click(engine->getLoadRadio(4));
    pickPreset(engine->getPresetCombo(), "Two");
    // A new layout drops the added point at 60 and leaves the three fixed ones.
    EXPECT_EQ(loads(live), (std::vector<float>{-1.0f, 0.0f, 1.0f}));
    EXPECT_EQ(point(live, 1.0f)->bands.size(), 2u);
    // Row 4, the point at 0, is selected, yet the preset's 6 dB is also found on the point at 1,
    // while the one at -1 starts at 0 dB.
    EXPECT_EQ(point(live, 1.0f)->bands[0].gain, 6.0f);
    EXPECT_EQ(point(live, -1.0f)->bands[0].gain, 0.0f);
    EXPECT_TRUE(engine->getBandGainSlider(1)->IsShown());
    EXPECT_FALSE(engine->getBandGainSlider(2)->IsShown());
}

TEST_F(LoadSimulationPanelTest, CopyAndPasteEqualizerFollowTheSelectedLoadPage)
{
    LoadSimulationSettings& live = *frame->getEngineLoad();
    // Paste without a copy asks nothing and changes nothing.
    command(frame, CommandId::PasteLoadPoints);
    EXPECT_TRUE(prompts.records().empty());

    click(engine->getLoadRadio(8));
    slide(engine->getBandGainSlider(2), 9);
    command(frame, CommandId::CopyLoadPoints);
    click(engine->getLoadRadio(4));

    // Cancel changes nothing.
    prompts.answerQuestion(PromptKind::OkCancel, wxID_CANCEL);
    command(frame, CommandId::PasteLoadPoints);
    // Each question adds one record, so an unchanged count further down means that nothing was
    // asked.
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "Do you want to copy the EQ from load point 100 to 0 ?");
    EXPECT_EQ(prompts.records()[0].caption, "Message");
    EXPECT_NE(prompts.records()[0].style & wxICON_EXCLAMATION, 0);
    EXPECT_EQ(point(live, 0.0f)->bands[2].gain, 0.0f);

    prompts.answerQuestion(PromptKind::OkCancel, wxID_OK);
    command(frame, CommandId::PasteLoadPoints);
    EXPECT_EQ(point(live, 0.0f)->bands[2].gain, 9.0f);
    EXPECT_EQ(engine->getBandGainSlider(2)->GetValue(), 9);

    // Copied on "Load Exhaust", pasted on "Load Engine": nothing is pasted.
    showPage(frame, exhaust->GetParent());
    // This copy takes the place of the engine's earlier one. Band 5 is used because band 2 already
    // holds 9 dB on the engine's target point and could not show a stray paste.
    click(exhaust->getLoadRadio(8));
    slide(exhaust->getBandGainSlider(5), -4);
    command(frame, CommandId::CopyLoadPoints);
    showPage(frame, engine->GetParent());
    command(frame, CommandId::PasteLoadPoints);
    EXPECT_EQ(prompts.records().size(), 2u) << "no question";
    EXPECT_EQ(point(live, 0.0f)->bands[5].gain, 0.0f);

    // Another page: neither command does anything.
    showPage(frame, frame->getLogView());
    command(frame, CommandId::PasteLoadPoints);
    EXPECT_EQ(prompts.records().size(), 2u);

    // In granular mode the pages are in the granular notebook.
    command(frame, CommandId::ModeGranular);
    showPage(frame, engine->GetParent());
    click(engine->getLoadRadio(0));
    command(frame, CommandId::CopyLoadPoints);
    click(engine->getLoadRadio(8));
    prompts.answerQuestion(PromptKind::OkCancel, wxID_OK);
    command(frame, CommandId::PasteLoadPoints);
    ASSERT_EQ(prompts.records().size(), 3u);
    EXPECT_EQ(prompts.records()[2].text, "Do you want to copy the EQ from load point -100 to 100 ?");
    // This point had 9 dB in band 2 since the start of the test, so 0 proves that the paste
    // happened.
    EXPECT_EQ(point(live, 1.0f)->bands[2].gain, 0.0f) << "the flat point's equalizer pasted";
}

// Both panels start out knowing only Flat. The exhaust panel saves last without having seen A, so
// a save has to keep the presets already in the file or A would be lost.
TEST_F(LoadSimulationPanelTest, TwoPanelsSavingPresetsBothReachTheFile)
{
    prompts.answerText("A");
    press(engine->getSaveButton());
    prompts.answerText("B");
    press(exhaust->getSaveButton());
    EXPECT_EQ(exhaust->getPresetCombo()->FindString("A"), wxNOT_FOUND) << "only through Reload Presets";
    // The file is read after closing, so anything written while the frame shuts down is covered
    // too.
    closeMainFrame();
    EXPECT_EQ(presetNamesInFile(), (std::set<std::string>{"Flat", "A", "B"}));
}

// The designer's presets file was cut off: saving a preset keeps it aside first and
// says so in a box; the new file holds what the panel knows.
TEST_F(LoadSimulationPanelTest, SavingOverAnUnreadablePresetsFileKeepsItAndSaysSo)
{
    LoadEqualizerPresetsManager designer;
    designer.presets["Flat"] = flatPresetBands();
    for (const char* name : {"Warm", "Bright", "Road"})
        designer.presets[name] = flatPresetBands();
    ASSERT_TRUE(designer.exportSettings(presetsPath()));
    const std::string whole = readFileBytes(presetsPath());
    const std::string truncated = whole.substr(0, whole.size() / 2);
    // The panels loaded their presets when the frame opened, so they know only Flat, and the
    // damage is first met during the save.
    writeFileBytes(presetsPath(), truncated);

    prompts.answerText("Mine");
    // Two answers are queued because this save asks twice: first for the name, then with the
    // warning box, which is therefore the last record.
    prompts.acknowledgeMessage();
    press(engine->getSaveButton());
    const std::string copy = presetsPath() + ".unreadable";
    ASSERT_EQ(prompts.records().back().kind, PromptKind::MessageBox);
    EXPECT_EQ(prompts.records().back().caption, "Warning");
    EXPECT_EQ(prompts.records().back().text.utf8_string(),
              presetsPath() + "\nThe EQ presets file could not be read. It was kept as:\n" + copy +
                  "\nbefore the presets were saved.");
    EXPECT_EQ(readFileBytes(copy), truncated);
    // Warm, Bright and Road are not in the new file; they remain only in the bytes kept in the
    // copy.
    EXPECT_EQ(presetNamesInFile(), (std::set<std::string>{"Flat", "Mine"}));

    // Once replaced, the file reads: the next save says nothing more.
    const size_t shown = prompts.records().size();
    prompts.answerText("Other");
    press(engine->getSaveButton());
    EXPECT_EQ(prompts.records().size(), shown + 1) << "only the name is asked";

    // Cut off again: the first copy stays, and the box names the new one.
    const std::string again = whole.substr(0, whole.size() / 3);
    // Cut at a third instead of half, so the two kept copies differ and a mix-up between them
    // would show.
    writeFileBytes(presetsPath(), again);
    prompts.answerText("Third");
    prompts.acknowledgeMessage();
    press(engine->getSaveButton());
    const std::string second = presetsPath() + ".unreadable.2";
    EXPECT_EQ(prompts.records().back().text.utf8_string(),
              presetsPath() + "\nThe EQ presets file could not be read. It was kept as:\n" + second +
                  "\nbefore the presets were saved.");
    EXPECT_EQ(readFileBytes(second), again);
    EXPECT_EQ(readFileBytes(copy), truncated) << "a kept copy is never replaced";
}

TEST_F(LoadSimulationPanelTest, MutedStagesDisableTheirControlsAndResetAuditionEndsEverything)
{
    LoadSimulationSettings& live = *frame->getEngineLoad();
    click(engine->getLoadRadio(8));
    slide(engine->getBandGainSlider(10), 8);
    slide(engine->getDriveSlider(Band::Low), 40);

    tick(engine->getEqualizerMuteBox(), true);
    EXPECT_FALSE(engine->getBandGainSlider(0)->IsEnabled());
    EXPECT_FALSE(engine->getPresetCombo()->IsEnabled());
    // Muting writes flat gains into the live settings while the panel holds the real ones. Until
    // the mute ends, the live settings are therefore not what the designer set.
    EXPECT_EQ(point(live, 1.0f)->bands[10].gain, 0.0f);
    EXPECT_EQ(engine->getBandGainSlider(10)->GetValue(), 8) << "the rows show the real gains";
    widenLoadPane(frame, 1150);
    scrollTo(engine, engine->getEqualizerMuteBox());
    runUntilIdle();
    screenshot(frame);

    tick(engine->getDistortionSoloBox(), true);
    // Solo works by muting the other two stages, so their mute boxes are ticked and their controls
    // disabled.
    EXPECT_TRUE(engine->getOscillatorMuteBox()->GetValue());
    EXPECT_TRUE(engine->getEqualizerMuteBox()->GetValue());
    EXPECT_FALSE(engine->getAmplitudeText()->IsEnabled());
    EXPECT_TRUE(engine->getDriveSlider(Band::Low)->IsEnabled());

    tick(engine->getOscillatorSoloBox(), true);
    // Only one stage can be soloed: the oscillator's solo takes over from the distortion's, which
    // is now muted, with its live drive at 0.
    EXPECT_FALSE(engine->getDistortionSoloBox()->GetValue());
    EXPECT_TRUE(engine->getDistortionMuteBox()->GetValue());
    EXPECT_FALSE(engine->getDriveSlider(Band::Low)->IsEnabled());
    EXPECT_EQ(point(live, 1.0f)->driveLow, 0.0f);
    tick(engine->getMuteBox(), true);
    EXPECT_FALSE(engine->getOscillatorSoloBox()->GetValue()) << "the panel's Mute ends a stage audition first";

    // Ends all auditions in one call, whatever combination of mutes and solos is active.
    engine->resetAudition();
    for (wxCheckBox* box : {engine->getMuteBox(), engine->getEqualizerSoloBox(), engine->getEqualizerMuteBox(),
                            engine->getDistortionSoloBox(), engine->getDistortionMuteBox(),
                            engine->getOscillatorSoloBox(), engine->getOscillatorMuteBox()})
        EXPECT_FALSE(box->GetValue()) << box->GetLabel();
    EXPECT_TRUE(engine->getBandGainSlider(0)->IsEnabled());
    EXPECT_TRUE(engine->getDriveSlider(Band::Low)->IsEnabled());
    EXPECT_TRUE(engine->getAmplitudeText()->IsEnabled());
    // The 8 dB and the drive of 40 set before the first mute are back in the live settings, having
    // passed through several changes of mute and solo.
    EXPECT_EQ(point(live, 1.0f)->bands[10].gain, 8.0f);
    EXPECT_EQ(point(live, 1.0f)->driveLow, rowLoad(40));
}

TEST_F(LoadSimulationPanelTest, TheExhaustPageWithAnAddedPoint)
{
    showPage(frame, exhaust->GetParent());
    widenLoadPane(frame, 1150);
    // Row 2 lies between the fixed -100 and 0, so it takes a negative load.
    typeAndLeave(exhaust->getLoadText(2), "-40");
    click(exhaust->getLoadRadio(2));
    slide(exhaust->getBandGainSlider(12), -6);
    slide(exhaust->getDriveSlider(Band::High), 35);
    EXPECT_TRUE(exhaust->getLoadRadio(2)->IsShown());
    EXPECT_NE(point(*frame->getExhaustLoad(), rowLoad(-40)), nullptr);
    // The engine's settings have no such point: each panel edits only its own.
    EXPECT_EQ(point(*frame->getEngineLoad(), rowLoad(-40)), nullptr);
    scrollTo(exhaust, exhaust->getMuteBox());
    runUntilIdle();
    // This picture carries a name because the test takes a second one further down the page.
    screenshot(frame, "top");
    scrollTo(exhaust, exhaust->getLoadText(0));
    runUntilIdle();
    screenshot(frame);
}
