/*
 * Sends the harmonic, point and filter-grain menu commands to a window in granular mode and checks
 * that menus, spectrum and grain plot stay in agreement. Two point models hold the state, one for
 * the spectrum and one for the grain plot, and the visible lines are compared as bit sets against
 * both and against the menu checks. Most edits go straight into the spectrum's model, keyed by
 * base frequency, before a command is clicked. A last group of checks turns the points into the
 * ramp's tags and back.
 */
#include "GranularFrameTest.h"
#include "RampFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "support/CapturedLog.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/msgdlg.h>

namespace
{
constexpr int kAcc = SettingsPanelGranular::kAcc;
// The offsets 0 to 11 from DisplayHarmonicLine are the twelve lines; the two entries after them
// act on the whole set.
constexpr int kEnableAll = CommandId::DisplayHarmonicLine + 12;
constexpr int kDisable = CommandId::DisplayHarmonicLine + 13;

// The harmonic, point and grain-filter commands as the menus send them to
// the frame, with a 4 s chirp as the acceleration ramp.
class PointCommandsTest : public GranularFrameTest
{
protected:
    void SetUp() override
    {
        GranularFrameTest::SetUp();
        // A fatal failure in the base class leaves just its own SetUp, so this has to stop here
        // before frame is used.
        if (HasFatalFailure())
            return;
        chooseChirp(kAcc, "acc.wav", 4.0, 60.0, 120.0);
        // Borrowed from the view that owns the model, so the pointer is good only while the window
        // is open.
        grainPlot = frame->getBottomPanel()->m_grainSpectrumView->m_points.get();
    }

    // The visible lines of a point model as a bit set, line 1 lowest.
    static int visibleLines(const SpectrumPoints& model)
    {
        int lines = 0;
        for (int i = 0; i < 12; ++i)
            lines |= model.visibleHarmonics[i] ? 1 << i : 0;
        return lines;
    }

    // The same bit set taken from the menu checks, so it can be compared with visibleLines
    // directly. Enable All and Disable are left out and are checked separately.
    int checkedLines()
    {
        int lines = 0;
        for (int i = 0; i < 12; ++i)
            lines |= isMenuChecked(CommandId::DisplayHarmonicLine + i) ? 1 << i : 0;
        return lines;
    }

    // Menu checks and both point models agree on the lines shown.
    void expectLines(int lines, const char* when)
    {
        EXPECT_EQ(checkedLines(), lines) << when;
        EXPECT_EQ(visibleLines(*points), lines) << when;
        EXPECT_EQ(visibleLines(*grainPlot), lines) << when;
    }

    // Feedback, filter and auto-filter marks as an extraction leaves them.
    void markGrains()
    {
        // Fills the three containers with something, so that a command which clears them can be
        // told from one which leaves them alone.
        spectrum->m_feedbackPoints[100.0f].push_back(PointPos{1000.0, 37.0});
        spectrum->m_filteredGrains = {2, 4};
        spectrum->m_autoFilteredGrains = {3};
    }

    void expectMarksGone()
    {
        EXPECT_TRUE(spectrum->m_feedbackPoints.empty());
        EXPECT_TRUE(spectrum->m_filteredGrains.empty());
        EXPECT_TRUE(spectrum->m_autoFilteredGrains.empty());
    }

    SpectrumPoints* grainPlot = nullptr;
};
}

TEST_F(PointCommandsTest, TheNewFrameTakesTheHarmonicMenusIntoThePointModel)
{
    // Harmonics count from 0 in the model and in the menu offsets, so the set 1 and the selected
    // harmonic 0 both mean the first one.
    expectLines(1, "at start: line 1");
    EXPECT_EQ(points->maxHarmonicTicks, 12);
    EXPECT_EQ(points->selectedHarmonic, 0);
    EXPECT_TRUE(isMenuChecked(CommandId::SelectHarmonic));
}

TEST_F(PointCommandsTest, DisplayHarmonicLinesKeepsChecksAndBothModelsInStep)
{
    // Offset 2 is the third line; the first is still on from the start, which gives 0b101.
    clickMenuItem(CommandId::DisplayHarmonicLine + 2);
    expectLines(0b101, "line 3 ticked");
    clickMenuItem(kEnableAll);
    expectLines(0xfff, "Enable All");
    EXPECT_TRUE(isMenuChecked(kEnableAll));
    // Clicking a ticked Enable All takes off the tick alone. The lines stay on, and then neither
    // of the two entries is ticked.
    clickMenuItem(kEnableAll);
    expectLines(0xfff, "unticking Enable All hides nothing");
    EXPECT_FALSE(isMenuChecked(kEnableAll));
    EXPECT_FALSE(isMenuChecked(kDisable));

    // Ticked once more so that Disable has a tick to remove as well as lines to hide.
    clickMenuItem(kEnableAll);
    clickMenuItem(kDisable);
    expectLines(0, "Disable");
    EXPECT_FALSE(isMenuChecked(kEnableAll));
    EXPECT_TRUE(isMenuChecked(kDisable));
    // A single line takes the tick off Disable, because some line is visible again. Offset 4 gives
    // bit 4.
    clickMenuItem(CommandId::DisplayHarmonicLine + 4);
    expectLines(0b10000, "line 5 after Disable");
    EXPECT_FALSE(isMenuChecked(kDisable));
    clickMenuItem(CommandId::DisplayHarmonicLine + 4);
    expectLines(0, "line 5 unticked");
}

TEST_F(PointCommandsTest, SelectingAHarmonicShowsItsLineAlone)
{
    clickMenuItem(kEnableAll);
    clickMenuItem(CommandId::SelectHarmonic + 3);
    EXPECT_EQ(points->selectedHarmonic, 3);
    expectLines(0b1000, "harmonic 4 selected");
    EXPECT_TRUE(isMenuChecked(CommandId::SelectHarmonic + 3));
    EXPECT_FALSE(isMenuChecked(kEnableAll)) << "one line is not all lines";

    // The harmonic already selected: nothing changes, not even the lines.
    clickMenuItem(CommandId::DisplayHarmonicLine + 7);
    clickMenuItem(CommandId::SelectHarmonic + 3);
    expectLines(0b10001000, "the same harmonic again");

    clickMenuItem(CommandId::MaxNumHarmonics + 4);
    EXPECT_EQ(points->maxHarmonicTicks, 5);
}

TEST_F(PointCommandsTest, MoveHarmonicToRelabelsThePointsAndSelectsTheHarmonic)
{
    // The map key is the base frequency in Hz, and the point's bin is a frequency divided by the
    // width of a bin, so this point lies at 100 Hz.
    points->points[100.0f].push_back(PointPos{44100.0, 100.0 / points->hzPerBin});
    markGrains();
    clickMenuItem(CommandId::MoveHarmonicTo);
    EXPECT_EQ(points->points.count(100.0f), 1u) << "moving to the selected harmonic changes nothing";
    EXPECT_FALSE(spectrum->m_feedbackPoints.empty());

    // The points now count as the second harmonic, so their base is half of what it was: 100 Hz
    // becomes 50 Hz. The marks of the last extraction belong to the old base and are dropped.
    clickMenuItem(CommandId::MoveHarmonicTo + 1);
    EXPECT_EQ(points->points.count(50.0f), 1u);
    EXPECT_EQ(points->points.count(100.0f), 0u);
    expectMarksGone();
    EXPECT_EQ(points->selectedHarmonic, 1);
    EXPECT_TRUE(isMenuChecked(CommandId::SelectHarmonic + 1));
    expectLines(0b10, "harmonic 2 selected");
}

TEST_F(PointCommandsTest, MoveBaseShiftsEveryPointUnlessTheLoopChartIsShown)
{
    points->points[100.0f].push_back(PointPos{44100.0, 100.0 / points->hzPerBin});
    clickMenuItem(CommandId::MoveBaseUp);
    ASSERT_EQ(points->points.size(), 1u);
    // The size of a step is not fixed by the test. It asks for a higher key after Up and, within
    // rounding, for the old one after Down.
    const float raised = points->points.begin()->first;
    EXPECT_GT(raised, 100.0f);
    clickMenuItem(CommandId::MoveBaseDown);
    EXPECT_NEAR(points->points.begin()->first, 100.0f, 1e-3);

    spectrum->m_drawState = FrequencyPanel::DRAW_LOOP_CHART;
    // The value is taken again after the round trip, since it may differ from 100 in the last
    // digits while the check below is exact.
    const float before = points->points.begin()->first;
    clickMenuItem(CommandId::MoveBaseUp);
    EXPECT_EQ(points->points.begin()->first, before);
}

TEST_F(PointCommandsTest, DeleteAllPointsAsksAndOnlyYesDeletes)
{
    points->points[100.0f].push_back(PointPos{44100.0, 37.0});
    points->points[90.0f].push_back(PointPos{88200.0, 33.0});
    // The selection refers to one of the points about to be deleted, so it has to be cleared with
    // them.
    points->selKey = 90.0f;
    points->selected = true;
    markGrains();

    // No and Cancel are tried first on the same points, which have to be complete for the final
    // Yes to mean anything.
    prompts.answerQuestion(PromptKind::YesNoCancel, wxID_NO);
    clickMenuItem(CommandId::DeleteAllPoints);
    prompts.answerQuestion(PromptKind::YesNoCancel, wxID_CANCEL);
    clickMenuItem(CommandId::DeleteAllPoints);
    EXPECT_EQ(points->pointCount(), 2u);
    EXPECT_FALSE(spectrum->m_filteredGrains.empty());

    prompts.answerQuestion(PromptKind::YesNoCancel, wxID_YES);
    clickMenuItem(CommandId::DeleteAllPoints);
    EXPECT_EQ(points->pointCount(), 0u);
    EXPECT_FALSE(points->selected) << "no selection outlives its points";
    expectMarksGone();

    ASSERT_EQ(prompts.records().size(), 3u);
    const ScriptedUserPrompts::Record& question = prompts.records()[0];
    EXPECT_EQ(question.text, "Delete permanently all points on the spectrum?");
    EXPECT_EQ(question.caption, "Yes/No");
    EXPECT_EQ(question.style, wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION | wxCENTRE);
    EXPECT_EQ(question.parent, frame);
}

TEST_F(PointCommandsTest, HideHarmonicsAndDeleteFilterGrains)
{
    clickMenuItem(CommandId::HideHarmonics);
    EXPECT_TRUE(spectrum->m_hidePoints);
    clickMenuItem(CommandId::HideHarmonics);
    EXPECT_FALSE(spectrum->m_hidePoints);

    // Cuts the ramp into grains with some of them filtered; the assertion makes sure that there is
    // something for the command to delete.
    cutChirpIntoGrains(*acc, 4.0, 60.0, 120.0, true);
    ASSERT_FALSE(acc->filterGrains.empty());
    spectrum->m_filteredGrains = {9, 19};
    clickMenuItem(CommandId::DeleteFilterGrains);
    EXPECT_TRUE(acc->filterGrains.empty());
    // Emptying the filter list is not enough: the grains that it had switched off have to play
    // again.
    for (const GrainData& grain : acc->grains)
        EXPECT_TRUE(grain.enable);
    EXPECT_TRUE(spectrum->m_filteredGrains.empty());
}

TEST_F(PointCommandsTest, InSteadyLoopModeNoneOfTheCommandsActs)
{
    points->points[100.0f].push_back(PointPos{44100.0, 37.0});
    cutChirpIntoGrains(*acc, 4.0, 60.0, 120.0, true);
    markGrains();
    sendCommand(CommandId::ModeSteadyLoop);
    // Copied after the mode change, so the comparison at the end covers the commands and not the
    // switch.
    const std::vector<int> filters = acc->filterGrains;

    // The offsets differ from the current settings, for instance harmonic 3 while the first is
    // selected, so a command that did act would show. No answer is queued for the question about
    // deleting.
    for (int id : {CommandId::DisplayHarmonicLine + 3, kEnableAll, CommandId::SelectHarmonic + 2,
                   CommandId::MoveHarmonicTo + 2, CommandId::MaxNumHarmonics + 2, CommandId::MoveBaseUp,
                   CommandId::MoveBaseDown, CommandId::HideHarmonics, CommandId::DeleteAllPoints,
                   CommandId::DeleteFilterGrains})
        clickMenuItem(id);
    EXPECT_EQ(visibleLines(*points), 1);
    EXPECT_EQ(visibleLines(*grainPlot), 1);
    EXPECT_EQ(points->selectedHarmonic, 0);
    EXPECT_EQ(points->maxHarmonicTicks, 12);
    EXPECT_EQ(points->points.count(100.0f), 1u);
    EXPECT_FALSE(spectrum->m_hidePoints);
    EXPECT_EQ(acc->filterGrains, filters);
    EXPECT_TRUE(prompts.records().empty()) << "no question asked";
}

TEST_F(PointCommandsTest, ThePointsBecomeTheRampsTagsAndComeBack)
{
    // The position 1000.7 becomes tag 1000. Two points may share the key 100 because their
    // positions differ, so three points give three tags.
    points->points[100.0f].push_back(PointPos{1000.7, 37.0});
    points->points[100.0f].push_back(PointPos{5000.0, 37.0});
    points->points[110.0f].push_back(PointPos{9000.0, 40.0});
    frame->loadBaseFrequenciesFromSpectrumView(0);
    ASSERT_EQ(acc->baseFrequencyTags.size(), 3u);
    EXPECT_EQ(acc->baseFrequencyTags.at(1000), 100.0f) << "positions truncated";
    EXPECT_EQ(acc->baseFrequencyTags.at(9000), 110.0f);

    spectrum->loadBaseFrequencyPoints();
    EXPECT_EQ(points->pointCount(), 3u);
    ASSERT_EQ(points->points.at(110.0f).size(), 1u);
    EXPECT_EQ(points->points.at(110.0f)[0].sample, 9000.0);
    // The point was stored at bin 40, but a tag holds just a position and a frequency. On the way
    // back the bin is worked out from 110 Hz.
    EXPECT_FLOAT_EQ(points->points.at(110.0f)[0].bin, 110.0f / points->hzPerBin);

    // Two points at one position make one tag; that is reported.
    CapturedLog log;
    // Position 9000.2 is cut to 9000, where the 110 Hz point already has its tag. Four points
    // therefore make three tags, and the mismatch is what gets logged.
    points->points[120.0f].push_back(PointPos{9000.2, 44.0});
    frame->loadBaseFrequenciesFromSpectrumView(0);
    EXPECT_EQ(log.errors,
              "TessaroFrame::loadBaseFrequenciesFromSpectrumView: Error loading base frequencies in memory.\n");
    EXPECT_EQ(acc->baseFrequencyTags.size(), 3u);

    // No points leave the tags as they are.
    points->clearPoints();
    frame->loadBaseFrequenciesFromSpectrumView(0);
    EXPECT_EQ(acc->baseFrequencyTags.size(), 3u);
}
