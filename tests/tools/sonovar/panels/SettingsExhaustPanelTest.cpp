/*
 * Drives the exhaust loop rows through their controls and compares the row texts, the loop list
 * behind them and the dialogs or messages raised. A test fills widgets without events, then
 * triggers the panel by leaving an RPM text, pressing a button or moving a slider, and reads the
 * outcome back as strings. A refused rebuild, preset or import leaves the list as it was, so
 * several tests first build a known list and compare it afterwards. Scripted answers have to be
 * queued before the action that opens the dialog.
 */
#include "ControlEvents.h"
#include "GuiTest.h"
#include "support/SoundFixtures.h"
#include "LoopFixtures.h"
#include "NativeFilePicker.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "support/CapturedLog.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/textctrl.h>

#include <cmath>

namespace
{
// The panel in a frame of its own, over an exhaust loop list of its own.
class SettingsExhaustPanelTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so it has to be
        // looked for here before the frame is opened.
        if (HasFatalFailure())
            return;
        host = openHostFrame(wxSize(900, 500));
        // The panel gets the address of the fixture's list, so tests can read and change that list
        // directly. The host frame is its parent and destroys it, hence no delete.
        panel = new SettingsExhaustPanel(host, &loops, prompts);
        showAndWait(host);
    }

    std::string loopFile(const std::string& name, double frequency = 110.0)
    {
        return writeSineLoop(folders->file(name), frequency, 0.25);
    }

    // Row r with a file and its three RPM texts, no event sent.
    void fillRow(int r, const std::string& path, const char* root, const char* min, const char* max)
    {
        // The list keeps its old content until the test leaves a text or presses a button. The
        // texts come as root, min, max here, whereas addLoopData takes min, max, root.
        const ExhaustRowWidgets& row = panel->getRow(r);
        row.filePicker->SetPath(wxString::FromUTF8(path));
        row.rpmRootText->ChangeValue(root);
        row.rpmMinText->ChangeValue(min);
        row.rpmMaxText->ChangeValue(max);
    }

    // What row r shows, as "root min-max"; a row with three empty texts gives " -".
    std::string texts(int r) const
    {
        const ExhaustRowWidgets& row = panel->getRow(r);
        return (row.rpmRootText->GetValue() + " " + row.rpmMinText->GetValue() + "-" + row.rpmMaxText->GetValue())
            .utf8_string();
    }

    // The list as "root:min-max" of each loop.
    std::string loopRanges() const
    {
        std::string text;
        // The casts cut off any fraction, and each loop adds a trailing space, so expected strings
        // end with one too. An empty list gives an empty string.
        for (const LoopData& loop : loops.loops)
            text += std::to_string(static_cast<int>(loop.rpmRoot)) + ":" +
                    std::to_string(static_cast<int>(loop.rpmMin)) + "-" +
                    std::to_string(static_cast<int>(loop.rpmMax)) + " ";
        return text;
    }

    wxFrame* host = nullptr;
    SettingsExhaustPanel* panel = nullptr;
    SteadyLoopSettings loops{0};
};
}

TEST_F(SettingsExhaustPanelTest, RowsHaveIdsOfTheirOwnBesideTheFramesCommands)
{
    // Frame command ids that the rows must not share, in addition to the block from 6000 to 6107
    // tested below, both ends included.
    const int commands[] = {CommandId::New, CommandId::CopyLoadPoints, CommandId::DisplayHarmonicLine,
                            CommandId::MaxNumHarmonics, CommandId::MoveBaseDown, CommandId::PlayStop};
    for (int r = 0; r < 6; ++r)
    {
        const ExhaustRowWidgets& row = panel->getRow(r);
        // The casts give the braced list one element type; with pointers to different control
        // classes it could not be deduced.
        for (wxWindow* control : {static_cast<wxWindow*>(row.filePicker), static_cast<wxWindow*>(row.volumeSlider),
                                  static_cast<wxWindow*>(row.rpmMinText), static_cast<wxWindow*>(row.rpmMaxText),
                                  static_cast<wxWindow*>(row.rpmRootText)})
        {
            EXPECT_FALSE(control->GetId() >= 6000 && control->GetId() <= 6107)
                << "row " << r << " id " << control->GetId();
            for (int command : commands)
                EXPECT_NE(control->GetId(), command);
        }
        // The slider counts decibels, so its start at 0 stands for a gain of 1.
        EXPECT_EQ(row.volumeSlider->GetMin(), -15);
        EXPECT_EQ(row.volumeSlider->GetMax(), 15);
        EXPECT_EQ(row.volumeSlider->GetValue(), 0);
        // The two limits in the tooltip agree: 524287 samples / 44100 per second = 11.888 s, shown
        // as 11.89.
        EXPECT_EQ(row.filePicker->GetPickerCtrl()->GetToolTipText(),
                  "Sound file format supported: WAV 16bit mono, OGG mono @44.1kHz, maximum duration of 11.89 s "
                  "(524287 samples).");
    }
    EXPECT_FALSE(panel->getAddFilesButton()->GetId() >= 6000 && panel->getAddFilesButton()->GetId() <= 6107);
    EXPECT_EQ(panel->getAddFilesButton()->GetLabel(), "Add Multiple Audio Files");
    EXPECT_EQ(panel->getAddFilesButton()->GetToolTipText(),
              "Filename should contain the recorded RPM ([1-9]rpm e.g. Tessaro_1500rpm_exhaust.wav).\n"
              "Maximum Number of Files = 6");
    EXPECT_EQ(panel->getPresetButton()->GetLabel(), "Preset RPMs");
}

TEST_F(SettingsExhaustPanelTest, ImportFillsOneRowPerRpmAndPresetsTheRanges)
{
    // Five files for three rows: two share 1500, the 10rpm file is passed over, "rpm" comes in
    // mixed case and 0800 must read as 800.
    const std::string a = loopFile("a_1500rpm.wav");
    const std::string b = loopFile("b_1500RPM.wav");
    const std::string idle = loopFile("idle_10rpm.wav");
    const std::string x = loopFile("x_0800Rpm.wav");
    const std::string c = loopFile("c_3000rpm.ogg");
    // A loaded loop of another shape: every rebuilt loop is 0.5.
    ASSERT_TRUE(loops.addLoopData(x, 100, 200, 150, 1.0f, -0.3f));
    prompts.answerFiles({wxString::FromUTF8(a), wxString::FromUTF8(b), wxString::FromUTF8(idle),
                         wxString::FromUTF8(x), wxString::FromUTF8(c)});
    pressButton(panel->getAddFilesButton());

    // The single record is the file dialog itself; a message would add a second.
    ASSERT_EQ(prompts.records().size(), 1u) << "no message";
    const auto& dialog = prompts.records()[0];
    EXPECT_EQ(dialog.caption, "Select Audio File[s]");
    EXPECT_EQ(dialog.text, "WAV files (*.wav)|*.wav");
    EXPECT_EQ(dialog.style, wxFD_OPEN | wxFD_MULTIPLE | wxFD_FILE_MUST_EXIST | wxFD_CHANGE_DIR);

    // Rows follow the RPM and not the order of picking: x was picked fourth and fills the first
    // row.
    EXPECT_EQ(panel->getRow(0).filePicker->GetPath().utf8_string(), x);
    EXPECT_EQ(panel->getRow(1).filePicker->GetPath().utf8_string(), a) << "the first file of an RPM wins";
    EXPECT_EQ(panel->getRow(2).filePicker->GetPath().utf8_string(), c);
    EXPECT_EQ(panel->getRow(3).filePicker->GetPath(), "");
    // A Min is the previous root plus 10 and a Max the next root minus 10, so neighbours overlap:
    // row 1 gets 800 + 10 = 810 and 3000 - 10 = 2990. The first Min and the last Max have no
    // neighbour and take the row's own root, 800 and 3000.
    EXPECT_EQ(texts(0), "800 800-1490");
    EXPECT_EQ(texts(1), "1500 810-2990");
    EXPECT_EQ(texts(2), "3000 1510-3000");
    // The loop loaded beforehand, 150:100-200, is gone: a successful import replaces the list
    // instead of adding to it.
    EXPECT_EQ(loopRanges(), "800:800-1490 1500:810-2990 3000:1510-3000 ");
    for (const LoopData& loop : loops.loops)
        EXPECT_EQ(loop.curveAlpha, 0.5f);
    EXPECT_EQ(loops.loops[2].format, 1) << "the Ogg loop";
    // The 10rpm file and the second 1500 file do not count as imported.
    EXPECT_EQ(panel->getImportedFiles().size(), 3u);
    runUntilIdle();
    screenshot(host);
}

TEST_F(SettingsExhaustPanelTest, AFailedImportKeepsTheLoopsAndTheRowsAndNamesTheFiles)
{
    fillRow(0, loopFile("a.wav"), "1000", "900", "1200");
    leave(panel->getRow(0).rpmMaxText);
    ASSERT_EQ(loopRanges(), "1000:900-1200 ");
    const std::string good = loopFile("good_1500rpm.wav");
    const std::string rate = folders->file("rate_3000rpm.wav");
    // 4800 mono samples at 48000 Hz last a tenth of a second, so the rate is the reason for the
    // refusal and not the length.
    writeFileBytes(rate, pcm16Wav(std::vector<int16_t>(4800), 1, 48000));
    prompts.answerFiles({wxString::FromUTF8(good), wxString::FromUTF8(rate)});
    prompts.acknowledgeMessage();
    pressButton(panel->getAddFilesButton());
    // Record 0 is the file dialog, record 1 the message.
    ASSERT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(prompts.records()[1].text.utf8_string(), "Error: Failed to load files:\n" + rate +
                                                           ": 48000 Hz (44100 Hz needed)\nThe loops stay as they were.");
    EXPECT_EQ(loopRanges(), "1000:900-1200 ");
    EXPECT_EQ(texts(0), "1000 900-1200");
    // The good file is dropped as well, since one refused file stops the whole import.
    EXPECT_EQ(panel->getRow(1).filePicker->GetPath(), "");
}

TEST_F(SettingsExhaustPanelTest, SevenFilesOrNoRpmInAnyNameChangeNothing)
{
    fillRow(0, loopFile("keep.wav"), "1000", "1000", "1500");
    // The names run from s0_1000rpm to s6_1600rpm. The RPMs all differ, so the seven files cannot
    // shrink to six by sharing a row.
    std::vector<wxString> seven;
    for (int i = 0; i < 7; ++i)
        seven.push_back(wxString::FromUTF8(loopFile("s" + std::to_string(i) + "_" + std::to_string(1000 + 100 * i) +
                                                    "rpm.wav")));
    prompts.answerFiles(seven);
    prompts.acknowledgeMessage();
    pressButton(panel->getAddFilesButton());
    ASSERT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(prompts.records()[1].text, "Number of files exceeded.\nMaximum number of files is 6");
    EXPECT_EQ(prompts.records()[1].caption, "Warning");
    // These texts have not reached the list yet, so this also shows that the refusal does not
    // rewrite the widgets.
    EXPECT_EQ(texts(0), "1000 1000-1500");

    prompts.answerFiles({wxString::FromUTF8(loopFile("idle_10rpm.wav")), wxString::FromUTF8(loopFile("loop.wav"))});
    pressButton(panel->getAddFilesButton());
    // Two records from the first attempt plus this file dialog make three; names without a usable
    // RPM end the import quietly.
    EXPECT_EQ(prompts.records().size(), 3u) << "no message for the exhaust";
    EXPECT_EQ(texts(0), "1000 1000-1500");
    EXPECT_TRUE(loops.loops.empty());

    prompts.cancelFiles();
    pressButton(panel->getAddFilesButton());
    EXPECT_EQ(texts(0), "1000 1000-1500");
}

TEST_F(SettingsExhaustPanelTest, PresetsOverlapNeighboursAndStopSilently)
{
    fillRow(0, loopFile("a.wav"), "1000", "", "");
    fillRow(1, loopFile("b.wav"), "2000", "", "");
    fillRow(2, loopFile("c.wav"), "3000", "", "");
    // Min and Max start empty because the preset works them out from the roots. The button also
    // rebuilds the list, with no text to leave.
    pressButton(panel->getPresetButton());
    EXPECT_EQ(texts(0), "1000 1000-1990");
    EXPECT_EQ(texts(1), "2000 1010-2990");
    EXPECT_EQ(texts(2), "3000 2010-3000");
    EXPECT_EQ(loopRanges(), "1000:1000-1990 2000:1010-2990 3000:2010-3000 ");

    // Blanks the rows but not the list, which still holds its three loops at the end of this step.
    panel->reset();
    fillRow(0, loopFile("a.wav"), "1000", "", "");
    // Roots 5 apart are too close: the first row's Max would be 1005 - 10 = 995, below its own
    // root of 1000.
    fillRow(1, loopFile("b.wav"), "1005", "", "");
    pressButton(panel->getPresetButton());
    EXPECT_TRUE(prompts.records().empty()) << "no message box";
    EXPECT_EQ(texts(0), " -") << "the rows go back to what the list holds";
    EXPECT_EQ(loops.loops.size(), 3u) << "the list stays as it was";

    CapturedLog log;
    panel->reset();
    // A root without a file is reported in the log with a row number counted from 0; the message
    // boxes count rows from 1.
    fillRow(0, "", "1000", "", "");
    pressButton(panel->getPresetButton());
    EXPECT_EQ(log.logged, "onPresetRPMLoops: Invalid row 0\n");
}

TEST_F(SettingsExhaustPanelTest, APickedFileWaitsForAnAcceptedRpmText)
{
    fillRow(0, "", "1000", "900", "1200");
    pickFile(panel->getRow(0).filePicker, loopFile("a.wav"));
    EXPECT_TRUE(loops.loops.empty()) << "the picker alone changes nothing";

    // Leaving the text makes the panel read the whole row, including the file picked earlier.
    leave(panel->getRow(0).rpmMaxText);
    EXPECT_EQ(loopRanges(), "1000:900-1200 ");
    EXPECT_EQ(loops.loops[0].curveAlpha, 0.5f);
}

TEST_F(SettingsExhaustPanelTest, TextsAreRebuiltWithoutAnIntegerCheck)
{
    const std::string a = loopFile("a.wav");
    fillRow(0, a, "1000", "900", "1200");
    leave(panel->getRow(0).rpmMaxText);
    ASSERT_EQ(loopRanges(), "1000:900-1200 ");
    fillRow(1, loopFile("b.wav"), "2000", "1100", "2500");

    // Emptied: logged, "0" written, nothing rebuilt.
    CapturedLog log;
    // No answer is queued because no message is expected; the count of one record further down
    // confirms it.
    typeAndLeave(panel->getRow(1).rpmMinText, "");
    EXPECT_EQ(log.errors, "SettingsExhaustPanel: Invalid entry.\n");
    EXPECT_EQ(panel->getRow(1).rpmMinText->GetValue(), "0");
    EXPECT_EQ(loopRanges(), "1000:900-1200 ");

    // "abc" reads as 0: the rebuild runs and the row fails its check (its root is
    // not below four times its Min).
    log.errors.clear();
    prompts.acknowledgeMessage();
    typeAndLeave(panel->getRow(1).rpmMinText, "abc");
    EXPECT_EQ(log.errors, "Error: Maximum pitch is 4.\n");
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "Error: Invalid settings.\nRow 2, RPM Root: 2000 must be below 4 x RPM Min 0. "
                                         "Maximum pitch is 4.\nThe rows keep their previous values.");
    EXPECT_EQ(prompts.records()[0].caption, "Warning");
    EXPECT_EQ(loopRanges(), "1000:900-1200 ") << "the list stays as it was";
    EXPECT_EQ(panel->getRow(1).filePicker->GetPath(), "") << "and the rows go back to it";
}

TEST_F(SettingsExhaustPanelTest, ARootFourTimesThePreviousStopsTheRebuild)
{
    fillRow(0, loopFile("a.wav"), "1000", "900", "1500");
    leave(panel->getRow(0).rpmRootText);
    // 4000 is exactly 4 x 1000 and the limit is strict, so the root is refused. The row's own Min
    // raises no objection, as 4 x 1400 = 5600 is above 4000, which leaves the comparison with the
    // previous root as the one that fails.
    fillRow(1, loopFile("b.wav"), "4000", "1400", "4100");
    fillRow(2, loopFile("c.wav"), "4500", "4050", "5000");
    CapturedLog log;
    prompts.acknowledgeMessage();
    // The text left is in the third row, yet the message names the second: a rebuild checks the
    // other rows too.
    leave(panel->getRow(2).rpmRootText);
    EXPECT_EQ(log.errors, "Error: Maximum pitch is 4 between RPM Roots.\n");
    EXPECT_EQ(prompts.records()[0].text,
              "Error: Invalid settings.\nRow 2, RPM Root: 4000 must be below 4 x the RPM Root of row 1 (1000). "
              "Maximum pitch is 4.\nThe rows keep their previous values.");
    EXPECT_EQ(loopRanges(), "1000:900-1500 ") << "the list stays as it was";
}

TEST_F(SettingsExhaustPanelTest, AnRpmBeyondTheLoopBoundFailsItsRow)
{
    // Eleven digits do not fit a 32-bit int. The error has to quote the text as typed, not a
    // wrapped number.
    fillRow(0, loopFile("a.wav"), "1000", "900", "99999999999");
    CapturedLog log;
    prompts.acknowledgeMessage();
    leave(panel->getRow(0).rpmMaxText);
    EXPECT_EQ(log.errors, "Error: Row 1, RPM Max: 99999999999 is not a number from 0 to 100000.\n");
    EXPECT_TRUE(loops.loops.empty());
}

TEST_F(SettingsExhaustPanelTest, AFileThatDoesNotLoadIsNamedWithWhyAndNothingChanges)
{
    fillRow(0, loopFile("b.wav"), "1400", "1000", "2000");
    leave(panel->getRow(0).rpmMinText);
    ASSERT_EQ(loopRanges(), "1400:1000-2000 ");
    const std::string stereo = folders->file("stereo.wav");
    // 8820 values in two channels are 4410 frames at the accepted 44100 Hz, so the second channel
    // is the reason for the refusal.
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    fillRow(0, stereo, "1400", "1000", "2000");
    prompts.acknowledgeMessage();
    leave(panel->getRow(0).rpmMinText);
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text.utf8_string(),
              "Error: The loop cannot be used.\n" + stereo + ": stereo\nThe rows keep their previous values.");
    EXPECT_EQ(loopRanges(), "1400:1000-2000 ");
    // The picker is put back to the file that the list still uses.
    EXPECT_EQ(panel->getRow(0).filePicker->GetPath().utf8_string(), folders->file("b.wav"));
}

TEST_F(SettingsExhaustPanelTest, EightLoadedLoopsFillSixRows)
{
    const std::string a = loopFile("a.wav");
    // Loop i runs from 1000i + 500 to 1000i + 1600 around the root 1000i + 1000. Its gain of
    // 10^-0.3 comes out as 20 x -0.3 = -6 on the slider.
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(loops.addLoopData(a, 1000.0f * i + 500.0f, 1000.0f * i + 1600.0f, 1000.0f * i + 1000.0f,
                                      std::pow(10.0f, -0.3f), 0.2f));
    EXPECT_TRUE(panel->refreshFromSettings(loops));
    for (int r = 0; r < 6; ++r)
    {
        EXPECT_EQ(texts(r), std::to_string(1000 * r + 1000) + " " + std::to_string(1000 * r + 500) + "-" +
                                std::to_string(1000 * r + 1600));
        EXPECT_EQ(panel->getRow(r).volumeSlider->GetValue(), -6);
        EXPECT_EQ(panel->getRow(r).filePicker->GetPath().utf8_string(), a);
    }
    EXPECT_EQ(loops.loops.size(), 8u) << "the loops without a row stay";

    // The next rebuild keeps what the rows hold.
    leave(panel->getRow(0).rpmRootText);
    // The rebuild takes its loops from the six rows, so the last two are dropped and 0.5 replaces
    // the loaded 0.2.
    EXPECT_EQ(loops.loops.size(), 6u);
    EXPECT_EQ(loops.loops[5].curveAlpha, 0.5f);

    // No loops: the rows stay as they are.
    SteadyLoopSettings none(0);
    // False reports that there was nothing to show.
    EXPECT_FALSE(panel->refreshFromSettings(none));
    EXPECT_EQ(texts(0), "1000 500-1600");
}

TEST_F(SettingsExhaustPanelTest, VolumeSetsTheGainOfEveryLoopWithARow)
{
    fillRow(0, loopFile("a.wav"), "1000", "900", "1500");
    fillRow(1, loopFile("b.wav"), "1400", "1000", "2000");
    leave(panel->getRow(0).rpmRootText);
    ASSERT_EQ(loops.loops.size(), 2u);
    // The gain is 10^(value / 20): -6 gives 10^-0.3, about 0.50, and 15 gives 10^0.75, about 5.62.
    // Moving a slider changes the loop of its own row, so loop 0 stays at 1.
    moveSlider(panel->getRow(1).volumeSlider, -6);
    EXPECT_EQ(loops.loops[0].gain, 1.0f);
    EXPECT_FLOAT_EQ(loops.loops[1].gain, std::pow(10.0f, -0.3f));
    moveSlider(panel->getRow(0).volumeSlider, 15);
    EXPECT_FLOAT_EQ(loops.loops[0].gain, std::pow(10.0f, 0.75f));
}

TEST_F(SettingsExhaustPanelTest, AnImportNamesOnlyTheRefusedFilesAndItsRowsShowWhatTheyShowedBefore)
{
    fillRow(0, loopFile("x.wav"), "1000", "900", "1200");
    leave(panel->getRow(0).rpmMaxText);
    ASSERT_EQ(loopRanges(), "1000:900-1200 ");
    const std::string a = loopFile("a_1000rpm.wav");
    const std::string stereo = folders->file("b_1500rpm.wav");
    // The refused files sit between good ones and fail for different reasons, so the check has to
    // go on past the first failure and leave a, c and e out of the message.
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    const std::string c = loopFile("c_2000rpm.wav");
    const std::string rate = folders->file("d_2500rpm.wav");
    writeFileBytes(rate, pcm16Wav(std::vector<int16_t>(4800), 1, 48000));
    const std::string e = loopFile("e_3000rpm.wav");
    prompts.answerFiles({wxString::FromUTF8(a), wxString::FromUTF8(stereo), wxString::FromUTF8(c),
                         wxString::FromUTF8(rate), wxString::FromUTF8(e)});
    prompts.acknowledgeMessage();
    pressButton(panel->getAddFilesButton());

    ASSERT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(prompts.records()[1].text.utf8_string(),
              "Error: Failed to load files:\n" + stereo + ": stereo\n" + rate +
                  ": 48000 Hz (44100 Hz needed)\nThe loops stay as they were.");
    EXPECT_EQ(loopRanges(), "1000:900-1200 ");
    EXPECT_EQ(texts(0), "1000 900-1200");
    // The drawn text can lag behind the picker's path, hence the wait. Row 0 must show x.wav again
    // and the other rows no imported name.
    for (int r = 0; r < 6; ++r)
        EXPECT_TRUE(waitUntil(
            [&] { return shownPickerText(panel->getRow(r).filePicker) == (r == 0 ? "x.wav" : "(None)"); }))
            << "row " << r << " shows " << shownPickerText(panel->getRow(r).filePicker);
}

TEST_F(SettingsExhaustPanelTest, ARefusedFileInARowBeingFilledTakesTheRowBackToWhatItShowedBeforeTheFile)
{
    fillRow(0, loopFile("a.wav"), "1000", "900", "1200");
    leave(panel->getRow(0).rpmMaxText);
    ASSERT_EQ(loopRanges(), "1000:900-1200 ");
    const std::string stereo = folders->file("stereo.wav");
    writeFileBytes(stereo, pcm16Wav(std::vector<int16_t>(8820), 2, 44100));
    const ExhaustRowWidgets& row = panel->getRow(1);
    // Choosing through the dialog changes what the picker draws as well as its path, and both have
    // to be undone later.
    ASSERT_TRUE(chooseInPickerDialog(row.filePicker, stereo));
    typeAndLeave(row.rpmRootText, "1500");
    typeAndLeave(row.rpmMinText, "1100");
    // With Max still empty the row is incomplete, so leaving Root and Min raises no message; the
    // file is judged once the last text is left.
    EXPECT_TRUE(prompts.records().empty());
    prompts.acknowledgeMessage();
    typeAndLeave(row.rpmMaxText, "2500");

    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text.utf8_string(),
              "Error: The loop cannot be used.\n" + stereo + ": stereo\nThe rows keep their previous values.");
    EXPECT_EQ(row.filePicker->GetPath().utf8_string(), "");
    EXPECT_TRUE(waitUntil([&] { return shownPickerText(row.filePicker) == "(None)"; }))
        << "the picker shows " << shownPickerText(row.filePicker);
    // The texts typed on the way are dropped together with the file.
    EXPECT_EQ(texts(1), " -");
    EXPECT_EQ(texts(0), "1000 900-1200");
    EXPECT_EQ(loopRanges(), "1000:900-1200 ");
}
