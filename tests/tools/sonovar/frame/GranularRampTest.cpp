/*
 * Works the main frame in granular mode with two generated recordings and checks what the panel,
 * the views, the status bar and the project file show. The spectrum view holds the points of one
 * ramp at a time: when the other ramp is chosen, by file or by radio button, they are written into
 * the settings of the ramp left as base frequency tags, and the new ramp's tags become the view's
 * points. Several tests therefore leave a ramp and come back to it. Painting and resizing happen
 * through events, so results that depend on them are waited for.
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
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "support/CapturedLog.h"
#include "support/TestSupport.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/aui/framemanager.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>

#include <map>

namespace
{
constexpr int kAcc = SettingsPanelGranular::kAcc;
constexpr int kDec = SettingsPanelGranular::kDec;

// The main frame in granular mode, with an acceleration ramp of 3 s and a
// deceleration ramp of 2 s on disk.
class GranularRampTest : public GranularFrameTest
{
protected:
    void SetUp() override
    {
        GranularFrameTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // pointers used below could be unset.
        if (HasFatalFailure())
            return;
        grainViews = frame->getBottomPanel();
        ASSERT_NE(grainViews, nullptr);
        wave = central->m_waveView;
        accPath = folders->file("acc.wav");
        decPath = folders->file("dec.wav");
        // The lengths differ, 132300 and 88200 samples, so a view's sample count tells which ramp
        // it shows.
        writeRampWav(accPath, harmonicChirp(3.0, 60.0, 120.0));
        writeRampWav(decPath, harmonicChirp(2.0, 120.0, 60.0));
    }

    BottomPanel* grainViews = nullptr;
    WavePanel* wave = nullptr;
    std::string accPath;
    std::string decPath;
};
}

TEST_F(GranularRampTest, AChosenAccelerationRampFillsTheInfoTextAndBothViews)
{
    choose(kAcc, accPath);
    EXPECT_EQ(panel->getInfoText(kAcc)->GetValue(), wxString::FromUTF8(acc->formatText));
    EXPECT_NE(panel->getInfoText(kAcc)->GetValue().Find("44100"), wxNOT_FOUND);
    EXPECT_TRUE(central->m_spectrumComputed);
    EXPECT_EQ(spectrum->m_sampleCount, 3 * 44100);
    // The wave view keeps 20000 values for the 132300 samples of the ramp, while the spectrum view
    // counts the full length.
    EXPECT_EQ(wave->m_samples.size(), 20000u);
    EXPECT_TRUE(wave->IsShownOnScreen());
    EXPECT_TRUE(spectrum->IsShownOnScreen());
    EXPECT_EQ(spectrum->m_spectrumBitmap.GetSize(), spectrum->GetClientSize());
    // One bin is 44100 / 16384 = 2.69 Hz wide, and 500 Hz divided by that is 185.8, cut down to
    // 185.
    EXPECT_EQ(spectrum->m_binCount, 185) << "FFT 16384 over 0 to 500 Hz";
    EXPECT_EQ(frame->getRampType(), 0);
    EXPECT_EQ(spectrum->m_rampType, 0);
}

TEST_F(GranularRampTest, ADecelerationFileSelectsDecelerationAndShowsThatRamp)
{
    choose(kAcc, accPath);
    // A point the designer placed on the acceleration ramp.
    spectrum->m_points->points[100.0f].push_back(PointPos{30000.0, 37.0});
    // Choosing a file is enough to switch ramps, without a click on the radio button. The panel,
    // the frame and the views must all follow.
    choose(kDec, decPath);

    EXPECT_TRUE(panel->getRampRadio(kDec)->GetValue());
    EXPECT_EQ(panel->m_rampType, 1);
    EXPECT_EQ(frame->getRampType(), 1);
    EXPECT_EQ(frame->getPreviousRampType(), 0);
    EXPECT_EQ(spectrum->m_rampType, 1);
    EXPECT_EQ(grainViews->m_grainWaveView->m_rampType, 1);
    EXPECT_EQ(grainViews->m_grainSpectrumView->m_rampType, 1);
    EXPECT_EQ(spectrum->m_sampleCount, 2 * 44100) << "the deceleration ramp is shown";
    ASSERT_EQ(acc->baseFrequencyTags.size(), 1u) << "the points go with the ramp that was shown";
    // The tag keeps the sample as its key and the frequency the point was filed under, 100 Hz; the
    // bin of 37 is not part of it.
    EXPECT_EQ(acc->baseFrequencyTags.at(30000), 100.0f);
    EXPECT_TRUE(dec->baseFrequencyTags.empty()) << "the new recording starts without points";
}

TEST_F(GranularRampTest, PointsStayWithTheirRampWhateverFileIsChosenNext)
{
    choose(kAcc, accPath);
    for (int i = 0; i < 7; ++i)
        spectrum->m_points->points[100.0f].push_back(PointPos{10000.0 + 15000.0 * i, 37.0});
    choose(kDec, decPath);
    EXPECT_EQ(points->pointCount(), 0u) << "the deceleration ramp has no points yet";
    // Written to the view only; it reaches the ramp's tags when the radio button below leaves the
    // deceleration ramp.
    spectrum->m_points->points[90.0f].push_back(PointPos{20000.0, 33.0});

    chooseRadio(kAcc);
    EXPECT_EQ(points->pointCount(), 7u) << "the acceleration ramp's points are back";
    EXPECT_EQ(acc->baseFrequencyTags.size(), 7u);
    ASSERT_EQ(dec->baseFrequencyTags.size(), 1u);

    // Another acceleration recording replaces that ramp and its points; the
    // deceleration ramp keeps its own.
    const std::string otherAcc = folders->file("acc2.wav");
    writeRampWav(otherAcc, harmonicChirp(2.5, 60.0, 110.0));
    // The deceleration ramp is not shown here, so its one point exists only as a tag and must
    // outlive the replacement of the other ramp.
    choose(kAcc, otherAcc);
    chooseRadio(kDec);
    EXPECT_EQ(points->pointCount(), 1u);
}

TEST_F(GranularRampTest, DeletedPointsDoNotComeBack)
{
    choose(kAcc, accPath);
    choose(kDec, decPath);
    chooseRadio(kAcc);
    spectrum->m_points->points[100.0f].push_back(PointPos{30000.0, 37.0});
    spectrum->m_points->points[100.0f].push_back(PointPos{60000.0, 38.0});
    // The round trip puts the two points into the ramp's tags as well, so that the deletion has to
    // clear both copies.
    chooseRadio(kDec);
    chooseRadio(kAcc);
    ASSERT_EQ(points->pointCount(), 2u);

    prompts.answerQuestion(PromptKind::YesNoCancel, wxID_YES);
    sendCommand(CommandId::DeleteAllPoints);
    EXPECT_EQ(points->pointCount(), 0u);
    EXPECT_TRUE(acc->baseFrequencyTags.empty()) << "deleted from the ramp too";
    // Leaving writes the now empty view into the ramp and coming back loads the tags, so a
    // leftover in either would reappear.
    chooseRadio(kDec);
    chooseRadio(kAcc);
    EXPECT_EQ(points->pointCount(), 0u) << "switching ramps brings nothing back";
    EXPECT_TRUE(acc->baseFrequencyTags.empty());
}

TEST_F(GranularRampTest, TheRadiosSwitchRampsTakingTheViewsPointsIntoTheRampLeft)
{
    choose(kAcc, accPath);
    choose(kDec, decPath);
    spectrum->m_points->points[80.0f].push_back(PointPos{20000.0, 29.7});
    // Put into the hidden ramp directly, so it can only show up in the view by being loaded on the
    // switch.
    acc->baseFrequencyTags[44100] = 75.0f;

    chooseRadio(kAcc);
    EXPECT_EQ(frame->getRampType(), 0);
    EXPECT_EQ(frame->getPreviousRampType(), 1);
    EXPECT_EQ(spectrum->m_sampleCount, 3 * 44100);
    ASSERT_EQ(dec->baseFrequencyTags.size(), 1u);
    EXPECT_EQ(dec->baseFrequencyTags.at(20000), 80.0f);
    // The acceleration ramp's tags come back as the view's points.
    ASSERT_EQ(spectrum->m_points->points.size(), 1u);
    EXPECT_EQ(spectrum->m_points->points.at(75.0f).front().sample, 44100.0);

    chooseRadio(kDec);
    EXPECT_EQ(spectrum->m_sampleCount, 2 * 44100);
    // The loaded point went back into the tags under the same sample, without a duplicate.
    EXPECT_EQ(acc->baseFrequencyTags.size(), 1u);
}

TEST_F(GranularRampTest, EachRowsSpinControlsWriteTheirOwnRamp)
{
    choose(kAcc, accPath);
    for (auto [control, value] : {std::pair<wxSpinCtrl*, int>{panel->getFadeSamplesControl(kDec), 60},
                                  std::pair<wxSpinCtrl*, int>{panel->getWindowGrainsControl(kAcc), 1}})
    {
        // SetValue sends no event, so the one a user's click would cause is built and handed to
        // the control.
        control->SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, control->GetId());
        event.SetEventObject(control);
        control->GetEventHandler()->ProcessEvent(event);
    }
    // One control per row was changed; the other ramp's value in each pair stays at its default,
    // 20 samples of fade or 3 window grains.
    EXPECT_EQ(dec->crossfade, 60);
    EXPECT_EQ(acc->crossfade, 20);
    EXPECT_EQ(acc->windowSize, 1);
    EXPECT_EQ(dec->windowSize, 3);
}

TEST_F(GranularRampTest, TheSameFileAgainKeepsDataAndGrains)
{
    choose(kAcc, accPath);
    // The grains are put into the settings by hand; the second choice of the same path must not
    // throw them away.
    cutChirpIntoGrains(*acc, 3.0, 60.0, 120.0);
    const std::vector<GrainData> grains = acc->grains;
    choose(kAcc, accPath);
    EXPECT_EQ(acc->grains.size(), grains.size());
    EXPECT_EQ(acc->samples.size(), 3u * 44100u);
}

TEST_F(GranularRampTest, AFailingFileIsReportedAndTheShownRampStays)
{
    choose(kAcc, accPath);
    const std::string broken = folders->file("broken.wav");
    writeFileBytes(broken, "not a recording");
    prompts.acknowledgeMessage();
    choose(kAcc, broken);
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "Ramp file cannot be loaded.\n" + wxString::FromUTF8(broken) + ": not a readable WAV or Ogg Vorbis file");
    EXPECT_EQ(prompts.records()[0].parent, panel);
    // The picker goes back to the last file that loaded, so that it agrees with the samples still
    // held.
    EXPECT_EQ(panel->getRampPicker(kAcc)->GetPath(), wxString::FromUTF8(accPath));
    EXPECT_EQ(acc->samples.size(), 3u * 44100u);
    EXPECT_EQ(spectrum->m_sampleCount, 3 * 44100);
    EXPECT_TRUE(central->m_spectrumComputed);
}

TEST_F(GranularRampTest, ARampNoLongerThanTheFftGivesExactlyOnePrompt)
{
    const std::string shortPath = folders->file("short.wav");
    // The length is given in seconds, so this makes 10000 samples, fewer than the 16384 of the
    // FFT.
    writeRampWav(shortPath, harmonicChirp(10000 / 44100.0, 100.0, 100.0));
    prompts.acknowledgeMessage();
    choose(kAcc, shortPath);
    EXPECT_FALSE(central->m_spectrumComputed);
    // The resize and the forced recompute are two more occasions to complain; only one answer is
    // queued and only one box may be recorded.
    frame->SetSize(wxSize(1100, 850));
    runUntilIdle();
    spectrum->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
    spectrum->Refresh();
    spectrum->Update();
    runUntilIdle();
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "FFT Buffer Size too large: 16384. Must be < 10000");
}

TEST_F(GranularRampTest, AResizeRecomputesTheSpectrumForTheNewSize)
{
    choose(kAcc, accPath);
    const int computed = spectrum->getImageComputationCount();
    const wxSize before = spectrum->GetClientSize();
    frame->SetSize(wxSize(1000, 760));
    ASSERT_TRUE(waitUntil([&] { return spectrum->GetClientSize() != before; }));
    // The count shows that a new image was computed, and the bitmap size that it was computed for
    // the final layout and not for a step on the way.
    ASSERT_TRUE(waitUntil([&] {
        return spectrum->getImageComputationCount() > computed &&
               spectrum->m_spectrumBitmap.GetSize() == spectrum->GetClientSize();
    }));
}

TEST_F(GranularRampTest, ResetOriginalViewUndoesZoomAndPanInGranularModeOnly)
{
    choose(kAcc, accPath);
    sendCommand(CommandId::ModeSteadyLoop);
    ViewTransform::shared().zoomX = 0.5;
    sendCommand(CommandId::ResetOriginalView);
    EXPECT_EQ(ViewTransform::shared().zoomX, 0.5) << "steady-loop mode: nothing happens";

    sendCommand(CommandId::ModeGranular);
    // One wheel notch, as rotation equals delta. It divides the zoom by 1.1, from 0.5 to about
    // 0.4545, so the reset has something to undo.
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    spectrum->GetEventHandler()->ProcessEvent(wheel);
    ViewTransform::shared().panX = 25;
    ASSERT_DOUBLE_EQ(ViewTransform::shared().zoomX, 0.5 / 1.1);
    const int rendered = wave->getRenderCount();
    sendCommand(CommandId::ResetOriginalView);
    EXPECT_EQ(ViewTransform::shared().zoomX, 1.0);
    EXPECT_EQ(ViewTransform::shared().panX, 0);
    EXPECT_TRUE(waitUntil([&] { return wave->getRenderCount() > rendered; })) << "the wave view is redrawn";
}

TEST_F(GranularRampTest, TheGrainUnderTheViewsFillsThePanesAndTheStatusBar)
{
    choose(kAcc, accPath);
    cutChirpIntoGrains(*acc, 3.0, 60.0, 120.0);
    grainViews->showGrain(0, 12);
    const GrainData& grain = acc->grains[12];
    // The end index is the grain's last sample, so a grain from 0 to 440 has 441 samples.
    const int length = grain.wavEndIndex - grain.wavStartIndex + 1;
    EXPECT_TRUE(status(0).StartsWith(wxString::Format("Grain: ID=12 Size=%d(", length))) << status(0);
    EXPECT_NE(status(0).Find(wxString::Format(" WavIdx=%d RPM=", grain.wavStartIndex)), wxNOT_FOUND);
    wxAuiManager& manager = frame->getAuiManager();
    EXPECT_EQ(manager.GetPane("bottom_panel_wave").caption, "Grain 12: Time - Amplitude");

    grainViews->showGrain(0, -1);
    EXPECT_TRUE(status(0).StartsWith("Grain: ID=12 ")) << "index -1 changes nothing";

    // The spectrum view shows its current grain at every layer redraw.
    spectrum->m_currentGrain = 30;
    // Refresh only asks for a repaint, and the status text changes once that is done, so the next
    // line waits for it.
    spectrum->Refresh();
    ASSERT_TRUE(waitUntil([&] { return status(0).StartsWith("Grain: ID=30 "); }));
    EXPECT_EQ(manager.GetPane("bottom_panel_frequency").caption, "Grain 30: Frequency-Magnitude");
    EXPECT_EQ(grainViews->m_grainSpectrumView->m_drawState, FrequencyPanel::DRAW_GRAIN_PLOT);
    EXPECT_FALSE(grainViews->m_grainSpectrumView->m_grainMagnitudes.empty());
}

TEST_F(GranularRampTest, GrainFeedbackHasOnePointPerEnabledGrain)
{
    choose(kAcc, accPath);
    // The last argument leaves some grains disabled, which the comparison of counts further down
    // relies on.
    cutChirpIntoGrains(*acc, 3.0, 60.0, 120.0, true);
    frame->updateGrainFeedback(acc);
    size_t points = 0;
    for (const auto& entry : spectrum->m_feedbackPoints)
    {
        // Entries are keyed by frequency in Hz, and a point's bin is the same value in FFT bins:
        // 100 Hz is bin 37.15, which times 2.69 gives 100 again.
        points += entry.second.size();
        for (const PointPos& point : entry.second)
            EXPECT_NEAR(point.bin * spectrum->m_points->hzPerBin, entry.first, 1e-3);
    }
    size_t enabled = 0;
    for (const GrainData& grain : acc->grains)
        enabled += grain.enable ? 1 : 0;
    EXPECT_EQ(points, enabled);
    EXPECT_LT(enabled, acc->grains.size());
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_RECOMPUTE);

    CapturedLog log;
    for (GrainData& grain : acc->grains)
        grain.enable = false;
    frame->updateGrainFeedback(acc);
    EXPECT_TRUE(spectrum->m_feedbackPoints.empty());
    EXPECT_TRUE(log.hasLog("FrequencyPanel::setFeebackBaseFrequencies: Error input empty.\n"));
}

TEST_F(GranularRampTest, ThePlayWindowAndTheGrainTailFollowTheRowOfTheRampShown)
{
    choose(kDec, decPath);
    cutChirpIntoGrains(*dec, 2.0, 120.0, 60.0);
    // Different values in the two rows show which one the spectrum view reads: 5 would widen the
    // range expected below.
    panel->getWindowGrainsControl(kAcc)->SetValue(5);
    panel->getWindowGrainsControl(kDec)->SetValue(2);
    EXPECT_EQ(grainViews->m_grainWaveView->m_fadeSamplesControls[kDec], panel->getFadeSamplesControl(kDec));
    EXPECT_EQ(spectrum->m_windowGrainsControls[kAcc], panel->getWindowGrainsControl(kAcc));

    const int middle = static_cast<int>(dec->grains.size() / 2);
    central->setCursorPosition(dec->grains[middle].wavStartIndex + 10);
    spectrum->Update();
    runUntilIdle();
    // A pixel column covers many samples, so the grain is looked up again from the cursor's pixel
    // instead of taking the middle one for granted.
    const int cursorGrain = spectrum->grainAtPixel(spectrum->m_cursorX);
    ASSERT_GE(cursorGrain, 2);
    const wxString expected =
        wxString::Format("Window grains: RPM=[%d, %d]", static_cast<int>(dec->grains[cursorGrain - 2].rpm),
                         static_cast<int>(dec->grains[cursorGrain + 2].rpm));
    EXPECT_TRUE(waitUntil([&] { return status(1) == expected; })) << status(1) << " instead of " << expected;
}

TEST_F(GranularRampTest, TheModesSwitchTheCentreViewsAndResetEmptiesThem)
{
    choose(kAcc, accPath);
    sendCommand(CommandId::ModeSteadyLoop);
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_LOOP_CHART);
    EXPECT_FALSE(wave->m_drawWave);
    EXPECT_EQ(grainViews->m_grainSpectrumView->m_drawState, FrequencyPanel::DRAW_GRAIN_PLOT);
    EXPECT_EQ(acc->samples.size(), 3u * 44100u) << "the ramp stays loaded";

    sendCommand(CommandId::ModeGranular);
    EXPECT_TRUE(wave->m_drawWave);
    EXPECT_NE(spectrum->m_drawState, FrequencyPanel::DRAW_LOOP_CHART);

    // Unlike the mode switch, which keeps the ramp's samples, the reset empties the views and the
    // ramp.
    frame->resetAll();
    EXPECT_TRUE(wave->m_samples.empty());
    EXPECT_FALSE(spectrum->m_spectrumBitmap.IsOk());
    EXPECT_FALSE(central->m_spectrumComputed);
    EXPECT_EQ(panel->getRampPicker(kAcc)->GetPath(), "");
    EXPECT_TRUE(acc->samples.empty());
}

// A project opened while the deceleration ramp is edited: the page edits the
// acceleration ramp again, as the frame does, and looking at the other ramp
// then gives no ramp the other's points.
TEST_F(GranularRampTest, AProjectOpenedWhileTheDecelerationRampIsEditedStartsOnTheAccelerationRamp)
{
    const std::string project = folders->file("ramps.kvtp");
    // The recordings are named without a folder; they lie next to the project, where SetUp wrote
    // them. The ramps get two and three tags, so that the point counts tell them apart.
    writeFileBytes(project, "<korvelSonovar><source><accelerationRamp filename=\"acc.wav\"><tags>"
                            "<tag sample=\"2000\" frequency=\"61\"/><tag sample=\"90000\" frequency=\"90\"/></tags>"
                            "</accelerationRamp><decelerationRamp filename=\"dec.wav\"><tags>"
                            "<tag sample=\"2000\" frequency=\"119\"/><tag sample=\"40000\" frequency=\"100\"/>"
                            "<tag sample=\"80000\" frequency=\"62\"/></tags></decelerationRamp></source>"
                            "</korvelSonovar>\n");
    // Opened twice: the first pass ends with the deceleration ramp chosen, so the second opening
    // starts from that state.
    for (int open = 0; open < 2; ++open)
    {
        prompts.answerFiles({wxString::FromUTF8(project)});
        sendCommand(CommandId::Open);
        ASSERT_EQ(frame->getProjectPath(), project);
        waitForLayers();
        if (open == 0)
            chooseRadio(kDec);
    }
    EXPECT_TRUE(panel->getRampRadio(kAcc)->GetValue());
    EXPECT_EQ(panel->m_rampType, 0);
    EXPECT_EQ(frame->getRampType(), 0);
    EXPECT_EQ(spectrum->m_sampleCount, 3 * 44100) << "the acceleration ramp is shown";
    EXPECT_EQ(grainViews->m_grainWaveView->m_rampType, 0);
    EXPECT_EQ(points->pointCount(), 2u);

    // Looking at the other ramp and back sends both ramps' points through the view before saving,
    // where a mix-up would show in the tags.
    chooseRadio(kDec);
    EXPECT_EQ(points->pointCount(), 3u);
    chooseRadio(kAcc);
    sendCommand(CommandId::Save);
    const std::map<int, float> accTags(acc->baseFrequencyTags.begin(), acc->baseFrequencyTags.end());
    const std::map<int, float> decTags(dec->baseFrequencyTags.begin(), dec->baseFrequencyTags.end());
    EXPECT_EQ(accTags, (std::map<int, float>{{2000, 61.0f}, {90000, 90.0f}}));
    EXPECT_EQ(decTags, (std::map<int, float>{{2000, 119.0f}, {40000, 100.0f}, {80000, 62.0f}}));
    const std::string saved = readFileBytes(project);
    EXPECT_NE(saved.find("<tag sample=\"80000\" frequency=\"62\"/>"), std::string::npos) << saved;
}
