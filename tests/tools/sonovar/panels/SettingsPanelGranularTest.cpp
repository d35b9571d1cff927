/*
 * Checks how two rows of controls, one for an acceleration ramp and one for a deceleration ramp,
 * write to their own settings objects. The first fixture runs the panel without a main frame and
 * sends it hand-made picker and spin events, so tests can compare the settings directly. The
 * second opens the main frame in granular mode and works the file dialog, to see what the picker
 * draws. In both, a file that fails to load leaves the row with the ramp it had.
 */
#include "GuiTest.h"
#include "NativeFilePicker.h"
#include "RampFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "support/CapturedLog.h"
#include "support/TestSupport.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/checkbox.h>
#include <wx/filepicker.h>
#include <wx/frame.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

namespace
{
constexpr int kAcc = SettingsPanelGranular::kAcc;
constexpr int kDec = SettingsPanelGranular::kDec;

// The panel in a frame of its own: without the main frame it loads ramps and
// writes their settings, and shows nothing.
class SettingsPanelGranularTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal failure in the base SetUp ends that function alone, so it is tested for before
        // any window is made.
        if (HasFatalFailure())
            return;
        host = openHostFrame(wxSize(700, 500));
        panel = new SettingsPanelGranular(host, nullptr, &acc, &dec, prompts);
        // Makes the rows before the frame is shown and the tests reach for their controls.
        panel->createControls();
        showAndWait(host);
        rampPath = folders->file("ramp.wav");
        // This chirp loads as 44100 samples, one second. Tests that cut grains pass the same 1.0,
        // 100 and 150 so that the cuts match the recording.
        writeRampWav(rampPath, harmonicChirp(1.0, 100.0, 150.0));
    }

    // The picker takes a path and tells the panel, as after a choice in its dialog.
    void choose(int rampType, const std::string& path)
    {
        wxFilePickerCtrl* picker = panel->getRampPicker(rampType);
        // SetPath sends no event, so the change event is built by hand. ProcessEvent runs the
        // handler before it returns, and a test can check the result right after the call.
        picker->SetPath(wxString::FromUTF8(path));
        wxFileDirPickerEvent event(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), picker->GetPath());
        picker->GetEventHandler()->ProcessEvent(event);
    }

    void spin(wxSpinCtrl* control, int value)
    {
        // SetValue is silent as well. The event carries the same value as the control, so a
        // handler may read either.
        control->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, control->GetId());
        event.SetEventObject(control);
        event.SetPosition(value);
        control->GetEventHandler()->ProcessEvent(event);
    }

    wxFrame* host = nullptr;
    SettingsPanelGranular* panel = nullptr;
    GranularSynthesisSettings acc{0};
    GranularSynthesisSettings dec{1};
    std::string rampPath;
};
}

TEST_F(SettingsPanelGranularTest, ANewPanelShowsTheDefaults)
{
    EXPECT_TRUE(panel->getAutoFilterGrains()->GetValue());
    EXPECT_EQ(panel->getAutoFilterGrains()->GetLabel(), "Auto-Filter Grains");
    EXPECT_TRUE(panel->getRampRadio(kAcc)->GetValue());
    EXPECT_FALSE(panel->getRampRadio(kDec)->GetValue());
    EXPECT_EQ(panel->getRampRadio(kAcc)->GetLabel(), "Acceleration");
    EXPECT_EQ(panel->getRampRadio(kDec)->GetLabel(), "Deceleration");
    EXPECT_EQ(panel->m_rampType, 0);
    for (int ramp : {kAcc, kDec})
    {
        EXPECT_EQ(panel->getWindowGrainsControl(ramp)->GetValue(), 3);
        EXPECT_EQ(panel->getWindowGrainsControl(ramp)->GetMin(), 0);
        EXPECT_EQ(panel->getWindowGrainsControl(ramp)->GetMax(), 5);
        EXPECT_EQ(panel->getFadeSamplesControl(ramp)->GetValue(), 20);
        EXPECT_EQ(panel->getFadeSamplesControl(ramp)->GetMin(), 1);
        EXPECT_EQ(panel->getFadeSamplesControl(ramp)->GetMax(), 500);
        EXPECT_FALSE(panel->getDisableAutoFeedback(ramp)->GetValue());
        EXPECT_EQ(panel->getDisableAutoFeedback(ramp)->GetLabel(), "Disable Auto-feedback");
        // Both pickers have the same id, so the id alone cannot tell the two rows apart.
        EXPECT_EQ(panel->getRampPicker(ramp)->GetId(), 8100);
        EXPECT_FALSE(panel->getInfoText(ramp)->IsEditable());
        EXPECT_EQ(panel->getRampPicker(ramp)->GetPath(), "");
        // Every control fits the panel's width: nothing is cut off.
        EXPECT_LE(panel->getDisableAutoFeedback(ramp)->GetRect().GetRight(), panel->GetClientSize().x);
        // A control narrower than its best size could cut off its digits.
        EXPECT_GE(panel->getFadeSamplesControl(ramp)->GetSize().x,
                  panel->getFadeSamplesControl(ramp)->GetBestSize().x);
    }
}

TEST_F(SettingsPanelGranularTest, EachRowWritesItsOwnRamp)
{
    // The deceleration row while "Acceleration" is selected.
    spin(panel->getFadeSamplesControl(kDec), 45);
    EXPECT_EQ(dec.crossfade, 45);
    EXPECT_EQ(dec.windowSize, 3);
    // The untouched values are compared too, which would catch a handler that writes to the
    // selected ramp instead of the row's own.
    EXPECT_EQ(acc.crossfade, 20);

    spin(panel->getWindowGrainsControl(kAcc), 5);
    EXPECT_EQ(acc.windowSize, 5);
    EXPECT_EQ(acc.crossfade, 20);
    EXPECT_EQ(dec.windowSize, 3);

    spin(panel->getWindowGrainsControl(kDec), 0);
    EXPECT_EQ(dec.windowSize, 0) << "no neighbours is a valid window";
}

TEST_F(SettingsPanelGranularTest, AChosenFileBecomesTheRampAndShowsItsFormat)
{
    choose(kAcc, rampPath);
    EXPECT_EQ(acc.samples.size(), 44100u);
    EXPECT_EQ(acc.sourceFileName, rampPath);
    EXPECT_EQ(panel->getCurrentFile(kAcc), rampPath);
    EXPECT_EQ(panel->getInfoText(kAcc)->GetValue(), wxString::FromUTF8(acc.formatText));
    EXPECT_NE(acc.formatText, "");
    EXPECT_TRUE(panel->getRampRadio(kAcc)->GetValue());
    EXPECT_TRUE(dec.samples.empty());
}

TEST_F(SettingsPanelGranularTest, ADecelerationFileSelectsDeceleration)
{
    choose(kDec, rampPath);
    EXPECT_EQ(dec.samples.size(), 44100u);
    EXPECT_TRUE(panel->getRampRadio(kDec)->GetValue());
    EXPECT_FALSE(panel->getRampRadio(kAcc)->GetValue());
    // Choosing a file also switches the ramp being edited: 0 for acceleration, 1 for deceleration.
    EXPECT_EQ(panel->m_rampType, 1);
    EXPECT_TRUE(acc.samples.empty());
}

TEST_F(SettingsPanelGranularTest, TheSameFileAgainKeepsDataAndGrains)
{
    choose(kAcc, rampPath);
    cutChirpIntoGrains(acc, 1.0, 100.0, 150.0);
    acc.baseFrequencyTags[1000] = 101.0f;
    const size_t grains = acc.grains.size();
    // A marker in the loaded data: reading the file again would overwrite it, and would also drop
    // the tag set above.
    acc.samples[0] = 1234;

    choose(kAcc, rampPath);
    EXPECT_EQ(acc.grains.size(), grains);
    EXPECT_EQ(acc.samples[0], 1234) << "not reloaded";
    EXPECT_EQ(acc.baseFrequencyTags.size(), 1u);
}

TEST_F(SettingsPanelGranularTest, AFileThatFailsLeavesTheRampAsThePickerSays)
{
    choose(kAcc, rampPath);
    // Grains, filtered grains, a tag and a crossfade other than the default give the failed load
    // something to lose in each field compared below.
    cutChirpIntoGrains(acc, 1.0, 100.0, 150.0, true);
    acc.baseFrequencyTags[1000] = 101.0f;
    acc.crossfade = 33;
    const GranularSynthesisSettings before = acc;
    // Two empty containers would compare equal and prove nothing about filterGrains.
    ASSERT_FALSE(acc.filterGrains.empty());

    const std::string broken = folders->file("broken.wav");
    writeFileBytes(broken, "RIFF, but not really");
    CapturedLog log;
    prompts.acknowledgeMessage();
    choose(kAcc, broken);

    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "Ramp file cannot be loaded.\n" + wxString::FromUTF8(broken) + ": not a readable WAV or Ogg Vorbis file");
    EXPECT_EQ(prompts.records()[0].caption, "Warning");
    EXPECT_TRUE(prompts.records()[0].style & wxICON_EXCLAMATION);
    // choose() has already put the broken path into the picker, so the panel has to set the old
    // one back.
    EXPECT_EQ(panel->getRampPicker(kAcc)->GetPath(), wxString::FromUTF8(rampPath));
    EXPECT_EQ(panel->getCurrentFile(kAcc), rampPath);
    EXPECT_NE(log.errors.find("SettingsPanelGranular::setSoundFile: Error load ramp currentRampFile: " + broken),
              std::string::npos);
    EXPECT_TRUE(log.hasLog("SettingsPanelGranular::onSelectAccRampFile: Error: " + broken));

    EXPECT_EQ(acc.samples, before.samples);
    EXPECT_EQ(acc.sourceFileName, before.sourceFileName);
    EXPECT_EQ(acc.grains.size(), before.grains.size());
    EXPECT_EQ(acc.baseFrequencyTags, before.baseFrequencyTags);
    EXPECT_EQ(acc.filterGrains, before.filterGrains);
    EXPECT_EQ(acc.crossfade, 33);
}

TEST_F(SettingsPanelGranularTest, ALoadedFileKeepsTheRampsGeneratorSettings)
{
    // These differ from the defaults of 3 and 20, so a load that reset them would be noticed.
    acc.windowSize = 4;
    acc.crossfade = 50;
    acc.fftWindowSize = 8192;
    acc.baseFrequencyTags[10] = 80.0f;
    choose(kAcc, rampPath);
    EXPECT_EQ(acc.windowSize, 4);
    EXPECT_EQ(acc.crossfade, 50);
    EXPECT_EQ(acc.fftWindowSize, 8192);
    EXPECT_TRUE(acc.baseFrequencyTags.empty()) << "a new recording starts without tags";
}

TEST_F(SettingsPanelGranularTest, AnEmptyChoiceOnlyLogs)
{
    CapturedLog log;
    // An empty path raises no message box, and each row logs under the name of its own handler.
    choose(kAcc, "");
    choose(kDec, "");
    EXPECT_TRUE(log.hasLog("SettingsPanelGranular::onSelectAccRampFile: Error\n"));
    EXPECT_TRUE(log.hasLog("SettingsPanelGranular::onSelectDecRampFile: Error\n"));
    EXPECT_TRUE(prompts.records().empty());
}

TEST_F(SettingsPanelGranularTest, ResetEmptiesTheEditedRampsGrainsAndBothRows)
{
    choose(kAcc, rampPath);
    // The order matters: the last file chosen makes deceleration the edited ramp, and
    // resetGranular empties the grains of that ramp. Choosing acceleration last would turn the
    // expectations for acc and dec around.
    choose(kDec, rampPath);
    cutChirpIntoGrains(dec, 1.0, 100.0, 150.0);
    cutChirpIntoGrains(acc, 1.0, 100.0, 150.0);
    panel->resetGranular();
    EXPECT_TRUE(dec.grains.empty()) << "the ramp being edited";
    EXPECT_EQ(dec.rpmMin, 0.0f);
    EXPECT_EQ(dec.rpmMax, 0.0f);
    EXPECT_FALSE(acc.grains.empty());
    for (int ramp : {kAcc, kDec})
    {
        EXPECT_EQ(panel->getInfoText(ramp)->GetValue(), "");
        EXPECT_EQ(panel->getRampPicker(ramp)->GetPath(), "");
        EXPECT_EQ(panel->getCurrentFile(ramp), "");
    }
}

TEST_F(SettingsPanelGranularTest, AProjectsRampFileIsShownWithoutLoading)
{
    // The path and format text are shown as given and no samples are read, so the file does not
    // have to exist.
    EXPECT_TRUE(panel->showRampFile(kDec, "/ramps/dec.wav", "16bit mono (2 sec)"));
    EXPECT_EQ(panel->getRampPicker(kDec)->GetPath(), "/ramps/dec.wav");
    EXPECT_EQ(panel->getInfoText(kDec)->GetValue(), "16bit mono (2 sec)");
    EXPECT_EQ(panel->getCurrentFile(kDec), "/ramps/dec.wav");
    EXPECT_TRUE(dec.samples.empty());
    // The comparison goes by path: the call still returns true, but the new format text is
    // ignored.
    EXPECT_TRUE(panel->showRampFile(kDec, "/ramps/dec.wav", "other"));
    EXPECT_EQ(panel->getInfoText(kDec)->GetValue(), "16bit mono (2 sec)") << "the same file changes nothing";
}

namespace
{
// The panel in the main frame, in granular mode.
class SettingsPanelGranularFrameTest : public GuiTest
{
protected:
    // Opens a main frame of the given size, switches its mode through the menu command and returns
    // its panel. The panel belongs to the frame, so the pointer must not be used after
    // closeMainFrame().
    SettingsPanelGranular* openGranularFrame(const wxSize& size)
    {
        MainFrameOptions options;
        options.position = wxPoint(0, 0);
        options.size = size;
        TessaroFrame* frame = openMainFrame(options);
        wxCommandEvent command(wxEVT_MENU, CommandId::ModeGranular);
        frame->ProcessWindowEvent(command);
        // Lets events still pending from the switch be handled before the panel is used.
        runUntilIdle();
        return frame->getGranularPanel();
    }
};
}

TEST_F(SettingsPanelGranularFrameTest, ARampChosenInItsDialogIsShownByThePicker)
{
    const std::string accPath = folders->file("car_acc.wav");
    const std::string decPath = folders->file("car_dec.wav");
    writeRampWav(accPath, harmonicChirp(1.0, 100.0, 150.0));
    writeRampWav(decPath, harmonicChirp(1.0, 150.0, 100.0));
    const std::string broken = folders->file("broken.wav");
    writeFileBytes(broken, "RIFF, but not really");

    for (const wxSize& size : {wxSize(1600, 1000), wxSize(1280, 800)})
    {
        // Adds the window size to failure messages, which would otherwise look the same for both
        // passes.
        SCOPED_TRACE(testing::Message() << size.x << " x " << size.y);
        SettingsPanelGranular* panel = openGranularFrame(size);
        ASSERT_NE(panel, nullptr);
        const struct
        {
            int ramp;
            // Refers to the strings declared above, which outlive this array.
            const std::string& path;
            const char* shown;
        } choices[] = {{kAcc, accPath, "car_acc.wav"}, {kDec, decPath, "car_dec.wav"}};
        for (const auto& choice : choices)
        {
            wxFilePickerCtrl* picker = panel->getRampPicker(choice.ramp);
            // Works the dialog itself, unlike choose() in the other fixture, so the picker's own
            // drawing is covered.
            ASSERT_TRUE(chooseInPickerDialog(picker, choice.path));
            EXPECT_EQ(panel->getCurrentFile(choice.ramp), choice.path) << "the ramp is loaded";
            EXPECT_NE(panel->getInfoText(choice.ramp)->GetValue(), "");
            // The name may be drawn some time after the ramp is loaded, so the test waits for it
            // instead of reading it once.
            EXPECT_TRUE(waitUntil([&] { return shownPickerText(picker) == choice.shown; }))
                << "the picker shows " << shownPickerText(picker);
        }

        // A file that does not load: the picker shows the ramp it had.
        prompts.acknowledgeMessage();
        wxFilePickerCtrl* picker = panel->getRampPicker(kAcc);
        ASSERT_TRUE(chooseInPickerDialog(picker, broken));
        // The panel's file and the name drawn by the picker are checked separately, because one
        // can be right while the other still shows the broken file.
        EXPECT_EQ(panel->getCurrentFile(kAcc), accPath);
        EXPECT_TRUE(waitUntil([&] { return shownPickerText(picker) == "car_acc.wav"; }))
            << "the picker shows " << shownPickerText(picker);

        // A new project empties both pickers.
        panel->resetGranular();
        for (int ramp : {kAcc, kDec})
            EXPECT_TRUE(waitUntil([&] { return shownPickerText(panel->getRampPicker(ramp)) == "(None)"; }))
                << "the picker shows " << shownPickerText(panel->getRampPicker(ramp));
        // Ends the pass together with its panel and pickers, so that the next size starts with a
        // new frame and empty rows.
        closeMainFrame();
    }
}
