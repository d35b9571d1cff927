// A designer's round: a loop project opened from the File menu, played and
// heard, exported, the export read by the batch mode and imported again.

#include "ProjectFixtures.h"
#include "tools/sonovar/app/Subprocess.h"
#include "tools/sonovar/panels/PlaybackRig.h"

#include "sonovar/frame/CommandIds.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace
{
class ProjectEndToEndTest : public PlaybackTest
{
protected:
    void command(int id)
    {
        sendCommand(id);
        runUntilIdle();
    }

    // Plays the engine at rpm for half a second; the strongest frequency heard
    // in the last quarter second.
    double heardAt(int rpm)
    {
        moveSlider(panel->rpmSlider, rpm);
        stepSeconds(0.5);
        const std::vector<float> heard = output->lastLeft(0.25);
        EXPECT_GT(peakOf(heard), 0.2) << "the engine is heard at " << rpm << " RPM";
        return dominantFrequency(heard, 50.0, 400.0);
    }
};
}

TEST_F(ProjectEndToEndTest, ALoopProjectIsOpenedPlayedExportedReadAndImportedAgain)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    openFrame();

    prompts.answerFiles({wxString::FromUTF8(project)});
    command(CommandId::Open);
    ASSERT_EQ(frame->getProjectPath(), project);

    pressToggle(panel->playToggle, true);
    ASSERT_NE(panel->engineVoice, nullptr);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_NEAR(heardAt(1200), 100.0, 1.0) << "the loop at the RPM it was recorded at";
    EXPECT_NEAR(heardAt(2400), 200.0, 1.0) << "the pitch follows the RPM";
    screenshot(frame, "playing");
    panel->stop();

    const std::string runtime = folders->file("car.kvt");
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    command(CommandId::ExportForRuntime);
    ASSERT_EQ(prompts.records().back().text.utf8_string(),
              "\nKVT Version = 17\nExport for runtime to: " + runtime);

    // The batch mode, without a display, lists the loop the project holds.
    const ProcessResult read = runTool({"-file", runtime, "-read"});
    EXPECT_EQ(read.exitCode, 0) << read.err;
    EXPECT_NE(read.out.find("Number of steady loops=1\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("rpmRoot=1200.00 rpmMin=800.00 rpmMax=3000.00 "), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("rpm fade max time (ms): 100\n"), std::string::npos) << read.out;

    // Imported, it is a project of its own that plays the same.
    prompts.answerFiles({wxString::FromUTF8(runtime)});
    prompts.acknowledgeMessage();
    command(CommandId::ImportRuntimeData);
    const std::string imported = folders->file("soundSource/car.kvtp");
    EXPECT_EQ(frame->getProjectPath(), imported);
    ASSERT_EQ(frame->getEngineLoops()->loops.size(), 1u);
    EXPECT_EQ(frame->getEngineLoops()->loops[0].name, folders->file("soundSource/car_1200rpm_engine.wav"));
    EXPECT_TRUE(pathExists(imported));
    screenshot(frame, "imported");

    output->clearRendered();
    pressToggle(panel->playToggle, true);
    ASSERT_NE(panel->engineVoice, nullptr);
    ASSERT_TRUE(panel->engineVoice->isPlaying());
    EXPECT_NEAR(heardAt(1200), 100.0, 1.0);
    EXPECT_NEAR(heardAt(2400), 200.0, 1.0);
    panel->stop();
}
