/*
 * Checks that the pages and views of both modes agree with a project whichever mode is current
 * when it loads, and that switching modes leaves the saved file byte for byte the same. Each test
 * writes its project and WAV files to the test folder first, then opens the main frame and drives
 * it through loadProject or menu commands. Results are read back from the panels' controls, the
 * views' fields, the log, the message box text or the saved file. For the ramp pickers, the native
 * chooser is asked as well, since its display can differ from the path the wx control holds.
 */
#include "ControlEvents.h"
#include "GuiTest.h"
#include "ProjectFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "support/CapturedLog.h"

#include <wx/filepicker.h>
#include <wx/textctrl.h>

#include <dlfcn.h>

// What a project load and a mode switch leave in the frame: the pages of both
// modes filled from the project, no error for a correct project, no saved value
// changed by a switch, and the files named when a project fails to open.

namespace
{
// The file the picker's native chooser button holds, the one it shows (its
// own path aside): asked of the toolkit's library at run time.
std::string shownFile(wxFilePickerCtrl* picker)
{
    using GetFilename = char* (*)(void*);
    using Free = void (*)(void*);
    // RTLD_DEFAULT searches the libraries already loaded into the process, so the test needs
    // neither GTK headers nor a link to GTK of its own.
    const auto get = reinterpret_cast<GetFilename>(dlsym(RTLD_DEFAULT, "gtk_file_chooser_get_filename"));
    const auto release = reinterpret_cast<Free>(dlsym(RTLD_DEFAULT, "g_free"));
    if (get == nullptr || release == nullptr)
        return "(no chooser)";
    char* name = get(picker->GetPickerCtrl()->GetHandle());
    // The returned string belongs to the caller, so it is copied before it is freed. Null means
    // that no file is chosen; g_free accepts null, so that case needs no branch.
    const std::string shown = name != nullptr ? name : "(None)";
    release(name);
    return shown;
}

class ProjectLoadOrderTest : public GuiTest
{
protected:
    // The event is handled before ProcessWindowEvent returns; the idle run then lets queued
    // follow-up events finish, so callers can check the result at once. The frame must be open.
    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    // The bytes an explicit save writes now.
    std::string savedBytes(const std::string& project)
    {
        // Save overwrites the project file itself, so each call replaces the bytes that an earlier
        // call compared.
        sendCommand(CommandId::Save);
        return readFileBytes(project);
    }

    // The loop project with ramps of a second each, long enough for the spectrum's FFT.
    std::string writeProjectWithRamps()
    {
        // The helper's own ramps hold only ten periods, about 5513 samples at 80 Hz. Both files
        // are overwritten with 44100 samples after the project is written, under the names it
        // already refers to.
        const std::string project = writeLoopProject(folders->path(), "car", true, true);
        for (const char* ramp : {"car_acc.wav", "car_dec.wav"})
            writeFileBytes(folders->file(ramp), pcm16Wav(toPcm16(sineFrames(44100, 44100, {80.0}, 0.5)), 1, 44100));
        return project;
    }

    // Null until a test calls openMainFrame; sendCommand and savedBytes dereference it.
    TessaroFrame* frame = nullptr;
};
}

TEST_F(ProjectLoadOrderTest, AModeSwitchChangesNothingThatIsSaved)
{
    const std::string project = writeProjectWithRamps();
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    // The baseline is the file after a first save, not the one the fixture wrote, so any later
    // difference comes from the mode switch and not from the writer.
    const std::string loaded = savedBytes(project);
    ASSERT_NE(loaded.find("fadeMaxTimeMs=\"100\""), std::string::npos);

    sendCommand(CommandId::ModeGranular);
    EXPECT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "100");
    EXPECT_EQ(savedBytes(project), loaded) << "saved in granular mode";
    sendCommand(CommandId::ModeSteadyLoop);
    EXPECT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "100");
    EXPECT_EQ(savedBytes(project), loaded) << "saved back in steady-loop mode";
}

TEST_F(ProjectLoadOrderTest, ACorrectLoopProjectWithoutStartSoundsOpensWithoutAnError)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    frame = openMainFrame();
    // Capturing starts once the frame is open, so messages from its start-up don't count.
    CapturedLog log;
    ASSERT_TRUE(frame->loadProject(project));
    EXPECT_EQ(log.errors.find("onSetRpmStart"), std::string::npos) << log.errors;
    EXPECT_EQ(log.errors.find("Error"), std::string::npos) << log.errors;
    EXPECT_EQ(frame->getPlayPanel()->getMinRpmText(), 800) << "the loops' range is shown";
    EXPECT_EQ(frame->getPlayPanel()->getMaxRpmText(), 3000);
}

TEST_F(ProjectLoadOrderTest, AGranularProjectOpenedInLoopModeShowsItsRampsAfterTheSwitch)
{
    const std::string project = writeProjectWithRamps();
    frame = openMainFrame();
    // Mode 2 is the steady-loop mode; the load must happen there for the switch below to be what
    // shows the ramps.
    ASSERT_EQ(frame->getMode(), 2);
    ASSERT_TRUE(frame->loadProject(project));

    sendCommand(CommandId::ModeGranular);
    SettingsPanelGranular* granular = frame->getGranularPanel();
    const std::string acc = folders->file("car_acc.wav");
    const std::string dec = folders->file("car_dec.wav");
    EXPECT_EQ(granular->getCurrentFile(0), acc);
    EXPECT_EQ(granular->getCurrentFile(1), dec);
    EXPECT_EQ(granular->getRampPicker(0)->GetPath().utf8_string(), acc);
    EXPECT_EQ(granular->getRampPicker(1)->GetPath().utf8_string(), dec);
    EXPECT_EQ(shownFile(granular->getRampPicker(0)), acc) << "the chooser shows the file";
    EXPECT_EQ(shownFile(granular->getRampPicker(1)), dec);
    EXPECT_FALSE(frame->getCentralPanel()->m_waveView->m_samples.empty()) << "the ramp's wave is drawn";

    // A ramp chosen afterwards is the one shown.
    const std::string other = folders->file("other_acc.wav");
    writeFileBytes(other, pcm16Wav(toPcm16(sineFrames(44100, 44100, {90.0}, 0.5)), 1, 44100));
    pickFile(granular->getRampPicker(0), other);
    runUntilIdle();
    EXPECT_EQ(granular->getCurrentFile(0), other);
    EXPECT_EQ(shownFile(granular->getRampPicker(0)), other);

    // And back: the loops are still shown.
    sendCommand(CommandId::ModeSteadyLoop);
    EXPECT_EQ(frame->getLoopPanel()->getRow(0).filePicker->GetPath().utf8_string(),
              folders->file("car_engine.wav"));
    EXPECT_EQ(frame->getCentralPanel()->m_spectrumView->m_drawState, FrequencyPanel::DRAW_LOOP_CHART);
}

TEST_F(ProjectLoadOrderTest, ALoopProjectOpenedInGranularModeShowsItsLoopsAfterTheSwitch)
{
    const std::string project = writeProjectWithRamps();
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);
    ASSERT_TRUE(frame->loadProject(project));
    EXPECT_EQ(frame->getGranularPanel()->getCurrentFile(0), folders->file("car_acc.wav"));

    sendCommand(CommandId::ModeSteadyLoop);
    EXPECT_EQ(frame->getLoopPanel()->getRow(0).filePicker->GetPath().utf8_string(),
              folders->file("car_engine.wav"));
    EXPECT_EQ(frame->getLoopPanel()->getRow(0).rpmRootText->GetValue(), "1200");
    // The project holds one engine loop and one exhaust loop, yet the chart has a single entry.
    EXPECT_EQ(frame->getCentralPanel()->m_spectrumView->m_loops.size(), 1u) << "the loop chart";
}

TEST_F(ProjectLoadOrderTest, AProjectThatFailsToOpenNamesTheFilesAndWhy)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    const std::string engine = folders->file("car_engine.wav");
    // The project is written first, while the engine WAV is still mono and loads. The file is then
    // replaced by 800 interleaved samples, 400 stereo frames of silence, so that only opening it
    // in the frame fails.
    writeFileBytes(engine, pcm16Wav(std::vector<int16_t>(800), 2, 44100));
    frame = openMainFrame();
    // Both answers are queued before the command, which runs its dialogs before it returns. Record
    // 0 is then the file prompt and record 1 the error box.
    prompts.answerFiles({wxString::FromUTF8(project)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::Open);
    ASSERT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(prompts.records()[1].text.utf8_string(), project +
                                                           "\nError loading file. \nMode selected: LOOP"
                                                           "\nFiles that failed:\n" +
                                                           engine + ": stereo\nSee Log for details.");
}
