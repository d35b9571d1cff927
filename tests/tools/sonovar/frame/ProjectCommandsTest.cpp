/*
 * Runs the project menu commands of the window from start to end: open, new, save, auto-save, save
 * as, export and import, in steady-loop and granular mode. A test writes its files, opens the
 * window, queues answers in prompts and sends a command; then it compares the recorded prompts,
 * the frame's state and the bytes on disk. Prompts are recorded in the order shown, so the index
 * given to record() counts dialogs and boxes from the start of the test. Saved projects are mostly
 * judged by loading them afresh, apart from what the window holds in memory.
 */
#include "ControlEvents.h"
#include "GuiTest.h"
#include "ProjectFixtures.h"
#include "tools/sonovar/panels/LoadPanelTestSupport.h"

#include "base/xml/DomXMLFile.h"
#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/PreprocessingPanel.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/StartStopPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/WavePanel.h"
#include "synthesis/StaticSoundSettings.h"
#include "sonovar/views/ToolLogger.h"
#include "synthesis/LoadSimulationSettings.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filepicker.h>
#include <wx/spinctrl.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/slider.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <unistd.h>

namespace
{
// Follows the project path and a dash in the title of a named project, and is the whole title of
// an untitled one.
const std::string kTitle = "KORVEL Sonovar Tool 10.0.1";
const wxString kProjectWildcard = "KORVEL Sonovar Project (*.kvtp)|*.kvtp";
const wxString kRuntimeWildcard = "KORVEL Sonovar (*.kvt)|*.kvt";

class ProjectCommandsTest : public GuiTest
{
protected:
    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    const ScriptedUserPrompts::Record& record(size_t index)
    {
        // A failed index check must still return a reference, and a fatal assertion cannot be used
        // in a function that returns a value. The empty record is static so that the reference
        // outlives the call.
        static const ScriptedUserPrompts::Record none(PromptKind::MessageBox, "", "", 0, nullptr);
        EXPECT_LT(index, prompts.records().size()) << "no prompt " << index;
        return index < prompts.records().size() ? prompts.records()[index] : none;
    }

    // The project as a fresh load in any mode reads it.
    static std::unique_ptr<ProjectData> reload(const std::string& path, bool* complete = nullptr)
    {
        // Loads into a new object, so values that exist only in the window's memory cannot make a
        // test pass. When complete is given, it tells whether every part loaded.
        std::unique_ptr<ProjectData> project(new ProjectData());
        EXPECT_TRUE(loadKVTP(path, 0, false, *project, complete)) << path;
        return project;
    }

    // The point at load in settings, or null.
    static const LoadPoint* pointAt(const LoadSimulationRuntimeSettings& settings, float load)
    {
        // The exact comparison works because the value looked for comes from the same settings.
        // The pointer leads into the list in settings, so a project loaded for the check has to be
        // kept alive while it is used.
        for (const LoadPoint& point : settings.loadPoints)
        {
            if (point.load == load)
                return &point;
        }
        return nullptr;
    }

    TessaroFrame* frame = nullptr;
};
}

TEST_F(ProjectCommandsTest, OpenInTheWrongModeWarnsAndARecentFileLoadsInTheRightOne)
{
    // Loops, and ramps whose recordings are gone: nothing for the granular mode.
    const std::string project = writeLoopProject(folders->path(), "car", false, true);
    std::filesystem::remove(folders->file("car_acc.wav"));
    std::filesystem::remove(folders->file("car_dec.wav"));
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);

    // One command shows two prompts here: the file dialog is record 0 and the warning is record 1.
    prompts.answerFiles({wxString::FromUTF8(project)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::Open);
    EXPECT_EQ(record(0).kind, PromptKind::FileDialog);
    EXPECT_EQ(record(0).caption, "Open Project File");
    EXPECT_EQ(record(0).text, kProjectWildcard);
    EXPECT_EQ(record(0).style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(record(0).parent, frame);
    EXPECT_EQ(record(1).kind, PromptKind::MessageBox);
    EXPECT_EQ(record(1).caption, "Warning");
    EXPECT_EQ(record(1).style, wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(record(1).parent, nullptr);
    EXPECT_EQ(record(1).text.utf8_string(),
              project + "\nError loading file. \nMode selected: GRANULAR\nFiles that failed:\n" +
                  folders->file("car_acc.wav") + ": file not found\n" + folders->file("car_dec.wav") +
                  ": file not found\nSee Log for details.");
    EXPECT_EQ(frame->getProjectPath(), "") << "a project that failed leaves the frame untitled";
    EXPECT_EQ(frame->GetTitle(), kTitle);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Ready");
    ASSERT_EQ(frame->getFileHistory()->GetCount(), 1u) << "the attempt joins the recent files";
    EXPECT_EQ(frame->getFileHistory()->GetHistoryFile(0).utf8_string(), project);

    // The first recent file, in the mode the project is made for; what the
    // mode does not need is missing.
    sendCommand(CommandId::ModeSteadyLoop);
    // A recent file opens without a dialog, so the one prompt is the box about the missing ramps,
    // record 2. In this mode their loss is a notice and not a failure.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::FirstRecentFile);
    EXPECT_TRUE(record(2).text.Contains("Some parts of the project could not be loaded: acceleration ramp, "
                                        "deceleration ramp."))
        << record(2).text;
    EXPECT_EQ(frame->getProjectPath(), project);
    EXPECT_EQ(frame->GetTitle().utf8_string(), project + " - " + kTitle);
    ASSERT_EQ(frame->getEngineLoops()->loops.size(), 1u);
    EXPECT_EQ(frame->getEngineLoops()->loops[0].rpmRoot, 1200.0f);
    // The fade time comes from the project and has to reach both the text field and the value used
    // for playing.
    EXPECT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "100");
    EXPECT_EQ(*frame->getFadeMaxTimeMs(), 100u);
    // Opening the same file a second time must not add a second entry.
    EXPECT_EQ(frame->getFileHistory()->GetCount(), 1u);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Ready");
}

TEST_F(ProjectCommandsTest, NewAsksBeforeReplacingAFileAndACancelChangesNothing)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    // The bytes of the first project are the measure for the whole test: neither the cancelled nor
    // the accepted New may touch this file.
    const std::string bytes = readFileBytes(project);
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));

    // A cancelled dialog has to leave the name and the loaded loop as they were, so clearing the
    // model before asking would fail here.
    prompts.cancelFiles();
    sendCommand(CommandId::New);
    EXPECT_EQ(record(0).caption, "Project File");
    EXPECT_EQ(record(0).text, kProjectWildcard);
    EXPECT_EQ(record(0).style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT) << "an existing file is replaced only when agreed";
    EXPECT_EQ(frame->getProjectPath(), project);
    EXPECT_EQ(frame->getEngineLoops()->loops.size(), 1u);

    const std::string fresh = folders->file("fresh.kvtp");
    prompts.answerFiles({wxString::FromUTF8(fresh)});
    sendCommand(CommandId::New);
    EXPECT_EQ(frame->getProjectPath(), fresh);
    EXPECT_EQ(frame->GetTitle().utf8_string(), fresh + " - " + kTitle);
    EXPECT_TRUE(frame->getEngineLoops()->loops.empty());
    // The mode number of steady loops, which a new project starts in here.
    EXPECT_EQ(frame->getMode(), 2);
    EXPECT_FALSE(pathExists(fresh)) << "the file comes at the first save";
    EXPECT_EQ(readFileBytes(project), bytes);

    // No edit is made before the tick, so the auto-save has to write a project that has a name but
    // no file yet.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_TRUE(pathExists(fresh)) << "the auto-save writes the new project";
    EXPECT_EQ(readFileBytes(project), bytes);
}

TEST_F(ProjectCommandsTest, ASaveDuringAnEqualizerSoloWritesWhatTheDesignerSetAndKeepsTheSolo)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    LoadSimulationPanel* load = frame->getEngineLoadPanel();
    // The slider works in percent: 40 is a drive of 0.4 in the settings. It is set before the
    // Solo, which then puts 0 into the sound's settings while the designer's value has to be
    // remembered elsewhere.
    slide(load->getDriveSlider(LoadSimulationEditor::DistortionBand::Low), 40);
    tick(load->getEqualizerSoloBox(), true);
    // The edits above apply to the selected load point, so the same load value finds that point in
    // the live settings and in the saved file.
    const float point = load->getEditor().getSelectedLoad();
    ASSERT_NE(pointAt(*frame->getEngineLoad(), point), nullptr);
    ASSERT_EQ(pointAt(*frame->getEngineLoad(), point)->driveLow, 0.0f) << "the Solo silences the distortion";

    sendCommand(CommandId::Save);
    EXPECT_TRUE(prompts.records().empty());
    // Written from the live settings, the file would hold a drive of 0. The value 0.4 shows that
    // the save takes the designer's settings, and the checks after it that the Solo is back in the
    // box, in the editor and in the sound.
    std::unique_ptr<ProjectData> saved = reload(project);
    const LoadPoint* written = pointAt(saved->load, point);
    ASSERT_NE(written, nullptr);
    EXPECT_FLOAT_EQ(written->driveLow, 0.4f);
    EXPECT_TRUE(load->getEqualizerSoloBox()->GetValue()) << "the Solo goes on";
    EXPECT_TRUE(load->getEditor().getBoxes().equalizerSolo);
    EXPECT_EQ(pointAt(*frame->getEngineLoad(), point)->driveLow, 0.0f);

    // The auto-save alike.
    slide(load->getDriveSlider(LoadSimulationEditor::DistortionBand::Low), 60);
    frame->getAutoSaveTimer()->Notify();
    std::unique_ptr<ProjectData> autoSaved = reload(project);
    ASSERT_NE(pointAt(autoSaved->load, point), nullptr);
    EXPECT_FLOAT_EQ(pointAt(autoSaved->load, point)->driveLow, 0.6f);
    EXPECT_TRUE(load->getEditor().getBoxes().equalizerSolo);
}

TEST_F(ProjectCommandsTest, AFadeTextOfZeroOrLettersSavesTheDefaultFadeTime)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    // A number at the start of the text counts, so "75ms" gives 75. Text without one, an empty
    // field and zero fall back to 3000 milliseconds.
    const struct
    {
        const char* text;
        int saved;
    } cases[] = {{"0", 3000}, {"fast", 3000}, {"", 3000}, {"250", 250}, {"75ms", 75}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        // ChangeValue sends no event, so a save has to read the field itself to see the new text.
        frame->getPlayPanel()->fadeText->ChangeValue(c.text);
        sendCommand(CommandId::Save);
        EXPECT_EQ(reload(project)->fadeMaxTimeMs, c.saved);
    }
}

TEST_F(ProjectCommandsTest, AProjectLoadedInPartKeepsWhatDidNotLoadAndExportsNothing)
{
    const std::string project = writeLoopProject(folders->path(), "car", true);
    // The exhaust recording goes and the engine loop stays, so the parts needed by the starting
    // mode are complete and the project counts as open.
    std::filesystem::remove(folders->file("car_exhaust.wav"));
    // Taken before the window opens. What a save writes is compared with these bytes, so even a
    // changed space or attribute order would be noticed.
    const std::string bytes = readFileBytes(project);
    frame = openMainFrame();

    prompts.answerFiles({wxString::FromUTF8(project)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::Open);
    EXPECT_EQ(frame->getProjectPath(), project) << "the parts the mode needs loaded";
    EXPECT_EQ(record(1).caption, "Warning");
    EXPECT_EQ(record(1).text.utf8_string(),
              project + "\nSome parts of the project could not be loaded: exhaust loops. \n"
                        "Saving keeps them as they are in the file until you replace them. \nFiles that failed:\n" +
                  folders->file("car_exhaust.wav") + ": file not found\nSee Log for details.");
    EXPECT_FALSE(frame->isAutoSaveHeld()) << "nothing is lost by an auto-save";
    EXPECT_FALSE(frame->hasUnsavedChanges()) << "what did not load is no change";
    // The pages of the other mode, filled from the model, replace nothing.
    sendCommand(CommandId::ModeGranular);
    sendCommand(CommandId::ModeSteadyLoop);
    EXPECT_FALSE(frame->hasUnsavedChanges()) << "a mode switch changed what a save writes";

    // One value changed: the file changes in that value only, by the auto-save and by Save.
    const std::string fadeBefore = "fadeMaxTimeMs=\"100\"";
    ASSERT_NE(bytes.find(fadeBefore), std::string::npos);
    // Two values, so that each way of saving has something to write: the first digit sends 250
    // through the auto-save and 300 through the Save command.
    for (const char* fade : {"250", "300"})
    {
        SCOPED_TRACE(fade);
        frame->getPlayPanel()->fadeText->ChangeValue(fade);
        if (fade[0] == '2')
            frame->getAutoSaveTimer()->Notify();
        else
            sendCommand(CommandId::Save);
        // Built from the original bytes at each pass, so for 300 the search text with 100 is found
        // again although the file now says 250.
        std::string expected = bytes;
        expected.replace(expected.find(fadeBefore), fadeBefore.size(), std::string("fadeMaxTimeMs=\"") + fade + "\"");
        EXPECT_TRUE(readFileBytes(project) == expected) << readFileBytes(project);
    }
    EXPECT_EQ(prompts.records().size(), 2u) << "the saves ask nothing";

    // The export names what did not load and writes no runtime file.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_EQ(record(2).caption, "Info");
    EXPECT_EQ(record(2).text.utf8_string(),
              "\nThese parts of the project did not load:\nexhaust loops\n" +
                  folders->file("car_exhaust.wav") + ": file not found\nNo file exported.");
    EXPECT_FALSE(pathExists(folders->file("car.kvt")));

    // Back in place, the recording loads with its load simulation.
    writeSineLoopWav(folders->file("car_exhaust.wav"), 50.0);
    bool complete = false;
    EXPECT_EQ(reload(project, &complete)->exhaustLoops.loops.size(), 1u);
    EXPECT_TRUE(complete);
}

// Opened in granular mode without its engine loop, then shown in steady-loop
// mode: the empty loop page replaces nothing, and a save keeps the loop.
TEST_F(ProjectCommandsTest, AMissingEngineLoopSurvivesASwitchToSteadyLoopMode)
{
    // The ramps are needed this time, because the project has to open in granular mode without its
    // engine loop.
    const std::string project = writeLoopProject(folders->path(), "car", false, true);
    std::filesystem::remove(folders->file("car_engine.wav"));
    const std::string bytes = readFileBytes(project);
    frame = openMainFrame();
    sendCommand(CommandId::ModeGranular);
    prompts.answerFiles({wxString::FromUTF8(project)});
    // Queued answers are used in order, so these two have to follow the order in which the boxes
    // appear.
    prompts.acknowledgeMessage(); // the short ramp is smaller than the FFT size
    prompts.acknowledgeMessage(); // the engine loops did not load
    sendCommand(CommandId::Open);
    ASSERT_EQ(frame->getProjectPath(), project);
    // The switch shows a loop page without rows for a loop that is still in the file. Had the
    // empty page been taken for the designer's wish, the save below would delete the loop.
    sendCommand(CommandId::ModeSteadyLoop);
    EXPECT_FALSE(frame->hasUnsavedChanges()) << "the empty loop page counts as a change";
    sendCommand(CommandId::Save);
    EXPECT_TRUE(readFileBytes(project) == bytes) << readFileBytes(project);
}

TEST_F(ProjectCommandsTest, AFailedAutoSaveIsShownOnceUntilASaveSucceeds)
{
    frame = openMainFrame();
    // The folder does not exist, so a save into it fails. The path is set directly, since the file
    // dialog plays no part in this test.
    const std::string folder = folders->file("no such folder");
    const std::string project = folder + "/car.kvtp";
    frame->setProjectPath(project);
    prompts.acknowledgeMessage();
    sendCommand(CommandId::Save);
    EXPECT_EQ(record(0).caption, "Warning");
    EXPECT_EQ(record(0).style, wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(record(0).text.utf8_string(), project + "\nError saving file. \nSee Log for details.");

    const std::string failedText = project + "\nError auto-saving file. \nSee Log for details.";
    // The failed Save before this does not count as the auto-save's warning; the first failed tick
    // still gets a box with its own text.
    prompts.acknowledgeMessage();
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(record(1).caption, "Warning");
    EXPECT_EQ(record(1).style, wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(record(1).text.utf8_string(), failedText);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Auto-Save failed");
    // The log view receives its lines later than the command returns, so the test waits for the
    // text.
    EXPECT_TRUE(waitUntil([&] {
        return frame->getLogView()->GetValue().Contains(wxString::FromUTF8("Saving... '" + project + "' Error"));
    }));

    // No answer is queued for this tick. The failure is reported in the status bar alone, because
    // a box at each interval would stop the designer's work.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(prompts.records().size(), 2u) << "one box until a save succeeds";
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Auto-Save failed");

    // Written again: the status says so, and the next failure is shown again.
    std::filesystem::create_directories(folder);
    // A save that succeeds clears the status text and also the memory that a box was shown, so the
    // next failure is announced again.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_TRUE(pathExists(project));
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Ready");
    const std::string elsewhere = folders->file("gone/car.kvtp");
    frame->setProjectPath(elsewhere);
    prompts.acknowledgeMessage();
    frame->getAutoSaveTimer()->Notify();
    ASSERT_EQ(prompts.records().size(), 3u);
    EXPECT_EQ(record(2).text.utf8_string(), elsewhere + "\nError auto-saving file. \nSee Log for details.");
}

TEST_F(ProjectCommandsTest, ASaveAsThatFailsKeepsTheProjectWhereItWas)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    const std::string before = readFileBytes(project);
    // This pending change tells later whether the auto-save writes the open project with its
    // current values.
    frame->getPlayPanel()->fadeText->ChangeValue("250");

    // A folder that is a regular file: nothing can be written under it.
    writeFileBytes(folders->file("blocked"), "a file");
    const std::string failed = folders->file("blocked/copy.kvtp");
    prompts.answerFiles({wxString::FromUTF8(failed)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::SaveAs);
    // The new name may be taken over only after the file is written. Otherwise the title, and each
    // later auto-save, would point to a place where nothing can be written.
    EXPECT_EQ(record(1).text.utf8_string(), failed + "\nError saving file. \nSee Log for details.");
    EXPECT_EQ(frame->getProjectPath(), project);
    EXPECT_EQ(frame->GetTitle().utf8_string(), project + " - " + kTitle);
    EXPECT_EQ(readFileBytes(project), before);

    // The auto-save goes on writing the project it came from.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(prompts.records().size(), 2u);
    EXPECT_EQ(reload(project)->fadeMaxTimeMs, 250);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Ready");

    // Untitled, it stays untitled.
    prompts.answerFiles({wxString::FromUTF8(folders->file("fresh.kvtp"))});
    sendCommand(CommandId::New);
    prompts.answerFiles({wxString::FromUTF8(failed)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::SaveAs);
    EXPECT_EQ(frame->getProjectPath(), folders->file("fresh.kvtp"));
    EXPECT_EQ(frame->GetTitle().utf8_string(), folders->file("fresh.kvtp") + " - " + kTitle);
}

TEST_F(ProjectCommandsTest, SaveAsNamesTheProjectAndACancelKeepsItsName)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));

    // After a cancel the project must not be left without a name or with an empty one.
    prompts.cancelFiles();
    sendCommand(CommandId::SaveAs);
    EXPECT_EQ(record(0).caption, "Project File");
    EXPECT_EQ(record(0).style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(frame->getProjectPath(), project) << "the auto-save goes on writing the project";

    const std::string copy = folders->file("copy.kvtp");
    prompts.answerFiles({wxString::FromUTF8(copy)});
    sendCommand(CommandId::SaveAs);
    EXPECT_EQ(frame->getProjectPath(), copy);
    // Loading the copy finds the engine loop, so the recording named in it can be reached from the
    // copy as well.
    EXPECT_EQ(reload(copy)->engineLoops.loops.size(), 1u);
}

namespace
{
// A granular project at folder/name.kvtp as another designer left it: both ramps
// with base-frequency points, an FFT size of its own and an element this tool
// does not know.
std::string writeGranularProject(const std::string& folder, const std::string& name)
{
    // Returns the path and uses checks that do not stop, since a fatal assertion needs a function
    // without a result.
    ProjectData project;
    EXPECT_TRUE(project.acceleration.loadSource(writeSineLoopWav(folder + "/" + name + "_acc.wav", 80.0)));
    EXPECT_TRUE(project.deceleration.loadSource(writeSineLoopWav(folder + "/" + name + "_dec.wav", 90.0)));
    project.acceleration.baseFrequencyTags = {{100, 40.0f}, {2000, 60.0f}};
    project.deceleration.baseFrequencyTags = {{100, 60.0f}};
    // Differs on purpose from a loop project without ramps: sizes, tags and recordings of this
    // file would be easy to find in a mixed result.
    project.acceleration.fftWindowSize = project.deceleration.fftWindowSize = 8192;
    const std::string path = folder + "/" + name + ".kvtp";
    EXPECT_TRUE(writeKVTP(path, project));
    std::string text = readFileBytes(path);
    // Inserted before the last closing tag, where it is a child of the root element. The name in
    // it tells which project an element came from.
    text.insert(text.rfind("</korvelSonovar>"), "    <custom owner=\"" + name + "\"/>\n");
    writeFileBytes(path, text);
    return path;
}
}

// Save As and New onto another project's file write this project alone: what
// a save into the project's own file writes, never parts of the file replaced.
TEST_F(ProjectCommandsTest, SaveAsAndNewOntoAnotherProjectWriteThisProjectOnly)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    // The project gets an unknown element of its own, so the test can see whether Save As carries
    // it to the new place.
    std::string own = readFileBytes(project);
    own.insert(own.rfind("</korvelSonovar>"), "    <custom owner=\"car\"/>\n");
    writeFileBytes(project, own);
    const std::string other = writeGranularProject(folders->path(), "other");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    frame->getPlayPanel()->fadeText->ChangeValue("250");
    sendCommand(CommandId::Save);
    // The reference for what follows: the project as saved into its own file, including the
    // changed fade time and the unknown element.
    const std::string saved = readFileBytes(project);
    ASSERT_NE(saved.find("<custom owner=\"car\"/>"), std::string::npos) << "a save keeps what it does not know";

    // Same folder, same names: the very bytes of the project's own file.
    prompts.answerFiles({wxString::FromUTF8(other)});
    sendCommand(CommandId::SaveAs);
    ASSERT_EQ(frame->getProjectPath(), other);
    // Both files are in one folder, so file names relative to it read alike and the bytes can be
    // equal. A merge with the old content would leave the other project's ramps or its element
    // behind.
    EXPECT_EQ(readFileBytes(other), saved);
    std::unique_ptr<ProjectData> reopened = reload(other);
    EXPECT_TRUE(reopened->acceleration.sourceFileName.empty());
    EXPECT_TRUE(reopened->deceleration.sourceFileName.empty());
    EXPECT_EQ(reopened->engineLoops.loops.size(), 1u);
    EXPECT_EQ(reopened->fadeMaxTimeMs, 250);

    // The file is now the project's own: saves update it in place.
    const std::string runtime = folders->file("other.kvt");
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    frame->getPlayPanel()->fadeText->ChangeValue("300");
    frame->getAutoSaveTimer()->Notify();
    const std::string autoSaved = readFileBytes(other);
    EXPECT_NE(autoSaved.find("<runtimePath path=\"other.kvt\"/>"), std::string::npos) << autoSaved;
    EXPECT_EQ(reload(other)->fadeMaxTimeMs, 300);

    // New has no file of its own: onto another project it writes what it writes onto a new name.
    const std::string fresh = folders->file("fresh.kvtp");
    prompts.answerFiles({wxString::FromUTF8(fresh)});
    sendCommand(CommandId::New);
    sendCommand(CommandId::Save);
    const std::string second = writeGranularProject(folders->path(), "second");
    prompts.answerFiles({wxString::FromUTF8(second)});
    sendCommand(CommandId::New);
    sendCommand(CommandId::Save);
    EXPECT_EQ(readFileBytes(second), readFileBytes(fresh));
    EXPECT_TRUE(reload(second)->acceleration.sourceFileName.empty());
}

TEST_F(ProjectCommandsTest, ExportProposesTheProjectsNameAndRecordsWhereItWent)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    // The same name as the project with the runtime ending, which is also what the dialog is
    // expected to propose.
    const std::string runtime = folders->file("car.kvt");

    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_EQ(record(0).caption, "Runtime Data Location");
    EXPECT_EQ(record(0).text, kRuntimeWildcard);
    EXPECT_EQ(record(0).style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    // The start and the end are compared separately, so the test fixes the folder and the file
    // name but not how the path between them is spelled.
    EXPECT_TRUE(record(0).initialPath.StartsWith(wxString::FromUTF8(folders->path() + "/")));
    EXPECT_TRUE(record(0).initialPath.EndsWith("/car.kvt")) << record(0).initialPath;
    EXPECT_EQ(record(1).caption, "Info");
    EXPECT_EQ(record(1).style, wxOK | wxICON_EXCLAMATION);
    EXPECT_EQ(record(1).parent, nullptr);
    EXPECT_EQ(record(1).text.utf8_string(), "\nKVT Version = 17\nExport for runtime to: " + runtime);
    EXPECT_TRUE(pathExists(runtime));
    // The target is noted relative to the project's folder, so car.kvt stands there without a
    // path. The file is read straight after the export, without another save.
    EXPECT_NE(readFileBytes(project).find("<runtimePath path=\"car.kvt\"/>"), std::string::npos)
        << readFileBytes(project);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), "Ready");

    // A cancelled location exports nothing.
    prompts.cancelFiles();
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_EQ(record(3).text, "\nNo file exported.");
}

TEST_F(ProjectCommandsTest, AnExportThatWritesNothingSaysWhy)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    // A folder takes the name that the runtime file would get.
    std::filesystem::create_directories(folders->file("car.kvt"));
    const struct
    {
        // The name chosen in the dialog and the path used may differ: "car" is completed to
        // "car.kvt", which is where the folder is. The messages name the completed path.
        std::string chosen;
        std::string runtime;
        std::string reason;
    } cases[] = {
        {folders->file("car"), folders->file("car.kvt"),
         "This is a folder: the runtime file cannot be written in its place."},
        {folders->file("missing/car.kvt"), folders->file("missing/car.kvt"), "See Log for details."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        prompts.answerFiles({wxString::FromUTF8(c.chosen)});
        prompts.acknowledgeMessage();
        sendCommand(CommandId::ExportForRuntime);
        EXPECT_EQ(prompts.records().back().caption, "Info");
        EXPECT_EQ(prompts.records().back().text.utf8_string(),
                  "\n" + c.runtime + "\n" + c.reason + "\nNo file exported.");
    }
    // The folder is still there and still empty, and the project holds no note of an export that
    // did not happen.
    EXPECT_TRUE(std::filesystem::is_empty(folders->file("car.kvt")));
    EXPECT_EQ(readFileBytes(project).find("runtimePath"), std::string::npos);
}

TEST_F(ProjectCommandsTest, ExportNeverWritesOverAProjectFile)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    const std::string other = writeLoopProject(folders->path(), "other");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    // Saved once first, so the bytes compared later are in the form the window itself writes.
    sendCommand(CommandId::Save);
    const std::string projectBytes = readFileBytes(project);
    const std::string otherBytes = readFileBytes(other);
    // The folder has to exist for the path through "sub/.." to lead back to the project.
    std::filesystem::create_directories(folders->file("sub"));
    ASSERT_EQ(symlink(project.c_str(), folders->file("link.kvt").c_str()), 0);
    // The link's name has the runtime ending, but its target would be a project file that does not
    // exist yet; writing through it would create one.
    ASSERT_EQ(symlink(folders->file("new.kvtp").c_str(), folders->file("dangling.kvt").c_str()), 0);

    const std::string refused[] = {
        project,                              // the open project, by its own name
        folders->file("sub/../car.kvtp"),     // another spelling of it
        folders->file("link.kvt"),            // a link to it
        other,                                // any other project
        folders->file("CAR.KVTP"),            // a project name in another case
        folders->file("dangling.kvt"),        // a link that would make a project file
    };
    for (const std::string& path : refused)
    {
        SCOPED_TRACE(path);
        // The count before the command, since the records of earlier passes stay in the list.
        const size_t first = prompts.records().size();
        // Four answers for one command: the refused name, the warning, a cancelled second dialog
        // and the box that says nothing was exported.
        prompts.answerFiles({wxString::FromUTF8(path)});
        prompts.acknowledgeMessage();
        prompts.cancelFiles();
        prompts.acknowledgeMessage();
        sendCommand(CommandId::ExportForRuntime);
        ASSERT_EQ(prompts.records().size(), first + 4);
        EXPECT_EQ(record(first + 1).caption, "Warning");
        EXPECT_EQ(record(first + 1).text.utf8_string(),
                  path + "\nThis is a project file: the runtime file is not written over it. \n"
                         "Please choose another name.");
        EXPECT_EQ(record(first + 2).kind, PromptKind::FileDialog) << "asked for another name";
        EXPECT_EQ(record(first + 2).caption, "Runtime Data Location");
        EXPECT_EQ(record(first + 3).text, "\nNo file exported.");
        // Compared at each pass, so a failure is reported for the path that caused it.
        EXPECT_EQ(readFileBytes(project), projectBytes);
        EXPECT_EQ(readFileBytes(other), otherBytes);
        EXPECT_FALSE(pathExists(folders->file("new.kvtp")));
    }

    // Another name then exports.
    const std::string runtime = folders->file("car.kvt");
    // After the warning the same command goes on with the second name, so one bad choice does not
    // mean starting the export again.
    prompts.answerFiles({wxString::FromUTF8(project)});
    prompts.acknowledgeMessage();
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_EQ(prompts.records().back().text.utf8_string(), "\nKVT Version = 17\nExport for runtime to: " + runtime);
    EXPECT_TRUE(pathExists(runtime));
    EXPECT_EQ(reload(project)->engineLoops.loops.size(), 1u) << "still a project";
}

TEST_F(ProjectCommandsTest, AProjectNamedRelativeToTheWorkingFolderRecordsItsRuntimeFileRelativeToIt)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    // Started as "sonovarTool car.kvtp" from the project's folder.
    struct WorkingFolder
    {
        // The old folder is stored before the body of the constructor changes it.
        explicit WorkingFolder(const std::string& folder) : previous(std::filesystem::current_path())
        {
            std::filesystem::current_path(folder);
        }
        ~WorkingFolder() { std::filesystem::current_path(previous); }
        std::filesystem::path previous;
    } workingFolder(folders->path());
    MainFrameOptions options;
    // The project is named without a folder, while the runtime file is chosen by its full path. To
    // note "car.kvt", the export has to resolve the project's name against the working folder
    // first.
    options.projectPath = "car.kvtp";
    frame = openMainFrame(options);
    ASSERT_EQ(frame->getEngineLoops()->loops.size(), 1u);

    const std::string runtime = folders->file("car.kvt");
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_TRUE(pathExists(runtime));
    const std::string text = readFileBytes(project);
    EXPECT_NE(text.find("<runtimePath path=\"car.kvt\"/>"), std::string::npos) << text;
}

TEST_F(ProjectCommandsTest, AnUntitledExportAsksWhereToSaveTheProjectFirst)
{
    const std::string workingFolder = std::filesystem::current_path().string();
    frame = openMainFrame();
    // A cancel at the first question, the project's name, has to end the export; no runtime file
    // can be proposed beside a project without a place.
    prompts.cancelFiles();
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_EQ(record(0).caption, "Project File");
    EXPECT_EQ(record(0).style, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
    EXPECT_EQ(record(1).caption, "Info");
    EXPECT_EQ(record(1).text, "\nNo file exported.");
    EXPECT_EQ(frame->getProjectPath(), "");
    // Nothing may be saved under a default name in the folder the program was started from.
    EXPECT_FALSE(pathExists(workingFolder + "/untitled.kvtp"));

    // Named, the project is saved and its runtime file proposed beside it.
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
    const std::string project = folders->file("named.kvtp");
    // The project's name is asked for first and the runtime file second. Together with the two
    // prompts from above they are records 2 and 3, and the final box is record 4.
    prompts.answerFiles({wxString::FromUTF8(project)});
    prompts.answerFiles({wxString::FromUTF8(folders->file("named.kvt"))});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_TRUE(record(3).initialPath.EndsWith("/named.kvt")) << record(3).initialPath;
    EXPECT_EQ(record(4).text.utf8_string(), "\nKVT Version = 17\nExport for runtime to: " + folders->file("named.kvt"));
    EXPECT_EQ(frame->getProjectPath(), project);
    EXPECT_TRUE(pathExists(project));
}

TEST_F(ProjectCommandsTest, ImportWritesTheSoundsAndANewProjectBesideTheRuntimeFile)
{
    std::filesystem::create_directories(folders->file("rt"));
    const std::string runtime = folders->file("rt/car.kvt");
    writeLoopRuntimeFile(runtime);
    // The import makes this folder beside the runtime file; at this point it does not exist.
    const std::string sounds = folders->file("rt/soundSource/");
    frame = openMainFrame();

    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    EXPECT_EQ(record(0).caption, "Runtime Data Location");
    EXPECT_EQ(record(0).text, kRuntimeWildcard);
    EXPECT_EQ(record(0).style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    EXPECT_EQ(record(1).caption, "Info");
    EXPECT_EQ(record(1).style, wxOK | wxICON_EXCLAMATION);
    const std::string project = sounds + "car.kvtp";
    // The box lists the files in the order start sound, stop sound, loops by RPM and project, and
    // takes in just those that were written.
    EXPECT_EQ(record(1).text.utf8_string(), "Project imported in: " + sounds + "\n" + sounds + "car_start.ogg\n" +
                                                sounds + "car_stop.ogg\n" + sounds + "car_1500rpm_engine.wav\n" +
                                                sounds + "car_3000rpm_engine.wav\n" + project);
    EXPECT_EQ(frame->getProjectPath(), project);
    EXPECT_EQ(frame->getMode(), 2);
    EXPECT_EQ(frame->getStartSound()->name, sounds + "car_start.ogg");
    EXPECT_EQ(*frame->getFadeMaxTimeMs(), 200u);
    EXPECT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "200");
    bool complete = false;
    // A complete load proves that each file named in the new project is there and readable.
    std::unique_ptr<ProjectData> imported = reload(project, &complete);
    EXPECT_TRUE(complete);
    ASSERT_EQ(imported->engineLoops.loops.size(), 2u);
    // The file name carries 1500 while the loop keeps its exact 1500.7 RPM, so the RPM must not be
    // read back from the name.
    EXPECT_EQ(imported->engineLoops.loops[0].rpmRoot, 1500.7f);
    EXPECT_EQ(imported->start.rpm, 900);
    screenshot(frame, "imported");

    // Again: each existing file is asked about; an auto-save tick while the
    // question is open writes nothing over the project of the first import.
    const std::string projectBytes = readFileBytes(project);
    std::string bytesAfterTick;
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    // The callback runs while the first question is open. The import is then half done, and a tick
    // that wrote the project at that moment would put an unfinished state over the earlier import.
    prompts.answerQuestion(PromptKind::YesNo, wxID_NO, [&] {
        frame->getAutoSaveTimer()->Notify();
        bytesAfterTick = readFileBytes(project);
    });
    // Together with the first question that makes four answers of No, one for each of the two
    // sounds and the two loops.
    for (int i = 0; i < 3; ++i)
        prompts.answerQuestion(PromptKind::YesNo, wxID_NO);
    // The project file is asked about too.
    prompts.answerQuestion(PromptKind::YesNo, wxID_YES);
    // The second import therefore takes records 2 to 8: the dialog, four questions about sounds,
    // one about the project and the closing box.
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    EXPECT_EQ(bytesAfterTick, projectBytes);
    EXPECT_EQ(record(3).kind, PromptKind::YesNo);
    EXPECT_EQ(record(3).caption, "Overwrite");
    EXPECT_EQ(record(3).parent, frame);
    EXPECT_EQ(record(3).text.utf8_string(),
              "File already exists\n\nDo you want to overwrite?\n\n" + sounds + "car_start.ogg");
    EXPECT_EQ(record(7).text.utf8_string(), "File already exists\n\nDo you want to overwrite?\n\n" + project);
    EXPECT_EQ(record(8).text.utf8_string(), "Project imported in: " + sounds + "\n" + project)
        << "only the project is written again";
    // Answering No keeps the file on disk, and the project goes on using it; a sound is not
    // dropped because it was not written again.
    EXPECT_EQ(frame->getStartSound()->name, sounds + "car_start.ogg") << "a kept start sound stays in the project";
    EXPECT_EQ(reload(project)->start.name, sounds + "car_start.ogg");
    EXPECT_EQ(frame->getEngineLoops()->loops[1].name, sounds + "car_3000rpm_engine.wav")
        << "a loop uses the file it kept";
}

TEST_F(ProjectCommandsTest, AnImportThatCannotWriteSaysWhat)
{
    std::filesystem::create_directories(folders->file("rt"));
    const std::string runtime = folders->file("rt/car.kvt");
    writeLoopRuntimeFile(runtime);
    const std::string sounds = folders->file("rt/soundSource/");
    // A folder where a sound file belongs: that file cannot be written.
    std::filesystem::create_directories(sounds + "car_stop.ogg");
    frame = openMainFrame();

    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    EXPECT_EQ(record(1).text.utf8_string(), "Project imported in: " + sounds + "\n" + sounds + "car_start.ogg\n" +
                                                sounds + "car_1500rpm_engine.wav\n" + sounds +
                                                "car_3000rpm_engine.wav\n" + sounds + "car.kvtp\n\nNot written:\n" +
                                                sounds + "car_stop.ogg");

    // No sound folder at all: nothing is imported.
    std::filesystem::create_directories(folders->file("blocked"));
    const std::string blocked = folders->file("blocked/car.kvt");
    writeLoopRuntimeFile(blocked);
    // A plain file has the name of the sound folder, so the folder cannot be made and the import
    // has to stop before it changes the project.
    writeFileBytes(folders->file("blocked/soundSource"), "a file in the way");
    const std::string before = frame->getProjectPath();
    prompts.answerFiles({wxString::FromUTF8(blocked)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    EXPECT_EQ(record(3).caption, "Warning");
    EXPECT_EQ(record(3).text.utf8_string(), folders->file("blocked/soundSource/") +
                                                "\nCannot create the folder of the imported sounds. \n"
                                                "See Log for details.");
    EXPECT_EQ(frame->getProjectPath(), before);
    // Two loops are those of the first import. The failed one must not have emptied the model
    // before it found out that it could not write.
    EXPECT_EQ(frame->getEngineLoops()->loops.size(), 2u) << "the project stays as it was";

    // A file that is no runtime file.
    const std::string broken = folders->file("broken.kvt");
    // The third kind of failure comes from reading instead of writing. Its dialog and box are
    // records 4 and 5.
    writeFileBytes(broken, "not a runtime file");
    prompts.answerFiles({wxString::FromUTF8(broken)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    EXPECT_EQ(record(5).text.utf8_string(), broken + "\nError importing file. \nSee Log for details.");
    EXPECT_EQ(frame->getProjectPath(), before);
}

TEST_F(ProjectCommandsTest, AnImportOverADanglingLinkKeepsEveryLoopAndASaveNamesALoopWithoutAFile)
{
    std::filesystem::create_directories(folders->file("rt/soundSource"));
    const std::string runtime = folders->file("rt/car.kvt");
    writeLoopRuntimeFile(runtime);
    const std::string sounds = folders->file("rt/soundSource/");
    // The link has the name of the first loop's file and points to a file that does not exist.
    // Writing to that name would create a file somewhere else.
    std::filesystem::create_symlink(folders->file("gone.wav"), sounds + "car_1500rpm_engine.wav");
    frame = openMainFrame();

    // No answer is queued for an overwrite question, although the link already has the name.
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    const std::string project = sounds + "car.kvtp";
    EXPECT_EQ(record(1).text.utf8_string(), "Project imported in: " + sounds + "\n" + sounds + "car_start.ogg\n" +
                                                sounds + "car_stop.ogg\n" + sounds + "car_3000rpm_engine.wav\n" +
                                                project + "\n\nNot written:\n" + sounds + "car_1500rpm_engine.wav");
    EXPECT_FALSE(pathExists(folders->file("gone.wav"))) << "nothing is written through the link";
    DomXMLFile document;
    ASSERT_TRUE(document.loadFromMemory(readFileBytes(project).data(),
                                        static_cast<uint32_t>(readFileBytes(project).size()), "KVTP data"));
    // The loop whose sound was not written is still listed with its file name, so a recording put
    // there later can be found.
    ASSERT_EQ(document.count("korvelSonovar.source.loops.loop"), 2u) << "every loop stays in the project";
    EXPECT_STREQ(document.get("korvelSonovar.source.loops.loop(0)#filename", false), "car_1500rpm_engine.wav");
    EXPECT_TRUE(waitUntil([&] {
        return frame->getLogView()->GetValue().Contains(wxString::FromUTF8("Saving... '" + project + "' OK"));
    }));

    // A loop without a file is named, the others are still written, and the save is no success.
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 3500.0f, 5000.0f, 4000.0f));
    frame->getEngineLoops()->loops.back().name.clear();
    prompts.acknowledgeMessage();
    sendCommand(CommandId::Save);
    EXPECT_EQ(record(2).caption, "Warning");
    EXPECT_EQ(record(2).text.utf8_string(), project + "\nSaved without these parts: they have no sound file. "
                                                      "\nNot saved:\nengine loop at 4000 RPM");
    DomXMLFile saved;
    const std::string savedBytes = readFileBytes(project);
    ASSERT_TRUE(saved.loadFromMemory(savedBytes.data(), static_cast<uint32_t>(savedBytes.size()), "KVTP data"));
    // Three loops are in memory and two in the file: the one without a name is left out, and the
    // others are written all the same.
    EXPECT_EQ(saved.count("korvelSonovar.source.loops.loop"), 2u);
    // The log reports an error even though a file was written, because what is in memory is not
    // completely on disk.
    EXPECT_TRUE(waitUntil([&] {
        return frame->getLogView()->GetValue().Contains(wxString::FromUTF8("Saving... '" + project + "' Error"));
    }));
}

TEST_F(ProjectCommandsTest, AGranularProjectFillsTheRampRowsTheViewsAndTheStartStopPage)
{
    ProjectData written;
    written.fadeMaxTimeMs = 150;
    const std::string accWav = writeSineLoopWav(folders->file("acc.wav"), 80.0);
    ASSERT_TRUE(written.acceleration.loadSource(accWav));
    // Zero stands for no crossfade of its own, which the page is expected to show as its default
    // of 20.
    written.acceleration.crossfade = 0;
    written.acceleration.windowSize = 5;
    // Kept below the length of the ramp, 5513 samples, so no box about a ramp smaller than the FFT
    // size appears; the test queues no answer for one.
    written.acceleration.fftWindowSize = 4096;
    ASSERT_TRUE(written.deceleration.loadSource(writeSineLoopWav(folders->file("dec.wav"), 90.0)));
    written.deceleration.crossfade = 30;
    written.deceleration.fftWindowSize = 4096;
    ASSERT_TRUE(written.start.readSoundFile(writeSineLoopWav(folders->file("start.wav"), 300.0)));
    // A factor of 0.5 is about -6.02 dB and shows as -6 on the slider. Turned back into a factor,
    // -6 dB would give 0.501, which is how a page that writes its rounded value would be noticed.
    written.start.gain = 0.5f;
    written.start.fadeMs = 20;  // within the 33 ms sound
    written.start.rpm = 900;
    written.start.useEqualPowerFade = true;
    const std::string project = folders->file("granular.kvtp");
    ASSERT_TRUE(writeKVTP(project, written));

    frame = openMainFrame();
    // The mode comes before the opening, so the pages are filled by the load itself.
    sendCommand(CommandId::ModeGranular);
    prompts.answerFiles({wxString::FromUTF8(project)});
    sendCommand(CommandId::Open);
    ASSERT_EQ(frame->getProjectPath(), project);

    SettingsPanelGranular* ramps = frame->getGranularPanel();
    EXPECT_EQ(ramps->getCurrentFile(0), accWav);
    EXPECT_EQ(ramps->getRampPicker(0)->GetPath().utf8_string(), accWav);
    EXPECT_FALSE(ramps->getInfoText(0)->GetValue().empty());
    EXPECT_EQ(ramps->getFadeSamplesControl(0)->GetValue(), 20) << "no crossfade shows the default";
    EXPECT_EQ(ramps->getWindowGrainsControl(0)->GetValue(), 5);
    // The row shows 5 and the model keeps 5: filling the control must not send a default back into
    // the settings.
    EXPECT_EQ(frame->getAccSettings()->windowSize, 5) << "the loaded window size stays";
    EXPECT_EQ(ramps->getFadeSamplesControl(1)->GetValue(), 30);
    EXPECT_EQ(frame->getPreprocessingPanel()->m_fftSizeChoice->GetStringSelection(), "4096");
    // The tone lasts an eighth of a second, ten periods at 80 Hz. At 44100 samples a second that
    // is 5512.5, rounded up to 5513.
    EXPECT_EQ(frame->getCentralPanel()->m_waveView->m_samples.size(), 5513u) << "the ramp in the views";
    // The sound may be held in either of two forms, and one of them is enough.
    EXPECT_NE(frame->getPlayPanel()->previewSound->oggData.get() != nullptr ||
                  frame->getPlayPanel()->previewSound->pcmData.get() != nullptr,
              false)
        << "the ramp is the preview sound";

    StartStopPanel::Section& start = frame->getStartStopPanel()->getSection(StartStopPanel::kStart);
    EXPECT_EQ(start.volumeSlider->GetValue(), -6);
    EXPECT_EQ(start.fadeText->GetValue(), "20");
    // The start RPM as the page holds it to the play panel's range.
    EXPECT_EQ(start.rpmText->GetValue(), std::to_string(frame->getStartSound()->rpm));
    EXPECT_TRUE(start.equalPowerCheckbox->GetValue());
    EXPECT_EQ(frame->getStartSound()->gain, 0.5f) << "showing the gain leaves it as it is";
    EXPECT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "150");
}

TEST_F(ProjectCommandsTest, ALoopProjectFillsBothLoopPagesAndASaveDuringSoloKeepsTheDesignersVolumes)
{
    ProjectData written;
    written.fadeMaxTimeMs = 100;
    const std::string low = writeSineLoopWav(folders->file("low_1200rpm.wav"), 100.0);
    const std::string high = writeSineLoopWav(folders->file("high_2400rpm.wav"), 200.0);
    const std::string exhaust = writeSineLoopWav(folders->file("exhaust_1200rpm.wav"), 50.0);
    // The numbers after the path are lowest, highest and recorded RPM, then the gain as a factor.
    // The factors 0.5 and 0.25 are about -6 and -12 dB on the sliders.
    ASSERT_TRUE(written.engineLoops.addLoopData(low, 800.0f, 2000.0f, 1200.0f, 0.5f, 0.0f));
    ASSERT_TRUE(written.engineLoops.addLoopData(high, 1800.0f, 3000.0f, 2400.0f, 0.25f, 0.0f));
    ASSERT_TRUE(written.exhaustLoops.addLoopData(exhaust, 800.0f, 3000.0f, 1200.0f, 0.5f, 0.5f));
    const std::string project = folders->file("loops.kvtp");
    ASSERT_TRUE(writeKVTP(project, written));

    frame = openMainFrame();
    sendCommand(CommandId::ModeSteadyLoop);
    prompts.answerFiles({wxString::FromUTF8(project)});
    sendCommand(CommandId::Open);
    ASSERT_EQ(frame->getProjectPath(), project);

    SettingsPanelLoop* loops = frame->getLoopPanel();
    EXPECT_EQ(loops->getRow(0).filePicker->GetPath().utf8_string(), low);
    EXPECT_EQ(loops->getRow(0).volumeSlider->GetValue(), -6);
    EXPECT_EQ(loops->getRow(1).filePicker->GetPath().utf8_string(), high);
    EXPECT_EQ(loops->getRow(1).volumeSlider->GetValue(), -12);
    EXPECT_EQ(loops->getRow(1).rpmRootText->GetValue(), "2400");
    EXPECT_EQ(loops->getRow(1).rpmMinText->GetValue(), "1800");
    EXPECT_FALSE(loops->getRow(0).estimateText->GetValue().empty()) << "the loops are estimated";
    // The first row without a loop has to be empty, not a copy of the last one.
    EXPECT_EQ(loops->getRow(2).filePicker->GetPath(), "");
    // The play range spans both engine loops: the lower minimum, 800, and the higher maximum,
    // 3000.
    EXPECT_EQ(frame->getPlayPanel()->minText->GetValue(), "800");
    EXPECT_EQ(frame->getPlayPanel()->maxText->GetValue(), "3000");

    SettingsExhaustPanel* exhaustPage = frame->getExhaustPanel();
    EXPECT_EQ(exhaustPage->getRow(0).filePicker->GetPath().utf8_string(), exhaust);
    EXPECT_EQ(exhaustPage->getRow(0).volumeSlider->GetValue(), -6);
    EXPECT_EQ(exhaustPage->getRow(0).rpmRootText->GetValue(), "1200");
    EXPECT_EQ(exhaustPage->getRow(0).rpmMaxText->GetValue(), "3000");
    EXPECT_EQ(exhaustPage->getRow(1).filePicker->GetPath(), "");

    // Solo on the second loop: it plays alone at 0 dB, the file keeps both volumes.
    chooseRadio(loops->getRow(1).soloRadio);
    ASSERT_TRUE(loops->isSoloInEffect());
    EXPECT_EQ(frame->getEngineLoops()->loops[1].gain, 1.0f);
    sendCommand(CommandId::Save);
    EXPECT_TRUE(prompts.records().size() == 1u) << "no message besides the open dialog";
    std::unique_ptr<ProjectData> saved = reload(project);
    ASSERT_EQ(saved->engineLoops.loops.size(), 2u);
    EXPECT_FLOAT_EQ(saved->engineLoops.loops[0].gain, 0.5f);
    // Exactly 0.25, which also rules out a value read from the slider: -12 dB would give 0.2512.
    EXPECT_FLOAT_EQ(saved->engineLoops.loops[1].gain, 0.25f);
    ASSERT_EQ(saved->exhaustLoops.loops.size(), 1u);
    EXPECT_FLOAT_EQ(saved->exhaustLoops.loops[0].gain, 0.5f);
    // The save may lift the Solo while it writes but has to restore it, so the row's state and the
    // live gain are both checked.
    EXPECT_TRUE(loops->isSoloInEffect()) << "the Solo goes on";
    EXPECT_EQ(frame->getEngineLoops()->loops[1].gain, 1.0f);

    // A new project empties both pages.
    prompts.answerFiles({wxString::FromUTF8(folders->file("fresh.kvtp"))});
    sendCommand(CommandId::New);
    EXPECT_EQ(loops->getRow(0).filePicker->GetPath(), "");
    EXPECT_EQ(loops->getRow(0).estimateText->GetValue(), "");
    EXPECT_EQ(exhaustPage->getRow(0).filePicker->GetPath(), "");
    EXPECT_EQ(exhaustPage->getRow(0).rpmRootText->GetValue(), "");
    EXPECT_FALSE(loops->isSoloInEffect());
}
