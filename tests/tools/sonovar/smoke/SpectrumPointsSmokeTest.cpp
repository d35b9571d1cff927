/*
 * Works the spectrum view with real pointer and key events: adding, selecting and deleting points,
 * panning and zooming, extracting grains and typing display options. Each test starts from a chirp
 * whose frequency is known at every sample, so the expected pixel of a harmonic is computed and
 * the stored points are compared with the same formula. Helpers turn view coordinates into screen
 * positions and run the event loop after each input, so one step is handled before the next
 * begins. Checks read the view's and the ramp settings' own data, and screenshots record the
 * picture.
 */
#include "GranularFrameTest.h"
#include "RampFixtures.h"
#include "SyntheticInput.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/PreprocessingPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/aui/auibook.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <cmath>

namespace
{
constexpr int kAcc = SettingsPanelGranular::kAcc;
constexpr double kSeconds = 10.0;
constexpr double kStartHz = 60.0;
constexpr double kEndHz = 160.0;

// The designer's mouse and keyboard on the main frame in granular mode, with
// a 10 s chirp (60 to 160 Hz, harmonics 2 and 3) as the acceleration ramp.
class SpectrumPointsSmokeTest : public GranularFrameTest
{
protected:
    void SetUp() override
    {
        GranularFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(syntheticInputProblem(), "");
        chooseChirp(kAcc, "chirp.wav", kSeconds, kStartHz, kEndHz);
        // Choosing the ramp waits for painting only when a spectrum was computed, so a missing one
        // has to be caught here.
        ASSERT_TRUE(central->m_spectrumComputed);
    }

    void moveTo(wxWindow* window, double x, double y)
    {
        // The simulator moves the pointer in screen coordinates, while callers compute fractional
        // positions inside the window. Rounding picks the nearest pixel, where a plain cast would
        // cut 99.9 down to 99.
        const wxPoint screen =
            window->ClientToScreen(wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
        wxUIActionSimulator input;
        input.MouseMove(screen);
        runUntilIdle();
    }

    void clickAt(double x, double y, int button)
    {
        // The pointer has to be over the view first, since a simulated click lands wherever the
        // pointer is.
        moveTo(spectrum, x, y);
        wxUIActionSimulator input;
        input.MouseClick(button);
        runUntilIdle();
    }

    void press(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator input;
        input.Char(key, modifiers);
        runUntilIdle();
    }

    // Pixel row of the chirp's harmonic at column x.
    double harmonicY(double x, int harmonic)
    {
        // The column gives a sample and the sample the base frequency. Where the base is 100 Hz,
        // harmonic 2 lies at 200 Hz, and dividing by hzPerBin gives the bin that pixelY takes.
        const double base = chirpFrequencyAt(points->sampleAt(x), kSeconds, kStartHz, kEndHz);
        return points->pixelY(harmonic * base / points->hzPerBin);
    }

    // Middle clicks along harmonic's line, count of them spread over the tone.
    void clickAlongHarmonic(int harmonic, int count)
    {
        // The tone ends at sample 10 * 44100 = 441000; the last click stays 20 pixels short of it.
        const double right = points->pixelX(kSeconds * 44100.0) - 20;
        for (int i = 0; i < count; ++i)
        {
            // Both ends are included, so count must be at least 2 or the division is by zero. With
            // right at 620 and count 6 the columns are 20, 140, 260, 380, 500 and 620.
            const double x = 20 + (right - 20) * i / (count - 1);
            // Each click must raise the count before the next one is made, so a click that adds
            // nothing is reported with its own column.
            const size_t before = points->pointCount();
            clickAt(x, harmonicY(x, harmonic), wxMOUSE_BTN_MIDDLE);
            ASSERT_TRUE(waitUntil([&] { return points->pointCount() > before; })) << "no point at column " << x;
        }
    }

    void showPage(wxWindow* page)
    {
        wxAuiNotebook* notebook = frame->getGranularNotebook();
        // The notebook selects by index, so the page is looked up instead of relying on a fixed
        // tab order.
        notebook->SetSelection(notebook->GetPageIndex(page));
        runUntilIdle();
    }
};
}

TEST_F(SpectrumPointsSmokeTest, AMiddleClickAddsAPointAndDeleteRemovesIt)
{
    const double x = 300;
    clickAt(x, harmonicY(x, 1), wxMOUSE_BTN_MIDDLE);
    ASSERT_TRUE(waitUntil([&] { return points->pointCount() == 1; })) << "the middle click did not reach the view";
    const PointPos point = points->points.begin()->second.front();
    // The map's key is the base frequency in Hz that its points stand for. The tolerance leaves
    // room for the click falling on a whole pixel and not exactly on the line.
    EXPECT_NEAR(points->points.begin()->first, chirpFrequencyAt(point.sample, kSeconds, kStartHz, kEndHz), 1.5);

    // Aims at the position the view stored, which need not be exactly the pixel that was clicked.
    clickAt(points->pixelX(point.sample), points->pixelY(point.bin), wxMOUSE_BTN_LEFT);
    ASSERT_TRUE(waitUntil([&] { return points->selected; })) << "the left click did not select the point";
    press(WXK_DELETE);
    EXPECT_TRUE(waitUntil([&] { return points->pointCount() == 0; })) << "Delete did not reach the view";

    // The right button's context menu, answered from the script.
    prompts.chooseMenuItem(SpectrumPoints::kAddPointId);
    clickAt(500, harmonicY(500, 1), wxMOUSE_BTN_RIGHT);
    EXPECT_TRUE(waitUntil([&] { return points->pointCount() == 1; })) << "no context menu on the right button";
}

TEST_F(SpectrumPointsSmokeTest, AltDragsPanAndZoom)
{
    wxUIActionSimulator input;
    moveTo(spectrum, 600, 200);
    input.KeyDown(WXK_ALT);
    // Press and release are sent separately so that the move between them is a drag.
    input.MouseDown(wxMOUSE_BTN_MIDDLE);
    runUntilIdle();
    moveTo(spectrum, 560, 200);
    // The pointer went from 600 to 560, and dragging 40 pixels to the left pans the view forward
    // by 40.
    EXPECT_TRUE(waitUntil([&] { return ViewTransform::shared().panX == 40; })) << ViewTransform::shared().panX;
    input.MouseUp(wxMOUSE_BTN_MIDDLE);
    runUntilIdle();
    // A capture kept after the release would go on sending the pointer's events to this view.
    EXPECT_FALSE(spectrum->HasCapture());

    // Alt is still held from the pan, and the drag starts where that one ended, at 560.
    input.MouseDown(wxMOUSE_BTN_RIGHT);
    runUntilIdle();
    moveTo(spectrum, 540, 202);
    EXPECT_TRUE(waitUntil([&] { return ViewTransform::shared().zoomX > 1.0; })) << "Alt + right drag to the left";
    input.MouseUp(wxMOUSE_BTN_RIGHT);
    // Alt must be released here, or it would stay pressed for whatever input follows.
    input.KeyUp(WXK_ALT);
    runUntilIdle();
    EXPECT_FALSE(spectrum->HasCapture());
    // Without Alt a middle click adds a point, so a count of zero shows that the drags were not
    // also taken as clicks.
    EXPECT_EQ(points->pointCount(), 0u);
}

TEST_F(SpectrumPointsSmokeTest, PointsWithTheirHarmonicLines)
{
    clickAlongHarmonic(1, 6);
    const PointPos point = points->points.begin()->second.front();
    clickAt(points->pixelX(point.sample), points->pixelY(point.bin), wxMOUSE_BTN_LEFT);
    ASSERT_TRUE(waitUntil([&] { return points->selected; }));
    // Selecting the point shows its harmonic's line alone; then every line.
    clickMenuItem(CommandId::DisplayHarmonicLine + 12);  // Enable All
    clickMenuItem(CommandId::MaxNumHarmonics + 5);
    // Off the point, so the pointer hides nothing.
    moveTo(spectrum, 5, 5);
    repaintSpectrum();
    EXPECT_EQ(points->harmonicLines.size(), 12u);
    screenshot(frame, "points");
}

TEST_F(SpectrumPointsSmokeTest, CtrlShiftEExtractsGrainsFromPointsOnTheSecondHarmonic)
{
    // Chosen before clicking, so that points placed on the second line are filed under their base
    // frequency: a click at 200 Hz belongs under 100 Hz.
    clickMenuItem(CommandId::SelectHarmonic + 1);
    clickAlongHarmonic(2, 8);
    for (const auto& group : points->points)
    {
        for (const PointPos& point : group.second)
            EXPECT_NEAR(group.first, chirpFrequencyAt(point.sample, kSeconds, kStartHz, kEndHz), 1.5)
                << "a point on harmonic 2 stands for the base frequency";
    }

    prompts.acknowledgeMessage();  // the deceleration ramp has no points
    press('E', wxMOD_CONTROL | wxMOD_SHIFT);
    // Waits for the status as well as the grains, so that the checks below read the result after
    // the frame reports it is done.
    ASSERT_TRUE(waitUntil([&] { return !acc->grains.empty() && status(1) == "Ready"; }))
        << "Ctrl-Shift-E did not extract";
    // Exactly the one message acknowledged above; a further prompt would raise the count.
    ASSERT_EQ(prompts.records().size(), 1u);

    size_t active = 0;
    for (const GrainData& grain : acc->grains)
        active += grain.enable ? 1 : 0;
    // At least 60 percent of the grains must be enabled, kept in whole numbers: 30 active of 50
    // gives 3000 against 3000 and passes.
    EXPECT_GE(active * 100, acc->grains.size() * 60) << active << " of " << acc->grains.size();
    size_t feedback = 0;
    for (const auto& entry : spectrum->m_feedbackPoints)
    {
        for (const PointPos& point : entry.second)
        {
            ++feedback;
            ASSERT_NEAR(entry.first, chirpFrequencyAt(point.sample, kSeconds, kStartHz, kEndHz), 3.0)
                << "grain feedback at sample " << point.sample;
        }
    }
    // Each enabled grain has one feedback point, and disabled grains add none.
    EXPECT_EQ(feedback, active);

    // A grain filtered by hand, the cursor mid-ramp: every layer on screen.
    const double x = points->pixelX(acc->grains[acc->grains.size() / 4].wavStartIndex) + 2;
    // Two pixels right of the start of the grain a quarter of the way through the list, near the
    // view's top edge. Delete then acts on that grain.
    clickAt(x, 12, wxMOUSE_BTN_LEFT);
    press(WXK_DELETE);
    EXPECT_TRUE(waitUntil([&] { return spectrum->m_filteredGrains.size() == 1; }));
    central->setCursorPosition(acc->grains[acc->grains.size() / 2].wavStartIndex);
    moveTo(spectrum, 5, 5);
    repaintSpectrum();
    BottomPanel* grainViews = frame->getBottomPanel();
    EXPECT_TRUE(waitUntil([&] { return !grainViews->m_grainWaveView->m_samples.empty(); }));
    EXPECT_TRUE(status(1).StartsWith("Window grains: RPM=[")) << status(1);
    screenshot(frame, "extracted");
}

TEST_F(SpectrumPointsSmokeTest, DisplayOptionsTypedIn)
{
    PreprocessingPanel* options = frame->getPreprocessingPanel();
    showPage(options);
    ASSERT_TRUE(options->IsShownOnScreen());
    clickOn(options->m_offsetText);
    // Replaces the old number; without the selection the digits would be inserted into it.
    options->m_offsetText->SelectAll();
    typeText("100");
    pressEnter();
    EXPECT_TRUE(waitUntil([&] { return spectrum->m_frequencyOffset == 100; })) << "Enter in Offset";
    EXPECT_EQ(options->m_maxFrequencyText->GetValue(), "595");

    clickOn(options->m_frequenciesText);
    options->m_frequenciesText->SelectAll();
    typeText("4x");
    // Clicking into another field takes the focus away, which makes the panel check the text
    // without Enter.
    clickOn(options->m_offsetText);
    EXPECT_TRUE(waitUntil([&] { return options->m_frequenciesText->GetValue() == "0"; }))
        << "leaving a text that is no number";
    // The rejected text resets the field to 0 but leaves the view's range as it was.
    EXPECT_EQ(spectrum->m_frequencyRange, 500);
    runUntilIdle();
    screenshot(frame, "display-options");
    // The frame closes with the keyboard in Offset: nothing is applied while it goes.
    EXPECT_EQ(wxWindow::FindFocus(), options->m_offsetText);
}
