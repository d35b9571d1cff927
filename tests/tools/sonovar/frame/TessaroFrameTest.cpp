/*
 * Checks the main window from outside: a test opens it with openMainFrame, acts on it through
 * events, setters or a direct timer tick, then compares the title, status bar, log, model and
 * files on disk with what it expects. Preferences and a project to open go in through
 * MainFrameOptions, before the window exists. A test that needs a second window closes the first
 * with closeMainFrame and opens again.
 */
#include "GuiTest.h"
#include "ProjectFixtures.h"

#include "base/Logger.h"
#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PreferenceDialog.h"
#include "sonovar/views/ToolLogger.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/LoadSimulationSettings.h"
#include "synthesis/SteadyLoopSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/frame.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <iostream>

namespace
{
// The title is also a name on disk: the tests below expect it as the stem of the .conf file and as
// an entry under the data home, so changing it moves both.
const std::string kTitle = "KORVEL Sonovar Tool 10.0.1";

class TessaroFrameTest : public GuiTest
{
};
}

TEST_F(TessaroFrameTest, OpensTitledWithItsNamedPartsAndAnEmptyModelInSteadyLoopMode)
{
    TessaroFrame* frame = openMainFrame();
    EXPECT_EQ(frame->GetTitle(), kTitle);
    EXPECT_EQ(frame->GetName(), "Main frame");
    EXPECT_EQ(frame->getTitleText(), kTitle);
    EXPECT_STREQ(frame->getVersionText(), "10.0.1");
    // The version text 10.0.1 packed into bytes: 0x0A is the 10, the 00 after it the 0, and 01 the
    // last 1.
    EXPECT_EQ(frame->getVersion(), 0x000A0001);
    EXPECT_EQ(frame->getProjectPath(), "");
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_EQ(frame->GetIcons().GetIconByIndex(0).GetSize(), wxSize(256, 256));

    ToolLogger* view = frame->getLogView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(frame->FindWindow("log_panel"), view);
    EXPECT_EQ(TessaroFrame::findFrom(view), frame);

    wxStatusBar* status = frame->GetStatusBar();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetName(), "status_line");
    EXPECT_EQ(status->GetFieldsCount(), 2);

    // Mode 2 is steady loop. The frame and the mixer both report a mode and have to agree, and the
    // mixer's generator has to be the kind that fits it.
    EXPECT_EQ(frame->getMode(), 2);
    ASSERT_NE(frame->getMixer(), nullptr);
    EXPECT_EQ(frame->getMixer()->getMode(), 2);
    EXPECT_NE(dynamic_cast<SteadyLoopSoundGenerator*>(frame->getMixer()->getMainGenerator()), nullptr);
}

TEST_F(TessaroFrameTest, WritesItsStartLinesToTheViewAndTheLogFile)
{
    // A log file from the previous run is replaced by the first message of this one.
    std::filesystem::create_directories(userFolder());
    writeFileBytes(logFilePath(), "yesterday's log\r\n");

    TessaroFrame* frame = openMainFrame();
    const std::string startLines = "[" + kTitle + "]\nLog folder: " + userFolder() + "\n";
    EXPECT_TRUE(waitUntil([&] { return frame->getLogView()->GetValue() == wxString::FromUTF8(startLines); }))
        << frame->getLogView()->GetValue().utf8_string();
    // The file gets the same two lines as the view, but with \r\n where the view has \n. Comparing
    // the whole content also shows that yesterday's line is gone.
    EXPECT_EQ(readFileBytes(logFilePath()), "[" + kTitle + "]\r\nLog folder: " + userFolder() + "\r\n");
}

TEST_F(TessaroFrameTest, MakesThePreferencesFileAndRunsTheTimerAtItsInterval)
{
    MainFrameOptions options;
    // With no preferences file the frame has to write one itself, holding the defaults: auto-save
    // on, every 60000 ms.
    options.preferences = StartPreferences::Missing;
    TessaroFrame* frame = openMainFrame(options);
    EXPECT_NE(readFileBytes(preferencesPath()).find("<autoSave enable=\"true\" timeMs=\"60000\"/>"), std::string::npos);
    EXPECT_TRUE(frame->getAutoSaveTimer()->IsRunning());
    EXPECT_EQ(frame->getAutoSaveTimer()->GetInterval(), 60000);
    closeMainFrame();

    options.preferences = StartPreferences::Written;
    // Differs from the default 60000, so a timer that ignored the file would be caught.
    options.autoSaveMs = 45000;
    frame = openMainFrame(options);
    EXPECT_TRUE(frame->getAutoSaveTimer()->IsRunning());
    EXPECT_EQ(frame->getAutoSaveTimer()->GetInterval(), 45000);
    EXPECT_TRUE(frame->getAutoSaveTimer()->IsRunning());
}

TEST_F(TessaroFrameTest, KeepsItsConfigurationInTheUsersConfigFolder)
{
    TessaroFrame* frame = openMainFrame();
    frame->getConfig()->Write("probe", 1);
    // wxFileConfig keeps written values in memory until it is flushed or destroyed; without this
    // the file might not be there yet.
    frame->getConfig()->Flush();
    EXPECT_TRUE(pathExists(configHome() + "/" + kTitle + ".conf"));
}

TEST_F(TessaroFrameTest, AutoSaveTickDoesNothingWithAutoSaveOffOrWithoutAPath)
{
    const struct
    {
        bool autoSave;
        const char* projectPath;
        const char* status;
    } cases[] = {
        {false, "car.kvtp", "before the tick"},
        {true, "", "before the tick"},
        {false, "", "before the tick"},
        // With both the tick saves (and ends showing "Ready").
        {true, "car.kvtp", "Ready"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string("auto-save ") + (c.autoSave ? "on" : "off") + ", path \"" + c.projectPath + "\"");
        MainFrameOptions options;
        options.autoSaveEnabled = c.autoSave;
        TessaroFrame* frame = openMainFrame(options);
        // An empty name stays empty instead of turning into the path of the test folder.
        const std::string path = c.projectPath[0] != '\0' ? folders->file(c.projectPath) : "";
        // Clears what an earlier case may have left, so that a file found after the tick was
        // written by that tick.
        std::filesystem::remove(path);
        frame->setProjectPath(path);
        // A marker in the second status field: a save replaces it with "Ready", so finding it
        // unchanged means the tick did not save.
        frame->SetStatusText("before the tick", 1);
        // Runs the timer's handler at once, without waiting for the interval to pass.
        frame->getAutoSaveTimer()->Notify();
        EXPECT_EQ(frame->GetStatusBar()->GetStatusText(1), c.status);
        EXPECT_EQ(pathExists(path), c.autoSave && !path.empty());
        // The timer runs even with auto-save off; it is the tick that decides whether to save.
        EXPECT_TRUE(frame->getAutoSaveTimer()->IsRunning());
        closeMainFrame();
    }
}

TEST_F(TessaroFrameTest, AProjectNamedOnTheCommandLineOpensAndOneThatFailsLeavesTheFrameUntitled)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    MainFrameOptions options;
    options.projectPath = project.c_str();
    TessaroFrame* frame = openMainFrame(options);
    EXPECT_EQ(frame->getProjectPath(), project);
    EXPECT_EQ(frame->GetTitle().utf8_string(), project + " - " + kTitle);
    EXPECT_EQ(frame->getEngineLoops()->loops.size(), 1u);
    // A project opened from the command line enters the recent files as well.
    EXPECT_EQ(frame->getFileHistory()->GetCount(), 1u);
    closeMainFrame();

    // Not a project: its messages go to the log, nothing is asked.
    const std::string empty = folders->file("empty.kvtp");
    writeFileBytes(empty, "<sonovarTool/>\n");
    options.projectPath = empty.c_str();
    frame = openMainFrame(options);
    EXPECT_EQ(frame->getProjectPath(), "");
    EXPECT_EQ(frame->GetTitle(), kTitle);
    // The rejected file must not have become the save target: this tick would then overwrite it,
    // and the comparison at the end would show it.
    frame->getAutoSaveTimer()->Notify();
    closeMainFrame();
    EXPECT_EQ(readFileBytes(empty), "<sonovarTool/>\n");
}

TEST_F(TessaroFrameTest, NamingTheProjectPutsItsPathBeforeTheTitle)
{
    TessaroFrame* frame = openMainFrame();
    // An empty path is answered with false and leaves the plain title, without the " - "
    // separator.
    EXPECT_FALSE(frame->setProjectPath(""));
    EXPECT_EQ(frame->GetTitle(), kTitle);
    EXPECT_TRUE(frame->setProjectPath("/work/car.kvtp"));
    EXPECT_EQ(frame->GetTitle(), "/work/car.kvtp - " + kTitle);
    EXPECT_EQ(frame->getProjectPath(), "/work/car.kvtp");
}

TEST_F(TessaroFrameTest, OpensEvenWhenTheUserFolderCannotBeMade)
{
    // A file where the user folder belongs.
    writeFileBytes(dataHome() + "/" + kTitle, "in the way");
    MainFrameOptions options;
    options.preferences = StartPreferences::Missing;
    TessaroFrame* frame = openMainFrame(options);
    EXPECT_TRUE(frame->IsShownOnScreen());
    EXPECT_TRUE(waitUntil([&] { return frame->getLogView()->GetValue().Contains("Log folder: "); }));
    // No preferences file can be stored under a path that is a plain file, so the frame has to run
    // on its defaults.
    EXPECT_TRUE(frame->getPreferences()->autoSaveEnabled);
    EXPECT_EQ(frame->getAutoSaveTimer()->GetInterval(), 60000);
    closeMainFrame();
    EXPECT_EQ(readFileBytes(dataHome() + "/" + kTitle), "in the way");
}

TEST_F(TessaroFrameTest, AfterClosingNeitherSinkGetsALaterMessage)
{
    // Kept to show at the end that std::cout writes to the same buffer as before the frame was
    // opened.
    std::streambuf* stdoutBefore = std::cout.rdbuf();
    const uint32_t sinksBefore = Logger::instance()->sinkCount();
    TessaroFrame* frame = openMainFrame();
    // Two sinks come with the frame: the log view and the log file. Counting from the number
    // before it opened leaves room for sinks that others have added.
    EXPECT_EQ(Logger::instance()->sinkCount(), sinksBefore + 2);
    Logger::instance()->log("while open\n");
    const std::string logWhileOpen = readFileBytes(logFilePath());
    EXPECT_NE(logWhileOpen.find("while open\r\n"), std::string::npos);

    // The File menu's Exit command closes the frame.
    wxCommandEvent exit(wxEVT_MENU, wxID_EXIT);
    frame->ProcessWindowEvent(exit);
    // Closing a wxFrame deletes it later, in idle time, so the pointer is still valid here. The
    // weak reference turns null once the frame is gone.
    wxWeakRef<TessaroFrame> closing = frame;
    EXPECT_TRUE(waitUntil([&] { return !closing; })) << "the frame was not deleted";

    EXPECT_EQ(Logger::instance()->sinkCount(), sinksBefore);
    EXPECT_EQ(std::cout.rdbuf(), stdoutBefore);
    Logger::instance()->log("after closing\n");
    // Had the file sink stayed registered, the message just logged would have made the file longer
    // than this copy.
    EXPECT_EQ(readFileBytes(logFilePath()), logWhileOpen);
}

TEST_F(TessaroFrameTest, ResetAllEmptiesTheModelAndKeepsTheMode)
{
    TessaroFrame* frame = openMainFrame();
    // Moves away from mode 2, in which the frame opens. A reset that went back to the opening mode
    // would then show 2 instead of 1 below.
    wxCommandEvent granular(wxEVT_MENU, CommandId::ModeGranular);
    frame->ProcessWindowEvent(granular);

    // From here to the reset every part checked afterwards gets a value that an empty model does
    // not have.
    frame->getAccSettings()->sourceFileName = "acc.wav";
    frame->getDecSettings()->baseFrequencyTags[4410] = 50.0f;
    LoopData loop;
    loop.name = "1000rpm.wav";
    frame->getEngineLoops()->loops.push_back(LoopData(loop));
    frame->getExhaustLoops()->loops.push_back(LoopData(loop));
    frame->getEngineLoad()->setLoadPointGainDb(0.5f, 3.0f);
    frame->getExhaustLoad()->inputGain = 2.0f;

    frame->resetAll();
    EXPECT_EQ(frame->getAccSettings()->sourceFileName, "");
    EXPECT_TRUE(frame->getDecSettings()->baseFrequencyTags.empty());
    EXPECT_TRUE(frame->getEngineLoops()->loops.empty());
    EXPECT_TRUE(frame->getExhaustLoops()->loops.empty());
    // The load panels reset after the model: "Flat" at -1, 0 and 1.
    ASSERT_EQ(frame->getEngineLoad()->loadPoints.size(), 3u);
    for (const LoadPoint& point : frame->getEngineLoad()->loadPoints)
    {
        EXPECT_EQ(point.bands.size(), 29u) << point.load;
        // The 3 dB set before the reset must be gone along with the rest.
        EXPECT_EQ(point.gainDb, 0.0f) << point.load;
    }
    // The input gain goes back to 1, not to 0.
    EXPECT_EQ(frame->getExhaustLoad()->inputGain, 1.0f);
    // Which of the two each load simulation is stays.
    EXPECT_TRUE(frame->getEngineLoad()->isEngine);
    EXPECT_FALSE(frame->getExhaustLoad()->isEngine);
    EXPECT_EQ(frame->getMode(), 1);
    EXPECT_EQ(frame->GetStatusBar()->GetStatusText(0), "Granular Mode");
}
