/*
 * Drives the frame through menu commands, closes and timer ticks, and checks what happens to the
 * designer's work. Prompts are scripted: a test queues the answers in the order the questions will
 * come, then triggers the command, which uses them up while it runs. Afterwards prompts.records()
 * tells what was asked, and the bytes on disk tell what was written. Many tests start from
 * openChangedProject, which leaves a project with one unsaved edit and its file content before
 * that edit in saved.
 */
#include "GuiTest.h"
#include "ProjectFixtures.h"
#include "SyntheticInput.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/panels/StartStopPanel.h"

#include <wx/filedlg.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <filesystem>
#include <unistd.h>

// Nothing the designer did is lost or silently replaced: closing, New, Open
// and Import with unsaved changes; the auto-save over a file another program
// changed; names without an extension; an import over an existing project
// and through links; start and stop values through a save and a reopen.

namespace
{
// Holds the open frame and the project it works on, with helpers for what a user does to them.
class UnsavedWorkTest : public GuiTest
{
protected:
    // The handler runs inside ProcessWindowEvent, so answers to its prompts must be queued before
    // this call. Running until idle lets follow-up events finish before the test looks at the
    // result.
    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    // Opens the frame on a saved loop project and changes it (the fade time).
    void openChangedProject(bool autoSave)
    {
        project = writeLoopProject(folders->path(), "car");
        MainFrameOptions options;
        options.autoSaveEnabled = autoSave;
        frame = openMainFrame(options);
        ASSERT_TRUE(frame->loadProject(project));
        ASSERT_FALSE(frame->hasUnsavedChanges()) << "a project just opened has nothing to save";
        // Read before the edit, so a file that still equals saved has not been written since.
        saved = readFileBytes(project);
        // ChangeValue sends no text event, unlike SetValue. The frame therefore has to find the
        // edit by looking at the field itself.
        frame->getPlayPanel()->fadeText->ChangeValue("250");
        ASSERT_TRUE(frame->hasUnsavedChanges());
    }

    // A close as the window's close box asks for it; true when the frame went.
    bool closeAsTheUserDoes()
    {
        wxWeakRef<TessaroFrame> weak = frame;
        // Without force the frame may refuse the close, which is what a Cancel relies on.
        frame->Close(false);
        runUntilIdle();
        // The result is not checked here, as a refused close is a valid outcome; in that case the
        // wait simply runs out. An accepted close needs it, because the frame is deleted in idle
        // time.
        waitUntil([&] { return !weak; });
        return !weak;
    }

    const ScriptedUserPrompts::Record& lastRecord()
    {
        // Stands in when nothing was asked, so that a check on the record fails with a message
        // instead of reading from an empty list.
        static const ScriptedUserPrompts::Record none(PromptKind::MessageBox, "", "", 0, nullptr);
        return prompts.records().empty() ? none : prompts.records().back();
    }

    // After a close that went through, this still points to the deleted frame; set it from
    // openMainFrame before using it again.
    TessaroFrame* frame = nullptr;
    std::string project;
    std::string saved;
};
}

TEST_F(UnsavedWorkTest, ClosingWithAutoSaveOnSavesTheLastEdits)
{
    openChangedProject(true);
    ASSERT_TRUE(closeAsTheUserDoes());
    EXPECT_TRUE(prompts.records().empty()) << "saved as the auto-save would, without a question";
    std::unique_ptr<ProjectData> reread(new ProjectData());
    // Loading the file back proves more than changed bytes would: the text "250" in the field has
    // to arrive as the number 250.
    ASSERT_TRUE(loadKVTP(project, 0, false, *reread));
    EXPECT_EQ(reread->fadeMaxTimeMs, 250);
}

TEST_F(UnsavedWorkTest, ClosingWithAutoSaveOffAsksSaveDontSaveOrCancel)
{
    openChangedProject(false);

    // Cancel comes first because it leaves the frame open with its edit, ready for the second
    // close below, which answers Yes.
    prompts.answerSaveChanges(wxID_CANCEL);
    EXPECT_FALSE(closeAsTheUserDoes()) << "Cancel keeps the window";
    EXPECT_EQ(lastRecord().kind, PromptKind::SaveChanges);
    EXPECT_EQ(lastRecord().caption, "Save Changes");
    EXPECT_EQ(lastRecord().text.utf8_string(),
              project + "\nhas changes that are not saved.\n\nDo you want to save them?");
    EXPECT_EQ(readFileBytes(project), saved);
    EXPECT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "250") << "the edits are still there";

    prompts.answerSaveChanges(wxID_YES);
    ASSERT_TRUE(closeAsTheUserDoes());
    std::unique_ptr<ProjectData> reread(new ProjectData());
    ASSERT_TRUE(loadKVTP(project, 0, false, *reread));
    EXPECT_EQ(reread->fadeMaxTimeMs, 250);
}

TEST_F(UnsavedWorkTest, DontSaveClosesWithoutWritingAndAnUnchangedProjectAsksNothing)
{
    openChangedProject(false);
    prompts.answerSaveChanges(wxID_NO);
    ASSERT_TRUE(closeAsTheUserDoes());
    // Byte for byte the file from before the edit: the 250 is dropped.
    EXPECT_EQ(readFileBytes(project), saved);

    // Reopened and closed without an edit: no question.
    const size_t asked = prompts.records().size();
    MainFrameOptions options;
    options.autoSaveEnabled = false;
    frame = openMainFrame(options);
    ASSERT_TRUE(frame->loadProject(project));
    EXPECT_TRUE(closeAsTheUserDoes());
    // The records carry on from the first frame, so the count is compared with the one taken
    // before reopening and not with zero.
    EXPECT_EQ(prompts.records().size(), asked);
}

TEST_F(UnsavedWorkTest, AnUntitledProjectWithARecordingAsks)
{
    MainFrameOptions options;
    frame = openMainFrame(options);
    EXPECT_FALSE(frame->hasUnsavedChanges()) << "an empty untitled project has nothing to lose";
    // Goes straight into the model with no command or event, so the frame has to notice it by
    // looking at its data.
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
    EXPECT_TRUE(frame->hasUnsavedChanges());

    prompts.answerSaveChanges(wxID_YES);
    // Two prompts follow one another here: Yes to saving, then the file dialog, since an untitled
    // project has no path. Cancelling the second must also call off the close.
    prompts.cancelFiles();
    EXPECT_FALSE(closeAsTheUserDoes()) << "a Save whose file dialog is cancelled keeps the window";
    const std::string named = folders->file("named.kvtp");
    prompts.answerSaveChanges(wxID_YES);
    prompts.answerFiles({wxString::FromUTF8(named)});
    ASSERT_TRUE(closeAsTheUserDoes());
    EXPECT_TRUE(pathExists(named));
}

TEST_F(UnsavedWorkTest, NewOpenAndImportAskBeforeAbandoningChanges)
{
    openChangedProject(false);
    // Written up front, as the last step opens it in place of the changed project.
    const std::string other = writeLoopProject(folders->path(), "other");

    prompts.answerSaveChanges(wxID_CANCEL);
    sendCommand(CommandId::New);
    prompts.answerSaveChanges(wxID_CANCEL);
    sendCommand(CommandId::Open);
    prompts.answerSaveChanges(wxID_CANCEL);
    sendCommand(CommandId::ImportRuntimeData);
    // A file dialog would have left a record of its own, so three records for three commands means
    // that none was opened.
    EXPECT_EQ(prompts.records().size(), 3u) << "Cancel ends the command before its file dialog";
    EXPECT_EQ(frame->getProjectPath(), project);
    EXPECT_EQ(frame->getPlayPanel()->fadeText->GetValue(), "250");

    prompts.answerSaveChanges(wxID_NO);
    // With No the command goes on to its file dialog, so this answer is needed after the first.
    prompts.answerFiles({wxString::FromUTF8(other)});
    sendCommand(CommandId::Open);
    EXPECT_EQ(frame->getProjectPath(), other);
    EXPECT_EQ(readFileBytes(project), saved) << "Don't Save wrote nothing";
}

TEST_F(UnsavedWorkTest, AutoSaveLeavesAFileAnotherProgramChangedAndSaveAsksFirst)
{
    openChangedProject(true);
    // A second window, or a version-control update, writes the project.
    const std::string theirs = readFileBytes(project) + "<!-- theirs -->\n";
    writeFileBytes(project, theirs);

    // The warning opens inside the tick, so its answer has to be waiting already.
    prompts.acknowledgeMessage();
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(readFileBytes(project), theirs);
    EXPECT_TRUE(frame->isAutoSaveHeld());
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].caption, "Warning");
    EXPECT_EQ(prompts.records()[0].text.utf8_string(),
              project + "\nThe project file was changed or removed by another program. \n"
                        "Auto-save is paused for this project; Save asks before replacing the file.");
    // The hold lasts, so a second tick neither writes nor warns; no answer is queued for it.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(prompts.records().size(), 1u) << "told once";
    EXPECT_EQ(readFileBytes(project), theirs);

    prompts.answerQuestion(PromptKind::YesNo, wxID_NO);
    sendCommand(CommandId::Save);
    EXPECT_EQ(readFileBytes(project), theirs);
    EXPECT_EQ(prompts.records().back().caption, "Overwrite");

    prompts.answerQuestion(PromptKind::YesNo, wxID_YES);
    sendCommand(CommandId::Save);
    // The designer's version has replaced the file, and the comment line added to it is gone.
    EXPECT_NE(readFileBytes(project), theirs);
    EXPECT_FALSE(frame->isAutoSaveHeld()) << "the designer's Save takes the file back";

    // Removed: the auto-save does not bring it back.
    std::filesystem::remove(project);
    prompts.acknowledgeMessage();
    // The Save above ended the hold, so the missing file is a new case, and the answer queued for
    // this tick is a new one too.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_FALSE(pathExists(project));
    // Nor does the close without asking; the designer's own Save does, as
    // there is nothing there to replace.
    prompts.answerSaveChanges(wxID_CANCEL);
    // Auto-save is on, yet the close asks: the silent save at closing does not apply once the file
    // has been changed or removed from outside.
    EXPECT_FALSE(closeAsTheUserDoes());
    EXPECT_FALSE(pathExists(project));
    const size_t asked = prompts.records().size();
    sendCommand(CommandId::Save);
    EXPECT_TRUE(pathExists(project));
    // An unchanged count shows that no Overwrite question came up; with no file there, nothing can
    // be lost.
    EXPECT_EQ(prompts.records().size(), asked);
    EXPECT_FALSE(frame->isAutoSaveHeld());
}

TEST_F(UnsavedWorkTest, AnExportThatKeepsAnotherProgramsChangeLeavesTheProjectFileAlone)
{
    // Auto-save is on, so both the export and the tick after it could write to the project file.
    openChangedProject(true);
    const std::string theirs = readFileBytes(project) + "<!-- theirs -->\n";
    writeFileBytes(project, theirs);
    const std::string runtime = folders->file("car.kvt");

    // Asked before the export saves; No, and the export goes on.
    prompts.answerQuestion(PromptKind::YesNo, wxID_NO);
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    // Three prompts in order: the overwrite question for the project, the dialog for the runtime
    // file and the closing message. No to the first skips the project save but not the export.
    EXPECT_EQ(prompts.records()[0].caption, "Overwrite");
    EXPECT_EQ(lastRecord().text.utf8_string(), "\nKVT Version = 17\nExport for runtime to: " + runtime);
    EXPECT_TRUE(pathExists(runtime));
    EXPECT_EQ(readFileBytes(project), theirs) << "no runtimePath written into their file";

    // The auto-save stays off their file: it pauses and says so.
    prompts.acknowledgeMessage();
    // The No given during the export must not count as having accepted the file on disk: the tick
    // still sees it as changed by others.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(readFileBytes(project), theirs);
    EXPECT_TRUE(frame->isAutoSaveHeld());
    EXPECT_NE(lastRecord().text.utf8_string().find("changed or removed by another program"), std::string::npos);

    // After the paused box: Export, No, and Save still asks.
    prompts.answerQuestion(PromptKind::YesNo, wxID_NO);
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    // Auto-save is already held, so this tick is silent and no answer is queued for it.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(readFileBytes(project), theirs);
    const size_t asked = prompts.records().size();
    prompts.answerQuestion(PromptKind::YesNo, wxID_NO);
    sendCommand(CommandId::Save);
    // Exactly one more prompt, the overwrite question. Had the second export taken the file on
    // disk as known, Save would have replaced it without asking.
    ASSERT_EQ(prompts.records().size(), asked + 1) << "Save asks before replacing their file";
    EXPECT_EQ(lastRecord().caption, "Overwrite");
    EXPECT_EQ(readFileBytes(project), theirs);
    // A Save answered with No leaves the hold in place; in the earlier test it was a Yes that
    // ended it.
    EXPECT_TRUE(frame->isAutoSaveHeld());
}

TEST_F(UnsavedWorkTest, NamesWithoutAnExtensionGetOne)
{
    frame = openMainFrame();
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
    // The dialog returns the bare "v8"; the command adds its own extension, .kvtp here and .kvt
    // for the runtime export below.
    prompts.answerFiles({wxString::FromUTF8(folders->file("v8"))});
    sendCommand(CommandId::SaveAs);
    EXPECT_EQ(frame->getProjectPath(), folders->file("v8.kvtp"));
    EXPECT_TRUE(pathExists(folders->file("v8.kvtp")));
    // The bare name must not exist either, not even as an empty file.
    EXPECT_FALSE(pathExists(folders->file("v8")));

    prompts.answerFiles({wxString::FromUTF8(folders->file("v8"))});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ExportForRuntime);
    EXPECT_TRUE(pathExists(folders->file("v8.kvt")));
    EXPECT_FALSE(pathExists(folders->file("v8")));

    // The completed name exists: asked, and No keeps it.
    const std::string before = readFileBytes(folders->file("v8.kvtp"));
    prompts.answerFiles({wxString::FromUTF8(folders->file("v8"))});
    // The dialog was given "v8", which does not exist. The clash with v8.kvtp appears once the
    // extension is added, so the question has to come after the dialog.
    prompts.answerQuestion(PromptKind::YesNo, wxID_NO);
    sendCommand(CommandId::New);
    EXPECT_EQ(lastRecord().text.utf8_string(),
              "File already exists\n\nDo you want to overwrite?\n\n" + folders->file("v8.kvtp"));
    EXPECT_EQ(frame->getProjectPath(), folders->file("v8.kvtp")) << "New did not happen";
    EXPECT_EQ(readFileBytes(folders->file("v8.kvtp")), before);

    // A name with an extension stays as given.
    prompts.answerFiles({wxString::FromUTF8(folders->file("v12.project"))});
    sendCommand(CommandId::New);
    // ".project" counts as an extension, so the result is not "v12.project.kvtp".
    EXPECT_EQ(frame->getProjectPath(), folders->file("v12.project"));
}

TEST_F(UnsavedWorkTest, ReimportAsksBeforeReplacingTheProjectAndNoKeepsIt)
{
    std::filesystem::create_directories(folders->file("rt"));
    const std::string runtime = folders->file("rt/car.kvt");
    writeLoopRuntimeFile(runtime);
    // The import puts its project and sounds in a soundSource folder beside the runtime file:
    // rt/car.kvt gives rt/soundSource/car.kvtp.
    const std::string sounds = folders->file("rt/soundSource/");
    const std::string project = sounds + "car.kvtp";
    frame = openMainFrame();
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    // The first import finds nothing in its way, so the file name and the final message are the
    // only answers queued.
    sendCommand(CommandId::ImportRuntimeData);
    ASSERT_TRUE(pathExists(project));
    // The designer's edits to the imported project.
    frame->getPlayPanel()->fadeText->ChangeValue("777");
    // Saving leaves no unsaved changes, so the second import does not begin with the Save Changes
    // question.
    sendCommand(CommandId::Save);
    const std::string edited = readFileBytes(project);

    prompts.answerFiles({wxString::FromUTF8(runtime)});
    // Several No answers are queued for the files the first import left behind; the test does not
    // fix how many of them are asked about.
    for (int i = 0; i < 5; ++i)
        prompts.answerQuestion(PromptKind::YesNo, wxID_NO);
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    EXPECT_EQ(readFileBytes(project), edited);
    EXPECT_EQ(frame->getProjectPath(), "") << "the import is untitled: nothing writes over the kept project";
    EXPECT_NE(lastRecord().text.utf8_string().find("Not written:\n" + project), std::string::npos)
        << lastRecord().text;
    // The frame now holds imported data that differs from the kept file. A path still pointing
    // there would let this tick overwrite the 777.
    frame->getAutoSaveTimer()->Notify();
    EXPECT_EQ(readFileBytes(project), edited);
}

TEST_F(UnsavedWorkTest, ImportWritesNothingThroughLinks)
{
    std::filesystem::create_directories(folders->file("rt/soundSource"));
    std::filesystem::create_directories(folders->file("elsewhere"));
    const std::string runtime = folders->file("rt/car.kvt");
    writeLoopRuntimeFile(runtime);
    const std::string sounds = folders->file("rt/soundSource/");
    const std::string victim = folders->file("elsewhere/victim.kvtp");
    writeFileBytes(victim, "victim");
    // A link to an existing file: writing through it would change victim.kvtp in another folder.
    ASSERT_EQ(symlink(victim.c_str(), (sounds + "car.kvtp").c_str()), 0);
    // A link whose target does not exist. A check that follows links finds nothing there, while
    // opening it for writing would create planted.ogg elsewhere.
    ASSERT_EQ(symlink(folders->file("elsewhere/planted.ogg").c_str(), (sounds + "car_start.ogg").c_str()), 0);
    frame = openMainFrame();

    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    EXPECT_EQ(readFileBytes(victim), "victim");
    EXPECT_FALSE(pathExists(folders->file("elsewhere/planted.ogg")));
    const std::string text = lastRecord().text.utf8_string();
    // Both refused names stand in one list, the sound before the project.
    EXPECT_NE(text.find("Not written:\n" + sounds + "car_start.ogg\n" + sounds + "car.kvtp"), std::string::npos)
        << text;
    EXPECT_EQ(frame->getProjectPath(), "");
    // The imported data is untitled and was not stored, so closing asks about it.
    prompts.answerSaveChanges(wxID_NO);
    ASSERT_TRUE(closeAsTheUserDoes());

    // The sound folder itself a link: nothing is imported.
    std::filesystem::create_directories(folders->file("rt2"));
    const std::string runtime2 = folders->file("rt2/car.kvt");
    writeLoopRuntimeFile(runtime2);
    // This time the folder is the link, so even files with new names would end up in elsewhere.
    ASSERT_EQ(symlink(folders->file("elsewhere").c_str(), folders->file("rt2/soundSource").c_str()), 0);
    frame = openMainFrame();
    prompts.answerFiles({wxString::FromUTF8(runtime2)});
    prompts.acknowledgeMessage();
    sendCommand(CommandId::ImportRuntimeData);
    EXPECT_EQ(lastRecord().caption, "Warning");
    EXPECT_EQ(lastRecord().text.utf8_string(),
              folders->file("rt2/soundSource/") +
                  "\nThe folder of the imported sounds is a link: nothing is written through it.");
    // The one entry is victim.kvtp from the first part; a second would be something the import
    // wrote.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folders->file("elsewhere")),
                            std::filesystem::directory_iterator()),
              1);
}

TEST_F(UnsavedWorkTest, StartAndStopValuesReadBackAsTheyWereShown)
{
    MainFrameOptions options;
    options.autoSaveEnabled = false;
    frame = openMainFrame(options);
    StartStopPanel* startStop = frame->getStartStopPanel();
    // Read from a fresh frame before anything is loaded, in the order start, alternative start,
    // stop. The same three fields are compared after the reopen.
    const wxString shown[3] = {startStop->getSection(StartStopPanel::kStart).fadeText->GetValue(),
                               startStop->getSection(StartStopPanel::kStartAlternative).fadeText->GetValue(),
                               startStop->getSection(StartStopPanel::kStop).fadeText->GetValue()};
    EXPECT_EQ(shown[0], "100");
    EXPECT_EQ(shown[1], "100");
    EXPECT_EQ(shown[2], "300");

    // A steady-loop project without start or stop sounds, saved and reopened.
    frame->getEngineLoops()->loops.push_back(pcmSineLoop(100.0, 800.0f, 3000.0f, 1200.0f));
    // The loop was made in memory, so it gets a wave file on disk and the file's path as its name,
    // for the saved project to refer to.
    writeSineLoopWav(folders->file("loop.wav"), 100.0);
    frame->getEngineLoops()->loops.back().name = folders->file("loop.wav");
    const std::string path = folders->file("fresh.kvtp");
    prompts.answerFiles({wxString::FromUTF8(path)});
    sendCommand(CommandId::SaveAs);
    ASSERT_TRUE(pathExists(path));
    ASSERT_TRUE(frame->loadProject(path));
    EXPECT_EQ(startStop->getSection(StartStopPanel::kStart).fadeText->GetValue(), shown[0]);
    EXPECT_EQ(startStop->getSection(StartStopPanel::kStartAlternative).fadeText->GetValue(), shown[1]);
    EXPECT_EQ(startStop->getSection(StartStopPanel::kStop).fadeText->GetValue(), shown[2]);
    // The fields and the model are checked separately: a field could show "100" while the sound
    // behind it holds another fade time.
    EXPECT_EQ(frame->getStartSound()->fadeMs, 100);
    EXPECT_EQ(frame->getStartAlternativeSound()->fadeMs, 100);
    EXPECT_EQ(frame->getStopSound()->fadeMs, 300);
}

// A number still being typed into a loop row when the designer presses Ctrl+S,
// and again when the window is closed: the file gets what the row shows.
TEST_F(UnsavedWorkTest, ANumberStillInItsFieldIsSavedByCtrlSAndAtClose)
{
    // These steps need real mouse and keyboard input; an empty string means it is available, and
    // otherwise the test stops here.
    ASSERT_EQ(syntheticInputProblem(), "");
    project = writeLoopProject(folders->path(), "car");
    frame = openMainFrame();
    ASSERT_TRUE(frame->loadProject(project));
    wxTextCtrl* rpmMax = frame->getLoopPanel()->getRow(0).rpmMaxText;
    const auto typeIntoRpmMax = [&](const char* value) {
        clickOn(rpmMax);
        // The focus arrives some time after the click, and keys typed before that would go
        // elsewhere.
        ASSERT_TRUE(waitUntil([&] { return wxWindow::FindFocus() == rpmMax; })) << "the field took no keyboard";
        // Selects the old number so that typing replaces it instead of adding digits to it.
        rpmMax->SelectAll();
        typeText(value);
        ASSERT_EQ(rpmMax->GetValue(), value);
    };
    const auto savedRpmMax = [&] {
        std::unique_ptr<ProjectData> reread(new ProjectData());
        EXPECT_TRUE(loadKVTP(project, 0, false, *reread));
        // A project without loops gives 0, which matches neither 2900 nor 2800, so the check fails
        // without reading past the end of the list.
        return reread->engineLoops.loops.empty() ? 0.0f : reread->engineLoops.loops[0].rpmMax;
    };

    typeIntoRpmMax("2900");
    // Written again by the save, whatever it holds.
    std::filesystem::remove(project);
    // The file was just removed, so its return is the sign that Ctrl+S has saved, and the wait
    // below looks for that.
    wxUIActionSimulator input;
    // A real key press and not sendCommand: the shortcut has to work while the text field has the
    // keyboard, with the number not yet confirmed by leaving the field.
    input.Char('s', wxMOD_CONTROL);
    ASSERT_TRUE(waitUntil([&] { return pathExists(project); })) << "Ctrl+S saved nothing";
    EXPECT_EQ(savedRpmMax(), 2900.0f);
    EXPECT_EQ(wxWindow::FindFocus(), rpmMax) << "the field keeps the keyboard";

    // Another number than before, so that 2800 in the file can come only from the save at closing
    // and not from Ctrl+S.
    typeIntoRpmMax("2800");
    ASSERT_TRUE(closeAsTheUserDoes());
    EXPECT_TRUE(prompts.records().empty()) << "saved as the auto-save would, without a question";
    EXPECT_EQ(savedRpmMax(), 2800.0f);
}
