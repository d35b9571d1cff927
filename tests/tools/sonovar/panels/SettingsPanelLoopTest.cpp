/*
 * Drives the engine loop panel through its widgets in the main frame and checks that three places
 * agree: the row controls, the frame's loop list and the loop chart. Tests write small sound
 * files, put paths and RPM texts into rows, then apply them with Preset, by leaving a field or by
 * an import. A refused load must leave list and rows as they were and say why in a message box.
 * The import dialog and the boxes are answered from a queue that has to be filled before the
 * action that opens them. prompts.records() keeps both kinds in order of appearance, so its
 * indices count the file dialogs too.
 */
#include "ControlEvents.h"
#include "GuiTest.h"
#include "support/SoundFixtures.h"
#include "LoopFixtures.h"
#include "NativeFilePicker.h"

#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "support/CapturedLog.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <cmath>

namespace
{
// The engine loop panel in the main frame (steady-loop mode, its page shown),
// over the frame's engine loop list.
class SettingsPanelLoopTest : public GuiTest
{
protected:
    // Selects the loop page and lets events run out, so tests meet a panel that is shown and laid
    // out rather than a hidden notebook page.
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal failure inside GuiTest::SetUp only returns from that function, so it has to be
        // looked for here before the frame is opened.
        if (HasFatalFailure())
            return;
        frame = openMainFrame();
        panel = frame->getLoopPanel();
        ASSERT_NE(panel, nullptr);
        loops = frame->getEngineLoops();
        wxAuiNotebook* notebook = frame->getSteadySettingsNotebook();
        notebook->SetSelection(notebook->GetPageIndex(panel));
        runUntilIdle();
    }

    // Writes the file into the test's folder and returns its path, so a later folders->file() with
    // the same name refers to this file. The default length of one second matters where estimates
    // are compared with worked values; tests that don't do so use 0.25 s.
    std::string loopFile(const std::string& name, double frequency, double seconds = 1.0)
    {
        return writeSineLoop(folders->file(name), frequency, seconds);
    }

    // Only stages a row: ChangeValue sends no text event, so the loop list changes when a test
    // then presses Preset or leaves one of the fields. An empty Min or Max is left for Preset to
    // fill.
    void fillRow(int r, const std::string& path, const char* root, const char* min, const char* max)
    {
        const LoopRowWidgets& row = panel->getRow(r);
        row.filePicker->SetPath(wxString::FromUTF8(path));
        row.rpmRootText->ChangeValue(root);
        row.rpmMinText->ChangeValue(min);
        row.rpmMaxText->ChangeValue(max);
    }

    // The row as "root min-max". A row with empty texts therefore reads " -", which is what the
    // tests expect of a cleared row.
    std::string texts(int r) const
    {
        const LoopRowWidgets& row = panel->getRow(r);
        return (row.rpmRootText->GetValue() + " " + row.rpmMinText->GetValue() + "-" + row.rpmMaxText->GetValue())
            .utf8_string();
    }

    std::string estimate(int r) const { return panel->getRow(r).estimateText->GetValue().utf8_string(); }

    // The list, not the rows, as "root:min-max " for each loop. The space also follows the last
    // loop, so expected strings end in one, and the casts drop any fraction of an RPM.
    std::string loopRanges() const
    {
        std::string text;
        for (const LoopData& loop : loops->loops)
            text += std::to_string(static_cast<int>(loop.rpmRoot)) + ":" +
                    std::to_string(static_cast<int>(loop.rpmMin)) + "-" +
                    std::to_string(static_cast<int>(loop.rpmMax)) + " ";
        return text;
    }

    // Linear factors as the list holds them, while the sliders count decibels: gain = 10^(dB /
    // 20), so -6 gives 10^-0.3, about 0.50.
    std::vector<float> gains() const
    {
        std::vector<float> values;
        for (const LoopData& loop : loops->loops)
            values.push_back(loop.gain);
        return values;
    }

    // Three 1 s loops of 100, 150 and 200 Hz recorded at 1500, 2250 and 3000 RPM
    // (their 8th harmonics), ranges preset.
    void threeLoops()
    {
        fillRow(0, loopFile("a.wav", 100.0), "1500", "", "");
        fillRow(1, loopFile("b.ogg", 150.0), "2250", "", "");
        fillRow(2, loopFile("c.wav", 200.0), "3000", "", "");
        // Preset sets Min to the previous root + 10 and Max to the next root - 10; the first Min
        // and the last Max are the row's own root. Row 1 gets 1500 + 10 = 1510 and 3000 - 10 =
        // 2990.
        pressButton(panel->getPresetButton());
        // A failed ASSERT leaves only this helper; the calling test would carry on.
        ASSERT_EQ(loops->loops.size(), 3u);
    }

    FrequencyPanel* spectrumView() const { return frame->getCentralPanel()->m_spectrumView; }

    // None of these is owned here. The list is fetched once in SetUp, so the tests rely on
    // imports, presets and resets changing that same object rather than putting another in its
    // place.
    TessaroFrame* frame = nullptr;
    SettingsPanelLoop* panel = nullptr;
    SteadyLoopSettings* loops = nullptr;
};

// Each estimate comes from the peak bin of a 65536-point transform of one
// second, 44100 / 65536 Hz apart, taken as the 8th harmonic:
// 100 Hz -> bin 149 = 100.264 Hz -> 12.533 Hz = 1503 RPM;
// 150 Hz -> bin 223 = 150.064 Hz -> 18.758 Hz = 2250 RPM;
// 200 Hz -> bin 297 = 199.850 Hz -> 24.981 Hz = 2997 RPM.
const char* const kEstimates[] = {"12.53/1503", "18.76/2250", "24.98/2997"};
}

// Pins the ids, ranges and texts of the controls. The rows are read from the free function
// loopRowWidgets() instead of the panel, and the parent check ties that table to this panel.
TEST_F(SettingsPanelLoopTest, SixRowsInTheRowTableWithTheirIdsAndLabels)
{
    const std::vector<LoopRowWidgets>& table = loopRowWidgets();
    ASSERT_EQ(table.size(), 6u);
    for (int r = 0; r < 6; ++r)
    {
        const LoopRowWidgets& row = table[r];
        EXPECT_EQ(row.rpmMinText->GetId(), 9000 + r);
        EXPECT_EQ(row.rpmMaxText->GetId(), 9010 + r);
        EXPECT_EQ(row.rpmRootText->GetId(), 9020 + r);
        EXPECT_EQ(row.filePicker->GetId(), 9040 + r);
        EXPECT_EQ(row.volumeSlider->GetId(), 9050 + r);
        EXPECT_EQ(row.crossPointSlider->GetId(), 9060 + r);
        EXPECT_EQ(row.crossPointSlider->GetMin(), -100);
        EXPECT_EQ(row.crossPointSlider->GetMax(), 100);
        EXPECT_EQ(row.volumeSlider->GetMin(), -15);
        EXPECT_EQ(row.volumeSlider->GetMax(), 15);
        EXPECT_FALSE(row.estimateText->IsEditable());
        EXPECT_FALSE(row.volumePitchText->IsEditable());
        EXPECT_EQ(row.soloRadio->GetLabel(), "Solo");
        EXPECT_FALSE(row.soloRadio->GetValue());
        EXPECT_EQ(row.filePicker->GetParent(), panel);
        // The tooltip is read from the picker's inner control, not from the composite around it.
        // Its limit is 524287 / 44100 = 11.89 s.
        EXPECT_EQ(row.filePicker->GetPickerCtrl()->GetToolTipText(),
                  "Sound file format supported: WAV 16bit mono, OGG mono @44.1kHz, maximum duration of 11.89 s "
                  "(524287 samples).");
        EXPECT_EQ(panel->getPlayButton(r)->GetLabel(), "Play");
        EXPECT_FALSE(panel->getPlayButton(r)->GetValue());
    }
    // Nothing is soloed at the start, so the bypass button is the one that is on while the row
    // buttons are off.
    EXPECT_TRUE(panel->getBypassSoloRadio()->GetValue());
    EXPECT_EQ(panel->getAddFilesButton()->GetId(), 9062);
    EXPECT_EQ(panel->getAddFilesButton()->GetToolTipText(),
              "Filename should contain the recorded RPM ([1-9]rpm e.g. Tessaro_1500rpm_engine.wav).\n"
              "Maximum Number of Files = 6");
    EXPECT_EQ(panel->GetName(), "settings_loop");
    // Every row fits the panel's virtual size: the page scrolls to what it cannot show.
    EXPECT_LE(panel->getPlayButton(5)->GetRect().GetRight(), panel->GetVirtualSize().x);
}

// An import sorts the files by the RPM in their names, drops what it cannot use without a box,
// then fills, presets and estimates the rows in one go.
TEST_F(SettingsPanelLoopTest, ImportFillsTheRowsEstimatesTheLoopsAndDrawsTheChart)
{
    const std::string a = loopFile("car_1500rpm_engine.wav", 100.0);
    const std::string b = loopFile("b_1500RPM.wav", 100.0);
    const std::string idle = loopFile("idle_10rpm.wav", 100.0);
    const std::string ogg = loopFile("car_2250rpm.ogg", 150.0);
    const std::string c = loopFile("x_03000Rpm.wav", 200.0);
    // Given out of order on purpose. Sorted by RPM this leaves 1500, 2250 and 3000: the second
    // 1500 file gives way to the one chosen before it, 10 RPM is too low to count, and "03000Rpm"
    // shows that leading zeros and letter case do not matter.
    prompts.answerFiles({wxString::FromUTF8(c), wxString::FromUTF8(a), wxString::FromUTF8(b),
                         wxString::FromUTF8(idle), wxString::FromUTF8(ogg)});
    pressButton(panel->getAddFilesButton());
    // The single record is the file dialog itself, so no warning was shown for the two files left
    // out.
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].caption, "Select Audio File[s]");
    EXPECT_EQ(prompts.records()[0].style, wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);

    EXPECT_EQ(panel->getRow(0).filePicker->GetPath().utf8_string(), a);
    EXPECT_EQ(panel->getRow(1).filePicker->GetPath().utf8_string(), ogg);
    EXPECT_EQ(panel->getRow(2).filePicker->GetPath().utf8_string(), c);
    EXPECT_EQ(texts(0), "1500 1500-2240");
    EXPECT_EQ(texts(1), "2250 1510-2990");
    EXPECT_EQ(texts(2), "3000 2260-3000");
    EXPECT_EQ(loopRanges(), "1500:1500-2240 2250:1510-2990 3000:2260-3000 ");
    for (int r = 0; r < 3; ++r)
        EXPECT_EQ(estimate(r), kEstimates[r]) << "row " << r;
    EXPECT_EQ(estimate(3), "");

    EXPECT_EQ(spectrumView()->m_drawState, FrequencyPanel::DRAW_LOOP_CHART);
    ASSERT_EQ(spectrumView()->m_loops.size(), 3u);
    EXPECT_EQ(spectrumView()->m_loops[1].rpmMax, 2990.0f);
    // The bitmap may not exist yet when the import returns, so the test waits for it instead of
    // checking once.
    EXPECT_TRUE(waitUntil([&] { return spectrumView()->m_loopChartBitmap.IsOk(); })) << "the chart is drawn";
    screenshot(frame);
    // The columns right of the page's width.
    panel->Scroll(panel->GetVirtualSize().x, 0);
    // The scroll has to be handled and painted before the second picture is taken.
    runUntilIdle();
    screenshot(frame, "right");
}

// Both refusals come before the rows are touched, so the three loops loaded first must survive
// each of them.
TEST_F(SettingsPanelLoopTest, SevenFilesOrNoRpmAboveTenChangeNothing)
{
    threeLoops();
    std::vector<wxString> seven;
    // None of these files is ever written. The box still speaks of their number, so the count is
    // checked before a missing file is reported.
    for (int i = 0; i < 7; ++i)
        seven.push_back(wxString::FromUTF8(folders->file("s_" + std::to_string(1000 + 100 * i) + "rpm.wav")));
    prompts.answerFiles(seven);
    prompts.acknowledgeMessage();
    pressButton(panel->getAddFilesButton());
    // Record 0 is the file dialog and record 1 the warning; the second import below adds records 2
    // and 3 in the same way.
    EXPECT_EQ(prompts.records()[1].text, "Number of files exceeded.\nMaximum number of files is 6");
    EXPECT_EQ(prompts.records()[1].caption, "Warning");
    EXPECT_EQ(loops->loops.size(), 3u);
    EXPECT_EQ(texts(0), "1500 1500-2240");

    // One name holds exactly 10 RPM, which is not above the limit, and the other holds no RPM, so
    // no file is left to import.
    prompts.answerFiles(
        {wxString::FromUTF8(folders->file("idle_10rpm.wav")), wxString::FromUTF8(folders->file("x.wav"))});
    prompts.acknowledgeMessage();
    pressButton(panel->getAddFilesButton());
    EXPECT_EQ(prompts.records()[3].text, "No valid audio filenames.");
    EXPECT_EQ(prompts.records()[3].caption, "Warning");
    EXPECT_EQ(loops->loops.size(), 3u);
    EXPECT_EQ(texts(2), "3000 2260-3000");
}

// Walks the gap between two roots from 5 to 10 to 20 RPM, through the three outcomes: refused by
// the preset, refused by the list, accepted.
TEST_F(SettingsPanelLoopTest, PresetsThatCannotOverlapSayWhy)
{
    // Row 0 gets Min 1000, its own root, and Max 1005 - 10 = 995. The range is upside down, so the
    // preset stops before the list is changed.
    fillRow(0, loopFile("a.wav", 100.0, 0.25), "1000", "", "");
    fillRow(1, loopFile("b.wav", 100.0, 0.25), "1005", "", "");
    prompts.acknowledgeMessage();
    pressButton(panel->getPresetButton());
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "RPM Min (1000) >= RPM Max (995)\nEnter new values.");
    EXPECT_EQ(prompts.records()[0].caption, "Warning");
    EXPECT_TRUE(loops->loops.empty());

    // Max equal to Min passes the preset, but the two ranges do not cross: the
    // list refuses the last loop, and the box says so.
    CapturedLog log;
    // Now Max is 1010 - 10 = 1000, equal to Min, and row 1 becomes 1010-1010. Each range is a
    // single point and there is a gap of 10 RPM between them.
    fillRow(0, folders->file("a.wav"), "1000", "", "");
    fillRow(1, folders->file("b.wav"), "1010", "", "");
    prompts.acknowledgeMessage();
    pressButton(panel->getPresetButton());
    ASSERT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(prompts.records()[1].text.utf8_string(),
              "Error: Failed to load files:\n" + folders->file("b.wav") +
                  ": the loops do not overlap (rpmRecord=1010 rpmMin=1010 rpmMax=1010)\nThe loops stay as they were.");
    EXPECT_NE(log.errors.find("loops are not crossing"), std::string::npos) << log.errors;
    EXPECT_TRUE(loops->loops.empty());

    // With 20 RPM between the roots the ranges are 1000-1010 and 1010-1020. Sharing the one value
    // 1010 is enough to count as crossing.
    fillRow(0, folders->file("a.wav"), "1000", "", "");
    fillRow(1, folders->file("b.wav"), "1020", "", "");
    pressButton(panel->getPresetButton());
    EXPECT_EQ(loopRanges(), "1000:1000-1010 1020:1010-1020 ");

    // A row that cannot load leaves the list, and the rows, as they were.
    panel->getRow(0).filePicker->SetPath(wxString::FromUTF8(folders->file("gone.wav")));
    prompts.acknowledgeMessage();
    pressButton(panel->getPresetButton());
    EXPECT_EQ(prompts.records().back().text.utf8_string(), "Error: Failed to load files:\n" +
                                                               folders->file("gone.wav") +
                                                               ": file not found\nThe loops stay as they were.");
    EXPECT_EQ(loopRanges(), "1000:1000-1010 1020:1010-1020 ");
    EXPECT_EQ(panel->getRow(0).filePicker->GetPath().utf8_string(), folders->file("a.wav"));
}

// Takes a field through three kinds of entry with different outcomes: text that is no integer, an
// empty field, and an integer beyond the allowed bound.
TEST_F(SettingsPanelLoopTest, RpmTextsMustBeIntegers)
{
    threeLoops();
    CapturedLog log;
    // The field falls back to "0" and the entry is only logged, without a box. The row is not
    // applied, so the loop keeps its Min of 1510 while the field shows 0.
    typeAndLeave(panel->getRow(1).rpmMinText, "abc");
    EXPECT_EQ(log.errors, "SettingsPanelLoop: Invalid entry: abc\n");
    EXPECT_EQ(panel->getRow(1).rpmMinText->GetValue(), "0");
    EXPECT_EQ(loops->loops.size(), 3u) << "nothing is re-applied";
    EXPECT_EQ(loops->loops[1].rpmMin, 1510.0f);

    // Emptied: nothing happens until another row is applied.
    log.errors.clear();
    typeAndLeave(panel->getRow(2).rpmMaxText, "");
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(loops->loops.size(), 3u);
    // Putting 1510 back applies the rows again. Row 2 lacks its Max since the step before, so it
    // counts as incomplete and its loop leaves the list without an error.
    typeAndLeave(panel->getRow(1).rpmMinText, "1510");
    EXPECT_EQ(loopRanges(), "1500:1500-2240 2250:1510-2990 ") << "row 2 is left out";

    // Beyond the loops' bound: an integer, but its row fails and goes back.
    prompts.acknowledgeMessage();
    // The message shows 10^20 because that is the nearest double to twenty nines. Its row numbers
    // start at 1, so "Row 1" is getRow(0).
    typeAndLeave(panel->getRow(0).rpmMinText, "99999999999999999999");
    EXPECT_EQ(log.errors, "Error: Row 1, RPM Min: 100000000000000000000 is not a number from 0 to 100000.\n");
    EXPECT_EQ(prompts.records().back().text,
              "Error: Invalid settings.\nRow 1, RPM Min: 100000000000000000000 is not a number from 0 to 100000."
              "\nThe rows keep their previous values.");
    EXPECT_EQ(loopRanges(), "1500:1500-2240 2250:1510-2990 ");
    EXPECT_EQ(texts(0), "1500 1500-2240");
}

// The root ratio between neighbours has to stay below 4, and equality is already refused: 4000 is
// exactly 4 x 1000.
TEST_F(SettingsPanelLoopTest, ARootFourTimesThePreviousIsRefusedNamingRowAndField)
{
    fillRow(0, loopFile("a.wav", 100.0, 0.25), "1000", "900", "1500");
    leave(panel->getRow(0).rpmRootText);
    ASSERT_EQ(loopRanges(), "1000:900-1500 ");
    const std::string shownEstimate = estimate(0);
    ASSERT_NE(shownEstimate, "");
    // The ranges do cross, at 1400-1500 with row 0 and at 4050-4100 with row 2, so the root ratio
    // is the one rule broken here.
    fillRow(1, loopFile("b.wav", 100.0, 0.25), "4000", "1400", "4100");
    fillRow(2, loopFile("c.wav", 100.0, 0.25), "4500", "4050", "5000");
    CapturedLog log;
    prompts.acknowledgeMessage();
    leave(panel->getRow(1).rpmRootText);
    EXPECT_EQ(log.errors, "Error: Maximum pitch is 4 between RPM Roots.\n");
    EXPECT_EQ(prompts.records()[0].text,
              "Error: Invalid settings.\nRow 2, RPM Root: 4000 must be below 4 x the RPM Root of row 1 (1000). "
              "Maximum pitch is 4.\nThe rows keep their previous values.");
    EXPECT_EQ(loopRanges(), "1000:900-1500 ") << "the list stays as it was";
    EXPECT_EQ(panel->getRow(1).filePicker->GetPath(), "") << "the rows too";
    // Rows 1 and 2 were staged but never applied, so the previous values that row 1 goes back to
    // are empty ones.
    EXPECT_EQ(texts(1), " -");
    EXPECT_EQ(estimate(0), shownEstimate);
}

// Refuses one file for its format and one for being absent, each in a row that already plays. The
// path, the RPM texts and the list must all come back to the accepted loop.
TEST_F(SettingsPanelLoopTest, ARefusedRowFileLeavesTheRowWithItsPreviousFileAndSaysWhy)
{
    threeLoops();
    const std::string stereo = folders->file("stereo_2250rpm.wav");
    // 8820 interleaved samples in two channels are 4410 frames, 0.1 s at 44100 Hz. Length and rate
    // are within the limits, which leaves the channel count as the reason.
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    prompts.acknowledgeMessage();
    pickFile(panel->getRow(1).filePicker, stereo);
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text.utf8_string(),
              "Error: The loop cannot be used.\n" + stereo + ": stereo\nThe rows keep their previous values.");
    EXPECT_EQ(panel->getRow(1).filePicker->GetPath().utf8_string(), folders->file("b.ogg"));
    EXPECT_EQ(texts(1), "2250 1510-2990");
    EXPECT_EQ(loopRanges(), "1500:1500-2240 2250:1510-2990 3000:2260-3000 ");

    // A missing file the same way.
    prompts.acknowledgeMessage();
    pickFile(panel->getRow(0).filePicker, folders->file("gone.wav"));
    EXPECT_EQ(prompts.records()[1].text.utf8_string(), "Error: The loop cannot be used.\n" +
                                                           folders->file("gone.wav") +
                                                           ": file not found\nThe rows keep their previous values.");
    EXPECT_EQ(panel->getRow(0).filePicker->GetPath().utf8_string(), folders->file("a.wav"));
    EXPECT_EQ(loops->loops.size(), 3u);
}

// Four files, each breaking a different rule, must be reported together. Loading therefore cannot
// stop at the first bad file, and nothing may be replaced until every file has been tried.
TEST_F(SettingsPanelLoopTest, AFailedReplacementOfSeveralFilesKeepsTheLoopsAndNamesEachFile)
{
    threeLoops();
    // Waits until the chart of the good loops exists, so that the failed import meets a finished
    // chart.
    ASSERT_TRUE(waitUntil([&] { return spectrumView()->m_loopChartBitmap.IsOk(); }));
    const std::string before = loopRanges();
    // 15 s x 44100 Hz = 661500 samples, above the limit of 524287.
    const std::string longFile = loopFile("long_1000rpm.wav", 100.0, 15.0);
    const std::string stereo = folders->file("stereo_2000rpm.wav");
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    const std::string rate = folders->file("rate_3000rpm.wav");
    // Mono and 0.1 s long, so the rate of 48000 Hz is the only thing wrong with it.
    writeFileBytes(rate, pcm16Wav(std::vector<int16_t>(4800), 1, 48000));
    const std::string deep = folders->file("deep_4000rpm.wav");
    // Built chunk by chunk to get 24-bit PCM: 3000 bytes at 3 bytes a sample are 1000 mono
    // samples.
    writeFileBytes(deep, riffWave(riffChunk("fmt ", formatPayload(1, 1, 44100, 24)) +
                                  riffChunk("data", std::string(3000, '\0'))));
    prompts.answerFiles({wxString::FromUTF8(longFile), wxString::FromUTF8(stereo), wxString::FromUTF8(rate),
                         wxString::FromUTF8(deep)});
    prompts.acknowledgeMessage();
    pressButton(panel->getAddFilesButton());

    ASSERT_EQ(prompts.records().size(), 2u) << "one box for all the files";
    EXPECT_EQ(prompts.records()[1].text.utf8_string(),
              "Error: Failed to load files:\n" + longFile + ": too long: 15.00 s (661500 samples), the limit is 11.89 s (524287 samples)\n" + stereo +
                  ": stereo\n" + rate + ": 48000 Hz (44100 Hz needed)\n" + deep +
                  ": 24-bit (16-bit needed)\nThe loops stay as they were.");
    EXPECT_EQ(loopRanges(), before);
    EXPECT_EQ(panel->getRow(0).filePicker->GetPath().utf8_string(), folders->file("a.wav"));
    EXPECT_EQ(texts(2), "3000 2260-3000");
    EXPECT_EQ(panel->getRow(3).filePicker->GetPath(), "");
    EXPECT_EQ(spectrumView()->m_loops.size(), 3u) << "the chart shows the loops that play";
}

// The list may hold more loops than the panel has rows. Showing it must not shorten it, but the
// next rebuild reads the rows and so drops the loops that have none.
TEST_F(SettingsPanelLoopTest, EightLoopsFillSixRowsAndOnlyTheyAreEstimated)
{
    const std::string a = loopFile("a.wav", 100.0);
    // The arguments are Min, Max, Root, gain and curve. Loop 0 is thus 1400, 1550 and 1500, which
    // its row shows as "1500 1400-1550".
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(loops->addLoopData(a, 1400.0f + 100.0f * i, 1500.0f + 100.0f * i + 50.0f, 1500.0f + 100.0f * i,
                                       std::pow(10.0f, 0.25f), 0.37f));
    // A runtime file may hold a silent or negative gain: the slider shows its minimum.
    loops->loops[4].gain = 0.0f;
    loops->loops[5].gain = -1.0f;
    panel->refreshFromSettings(*loops);
    for (int r = 0; r < 6; ++r)
    {
        EXPECT_EQ(texts(r), std::to_string(1500 + 100 * r) + " " + std::to_string(1400 + 100 * r) + "-" +
                                std::to_string(1550 + 100 * r));
        // A gain of 10^0.25 is 20 x 0.25 = 5 dB. Zero has no finite decibel value and a negative
        // gain has none at all, so rows 4 and 5 rest at the slider's minimum of -15.
        EXPECT_EQ(panel->getRow(r).volumeSlider->GetValue(), r < 4 ? 5 : -15);
        EXPECT_EQ(panel->getRow(r).crossPointSlider->GetValue(), 37);
    }
    // The 100.264 Hz peak as the harmonic closest to each root: 8th (1503 RPM)
    // for 1500 and 1600, 7th (1718) for 1700 and 1800, 6th (2005) for 1900,
    // outside that row's range, and for 2000.
    const char* const expected[] = {"12.53/1503", "12.53/1503", "14.32/1718", "14.32/1718", "", "16.71/2005"};
    for (int r = 0; r < 6; ++r)
        EXPECT_EQ(estimate(r), expected[r]) << "row " << r;
    // Estimates stop at the sixth row, but the chart receives the whole list.
    EXPECT_EQ(spectrumView()->m_loops.size(), 8u);

    // Leaving a field rebuilds the list from the rows even though no text was changed.
    leave(panel->getRow(3).rpmMaxText);
    EXPECT_EQ(loops->loops.size(), 6u) << "the next rebuild keeps what the rows hold";
}

// While solo is in effect the list holds gains for listening, and the panel keeps the designer's
// gains aside. writeDesignerGains() puts those into a copy meant for saving, so what is heard
// never has to be disturbed by a save.
TEST_F(SettingsPanelLoopTest, SoloGainsPlayButTheDesignersGainsAreSaved)
{
    threeLoops();
    moveSlider(panel->getRow(0).volumeSlider, -6);
    moveSlider(panel->getRow(2).volumeSlider, 3);
    const std::vector<float> designer = {std::pow(10.0f, -0.3f), 1.0f, std::pow(10.0f, 0.15f)};
    EXPECT_EQ(gains(), designer);

    chooseRadio(panel->getRow(1).soloRadio);
    EXPECT_FALSE(panel->getBypassSoloRadio()->GetValue());
    // Solo plays its loop at factor 1 and silences the others, whatever the sliders say.
    EXPECT_EQ(gains(), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(panel->getRow(0).volumeSlider->GetValue(), -6) << "the sliders keep their values";
    // Saving works on a copy: the live list has to go on holding the solo gains.
    SteadyLoopSettings saved(*loops);
    panel->writeDesignerGains(saved);
    EXPECT_EQ(saved.loops[0].gain, designer[0]);
    EXPECT_EQ(saved.loops[2].gain, designer[2]);

    chooseRadio(panel->getBypassSoloRadio());
    EXPECT_FALSE(panel->getRow(1).soloRadio->GetValue());
    // Bypass does not go back to the sliders: it plays each loop at factor 1, so row 0 sounds at 0
    // dB although its slider stands at -6. The designer's gains therefore stay set aside after
    // this click.
    EXPECT_EQ(gains(), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    panel->writeDesignerGains(saved);
    EXPECT_EQ(saved.loops[0].gain, designer[0]) << "still the gains from before the first click";

    // A volume move gives every loop its slider's gain again.
    moveSlider(panel->getRow(1).volumeSlider, 0);
    // Moving the slider of row 1 brings back the gains of rows 0 and 2 as well, which ends the
    // solo state.
    EXPECT_EQ(gains(), designer);
    EXPECT_FALSE(panel->isSoloInEffect());
    SteadyLoopSettings copy(*loops);
    // A marker value that no slider gives here. It survives because writeDesignerGains() leaves
    // the list alone when no gains are set aside.
    copy.loops[0].gain = 0.25f;
    panel->writeDesignerGains(copy);
    EXPECT_EQ(copy.loops[0].gain, 0.25f) << "nothing kept once the sliders rule again";

    // A rebuild forgets them too.
    chooseRadio(panel->getRow(2).soloRadio);
    EXPECT_TRUE(panel->isSoloInEffect());
    // Applying the rows builds the loops from the sliders, so the solo gains go without a click on
    // the bypass button.
    leave(panel->getRow(0).rpmRootText);
    EXPECT_FALSE(panel->isSoloInEffect());
    EXPECT_EQ(gains(), designer);
}

// A cross point slider counts hundredths of the loop's curveAlpha: -40 becomes -0.4. The change
// has to reach the list and the chart's loops but no other row.
TEST_F(SettingsPanelLoopTest, CrossPointsShapeTheLoopsAndTheChart)
{
    threeLoops();
    moveSlider(panel->getRow(1).crossPointSlider, -40);
    EXPECT_FLOAT_EQ(loops->loops[1].curveAlpha, -0.4f);
    EXPECT_EQ(loops->loops[0].curveAlpha, 0.0f);
    EXPECT_FLOAT_EQ(spectrumView()->m_loops[1].curveAlpha, -0.4f);
    // The chart is not necessarily redrawn by the time the move returns, so one still marked for
    // drawing is accepted as well as a finished one.
    EXPECT_TRUE(spectrumView()->m_loopChartDirty || spectrumView()->m_loopChartBitmap.IsOk());
}

// One reset has to clear the widgets and the lists of both panels. The row reference and the list
// pointers taken before it are used again afterwards, so the reset must empty these objects in
// place.
TEST_F(SettingsPanelLoopTest, TheFramesResetEmptiesRowsAndListsOfBothPanels)
{
    threeLoops();
    SettingsExhaustPanel* exhaust = frame->getExhaustPanel();
    ASSERT_NE(exhaust, nullptr);
    EXPECT_EQ(exhaust->GetName(), "settings_panel_exhaust");
    const ExhaustRowWidgets& exhaustRow = exhaust->getRow(0);
    exhaustRow.filePicker->SetPath(wxString::FromUTF8(folders->file("a.wav")));
    exhaustRow.rpmRootText->ChangeValue("1000");
    exhaustRow.rpmMinText->ChangeValue("900");
    // Leaving the last of the row's fields is what applies it, which puts one loop into the
    // exhaust list.
    typeAndLeave(exhaustRow.rpmMaxText, "1200");
    ASSERT_EQ(frame->getExhaustLoops()->loops.size(), 1u);

    frame->resetAll();
    EXPECT_TRUE(loops->loops.empty());
    EXPECT_TRUE(frame->getExhaustLoops()->loops.empty());
    EXPECT_EQ(exhaustRow.filePicker->GetPath(), "");
    EXPECT_EQ(exhaustRow.rpmRootText->GetValue(), "");
    EXPECT_EQ(exhaustRow.rpmMaxText->GetValue(), "");
    for (int r = 0; r < 6; ++r)
    {
        EXPECT_EQ(texts(r), " -");
        EXPECT_EQ(panel->getRow(r).filePicker->GetPath(), "");
        EXPECT_EQ(estimate(r), "");
    }
}

// Going through the picker's own dialog makes the picker show the chosen name before the panel has
// judged the file. Restoring the path alone is not enough: the text the user sees has to go back
// too.
TEST_F(SettingsPanelLoopTest, ARefusedFileChosenInTheDialogLeavesTheRowShowingWhatItShowedBefore)
{
    // Two rows filled as the designer fills them.
    const char* const values[][3] = {{"1500", "1500", "2240"}, {"2250", "1510", "2990"}};
    const std::string files[] = {loopFile("a.wav", 100.0, 0.25), loopFile("b.ogg", 150.0, 0.25)};
    for (int r = 0; r < 2; ++r)
    {
        // The file comes first, while the RPM fields are still empty. The row joins the list once
        // its last field is left, and row 1 then crosses row 0 at 1510-2240.
        ASSERT_TRUE(chooseInPickerDialog(panel->getRow(r).filePicker, files[r]));
        panel->getRow(r).rpmRootText->ChangeValue(values[r][0]);
        panel->getRow(r).rpmMinText->ChangeValue(values[r][1]);
        typeAndLeave(panel->getRow(r).rpmMaxText, values[r][2]);
    }
    ASSERT_EQ(loopRanges(), "1500:1500-2240 2250:1510-2990 ");
    const std::string stereo = folders->file("stereo_2250rpm.wav");
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    const LoopRowWidgets& row = panel->getRow(1);
    const std::string before = texts(1);

    prompts.acknowledgeMessage();
    ASSERT_TRUE(chooseInPickerDialog(row.filePicker, stereo));
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text.utf8_string(),
              "Error: The loop cannot be used.\n" + stereo + ": stereo\nThe rows keep their previous values.");
    // The shown text can lag behind the path, so it is polled. It is the bare file name, while
    // GetPath() gives the full path.
    EXPECT_TRUE(waitUntil([&] { return shownPickerText(row.filePicker) == "b.ogg"; }))
        << "the picker shows " << shownPickerText(row.filePicker);
    EXPECT_EQ(texts(1), before);
    EXPECT_EQ(loopRanges(), "1500:1500-2240 2250:1510-2990 ");

    // An accepted file chosen the same way is shown too.
    const std::string other = loopFile("other.wav", 150.0);
    ASSERT_TRUE(chooseInPickerDialog(row.filePicker, other));
    EXPECT_TRUE(waitUntil([&] { return shownPickerText(row.filePicker) == "other.wav"; }))
        << "the picker shows " << shownPickerText(row.filePicker);
    EXPECT_EQ(loops->loops[1].name, other);
}

// Mixes three usable files with two refused ones. The box may name just the two, yet the three
// good ones must not be loaded either: an import replaces all the loops or none.
TEST_F(SettingsPanelLoopTest, AnImportNamesOnlyTheRefusedFilesAndItsRowsShowWhatTheyShowedBefore)
{
    threeLoops();
    const std::string before = loopRanges();
    // Roots 1000 to 3000 in steps of 500: each preset range crosses its neighbours'.
    const std::string a = loopFile("a_1000rpm.wav", 100.0, 0.25);
    const std::string stereo = folders->file("b_1500rpm.wav");
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    const std::string c = loopFile("c_2000rpm.wav", 100.0, 0.25);
    const std::string rate = folders->file("d_2500rpm.wav");
    writeFileBytes(rate, pcm16Wav(std::vector<int16_t>(4800), 1, 48000));
    const std::string e = loopFile("e_3000rpm.wav", 100.0, 0.25);
    prompts.answerFiles({wxString::FromUTF8(a), wxString::FromUTF8(stereo), wxString::FromUTF8(c),
                         wxString::FromUTF8(rate), wxString::FromUTF8(e)});
    prompts.acknowledgeMessage();
    pressButton(panel->getAddFilesButton());

    ASSERT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(prompts.records()[1].text.utf8_string(),
              "Error: Failed to load files:\n" + stereo + ": stereo\n" + rate +
                  ": 48000 Hz (44100 Hz needed)\nThe loops stay as they were.");
    EXPECT_EQ(loopRanges(), before);
    // Rows 3 to 5 were empty before, and "(None)" is what an empty picker shows. The import had
    // five files, so rows 3 and 4 would reveal a path left behind.
    const char* const shown[] = {"a.wav", "b.ogg", "c.wav", "(None)", "(None)", "(None)"};
    for (int r = 0; r < 6; ++r)
        EXPECT_TRUE(waitUntil([&] { return shownPickerText(panel->getRow(r).filePicker) == shown[r]; }))
            << "row " << r << " shows " << shownPickerText(panel->getRow(r).filePicker);
    EXPECT_EQ(texts(2), "3000 2260-3000");
    EXPECT_EQ(texts(3), " -");
}

// Here the row has no accepted loop to return to. A refusal has to undo the file and also the RPM
// texts typed after it, leaving the row blank.
TEST_F(SettingsPanelLoopTest, ARefusedFileInARowBeingFilledTakesTheRowBackToWhatItShowedBeforeTheFile)
{
    threeLoops();
    const std::string before = loopRanges();
    const std::string stereo = folders->file("stereo_3500rpm.wav");
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    const LoopRowWidgets& row = panel->getRow(3);
    // The file waits for the row's RPMs; the last of them brings the refusal.
    ASSERT_TRUE(chooseInPickerDialog(row.filePicker, stereo));
    // The values would fit: 2900 lies inside row 2's 2260-3000 and 3500 is far below 4 x 3000, so
    // the file is the sole reason for a refusal.
    typeAndLeave(row.rpmRootText, "3500");
    typeAndLeave(row.rpmMinText, "2900");
    // The row still lacks its Max, so the stereo file has not been judged yet and no box may have
    // appeared.
    EXPECT_TRUE(prompts.records().empty());
    prompts.acknowledgeMessage();
    typeAndLeave(row.rpmMaxText, "4000");

    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text.utf8_string(),
              "Error: The loop cannot be used.\n" + stereo + ": stereo\nThe rows keep their previous values.");
    // Both the stored path and the shown text are checked, since one can be reset without the
    // other.
    EXPECT_EQ(row.filePicker->GetPath().utf8_string(), "");
    EXPECT_TRUE(waitUntil([&] { return shownPickerText(row.filePicker) == "(None)"; }))
        << "the picker shows " << shownPickerText(row.filePicker);
    EXPECT_EQ(texts(3), " -");
    EXPECT_EQ(texts(2), "3000 2260-3000");
    EXPECT_EQ(loopRanges(), before);
}
