// The project commands' keys typed on the keyboard (XTEST).

#include "GuiTest.h"
#include "SyntheticInput.h"
#include "tools/sonovar/frame/ProjectFixtures.h"

#include "sonovar/frame/TessaroFrame.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/uiaction.h>

#include <filesystem>

namespace
{
class ProjectKeysSmokeTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(syntheticInputProblem(), "");
        frame = openMainFrame();
        // The keyboard in the frame, off any text field.
        wxWindow* view = frame->FindWindow("Main view panel");
        clickOn(view);
        // Sets the focus explicitly, so the keys do not depend on the click alone having moved it.
        view->SetFocus();
        runUntilIdle();
    }

    TessaroFrame* frame = nullptr;
};
}

TEST_F(ProjectKeysSmokeTest, CtrlOOpensTheChosenProjectAndCtrlSSavesIt)
{
    const std::string project = writeLoopProject(folders->path(), "car");
    // Queued before the key is sent, because the command asks for the file while the key is being
    // handled.
    prompts.answerFiles({wxString::FromUTF8(project)});
    wxUIActionSimulator input;
    input.Char('o', wxMOD_CONTROL);
    EXPECT_TRUE(waitUntil([&] { return frame->getProjectPath() == project; })) << "Ctrl+O opened nothing";
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].caption, "Open Project File");
    EXPECT_EQ(frame->getEngineLoops()->loops.size(), 1u);

    // The fixture's file would satisfy pathExists at once. With it removed, the wait holds only
    // when a file has been written again.
    std::filesystem::remove(project);
    input.Char('s', wxMOD_CONTROL);
    EXPECT_TRUE(waitUntil([&] { return pathExists(project); })) << "Ctrl+S saved nothing";
    // Lets work still pending after the save finish before the file is read back.
    runUntilIdle();
    ProjectData saved;
    // Loading the file again shows that the save wrote a readable project with its one loop, not
    // merely a file of that name.
    EXPECT_TRUE(loadKVTP(project, 2, false, saved));
    EXPECT_EQ(saved.engineLoops.loops.size(), 1u);
    // The single record is still the one from Ctrl+O.
    EXPECT_EQ(prompts.records().size(), 1u) << "a save with a path asks nothing";
}
