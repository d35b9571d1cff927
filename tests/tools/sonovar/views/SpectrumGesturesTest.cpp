/*
 * Sends hand-made mouse, key and context menu events to the spectrum view of the main frame and
 * checks what they change. Events are processed before the sending helper returns, so points,
 * selection, pan, zoom, current grain and status texts can be read straight after, while painting
 * needs a repaint or a wait. A chirp of known frequency lets a test compute where a harmonic lies
 * and so which pixel to click. Many tests start without grains and cut them midway, because the
 * same gesture acts differently once the ramp has grains.
 */
#include "GranularFrameTest.h"
#include "RampFixtures.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "support/CapturedLog.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/statusbr.h>

#include <algorithm>
#include <cmath>

namespace
{
constexpr int kAcc = SettingsPanelGranular::kAcc;
constexpr double kSeconds = 10.0;

// Each button has its own bit, so held buttons can be combined: left and right together are 5.
enum Buttons
{
    kNoButton = 0,
    kLeft = 1,
    kMiddle = 2,
    kRight = 4,
};

// The toolkit's own notice that the mouse was taken away (a dialog, another
// window), as its ports give it.
struct CaptureLoss : wxWindow
{
    using wxWindowBase::NotifyCaptureLost;
};

// The main frame in granular mode with a 10 s chirp (60 to 160 Hz) as the
// acceleration ramp; gestures reach the spectrum view as the toolkit delivers
// them (buttons and modifiers held as during a real gesture).
class SpectrumGesturesTest : public GranularFrameTest
{
protected:
    void SetUp() override
    {
        GranularFrameTest::SetUp();
        if (HasFatalFailure())
            return;
        chooseChirp(kAcc, "acc.wav", kSeconds, 60.0, 160.0);
        // The pixel, sample and bin conversions used by the tests depend on the spectrum, so a
        // test does not start without it.
        ASSERT_TRUE(central->m_spectrumComputed);
    }

    void TearDown() override
    {
        // A test that fails in the middle of a drag can leave the mouse captured, and a window
        // must not be destroyed while it holds the capture.
        if (spectrum != nullptr && spectrum->HasCapture())
            spectrum->ReleaseMouse();
        GranularFrameTest::TearDown();
    }

    void mouse(wxEventType type, double x, double y, int buttons = kNoButton, int modifiers = wxMOD_NONE)
    {
        wxMouseEvent event(type);
        event.SetEventObject(spectrum);
        // Events carry whole pixels, so a computed row such as 119.6 arrives as 120. Expected
        // values have to allow for that rounding.
        event.SetPosition(wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
        // The held buttons are given apart from the event type: a press passes its own button, a
        // release passes none, and a motion passes whatever the drag holds down.
        event.m_leftDown = (buttons & kLeft) != 0;
        event.m_middleDown = (buttons & kMiddle) != 0;
        event.m_rightDown = (buttons & kRight) != 0;
        event.m_altDown = (modifiers & wxMOD_ALT) != 0;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        // Handled at once, not queued, so the caller sees the result on return.
        spectrum->GetEventHandler()->ProcessEvent(event);
    }

    void key(int code, int modifiers = wxMOD_NONE)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.SetEventObject(spectrum);
        event.m_keyCode = code;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        spectrum->GetEventHandler()->ProcessEvent(event);
    }

    void contextMenuAt(double x, double y)
    {
        // A context menu event carries screen coordinates, unlike the mouse events above, which
        // use the view's own.
        const wxPoint screen =
            spectrum->ClientToScreen(wxPoint(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))));
        wxContextMenuEvent event(wxEVT_CONTEXT_MENU, spectrum->GetId(), screen);
        event.SetEventObject(spectrum);
        spectrum->GetEventHandler()->ProcessEvent(event);
    }

    // The pixel of the chirp's harmonic at sample position column x.
    double harmonicY(double x, int harmonic)
    {
        // The chirp's base frequency at that sample, times the harmonic, divided by the width of a
        // bin gives a fractional bin. With a base of 100 Hz and 2 Hz per bin, harmonic 3 lies on
        // bin 150. The harmonic counts from 1 here, whereas points->selectedHarmonic counts from
        // 0.
        const double base = chirpFrequencyAt(points->sampleAt(x), kSeconds, 60.0, 160.0);
        return points->pixelY(harmonic * base / points->hzPerBin);
    }

    // A point added with the middle button at column x on harmonic's line.
    void addPointOnHarmonic(double x, int harmonic)
    {
        // The press adds the point. The release follows so that no gesture is left open for the
        // next event.
        mouse(wxEVT_MIDDLE_DOWN, x, harmonicY(x, harmonic), kMiddle);
        mouse(wxEVT_MIDDLE_UP, x, harmonicY(x, harmonic));
    }

    // The one point of the view.
    PointPos onlyPoint(float* key = nullptr)
    {
        // Not fatal: with a wrong count the test is marked as failed but goes on with the first
        // point found, or with a default one and an untouched key.
        EXPECT_EQ(points->pointCount(), 1u);
        // Points are grouped under their base frequency, which is the map key. A group may be
        // empty, for instance after its point was moved to another key, so those are skipped.
        for (const auto& group : points->points)
        {
            if (!group.second.empty())
            {
                if (key != nullptr)
                    *key = group.first;
                return group.second.front();
            }
        }
        return PointPos{};
    }

    // One grain per period of the chirp, with the length range a hand-over gives.
    void cutGrains()
    {
        cutChirpIntoGrains(*acc, kSeconds, 60.0, 160.0);
        // Zero stands for no length yet. Without the test for it below, the minimum would stay 0.
        // For lengths 735 and then 276, the minimum goes 735, 276 and the maximum stays 735.
        acc->grainLengthMin = acc->grainLengthMax = 0;
        for (const GrainData& grain : acc->grains)
        {
            const int length = grain.wavEndIndex - grain.wavStartIndex + 1;
            acc->grainLengthMin = acc->grainLengthMin == 0 ? length : std::min(acc->grainLengthMin, length);
            acc->grainLengthMax = std::max(acc->grainLengthMax, length);
        }
    }
};
}

TEST_F(SpectrumGesturesTest, AMiddleClickAddsAPointOnTheSelectedHarmonicAndItIsDrawn)
{
    // Menu entries count from 0 as well, so + 1 chooses the second harmonic.
    clickMenuItem(CommandId::SelectHarmonic + 1);
    ASSERT_EQ(points->selectedHarmonic, 1);
    const double x = 300;
    const double y = harmonicY(x, 2);
    mouse(wxEVT_MIDDLE_DOWN, x, y, kMiddle);

    float key = 0.0f;
    const PointPos point = onlyPoint(&key);
    // Repeats the view's own steps, including the rounding of the row to a whole pixel and the
    // narrowing to float, so the comparison can be tight.
    const double clicked = static_cast<float>(points->binAt(std::lround(y))) * points->hzPerBin;
    EXPECT_FLOAT_EQ(key, static_cast<float>(clicked / 2)) << "harmonic 2: half the frequency clicked";
    // The wider tolerance takes up the error of a whole pixel and a whole bin.
    EXPECT_NEAR(key, chirpFrequencyAt(point.sample, kSeconds, 60.0, 160.0), 1.5) << "the chirp's base frequency";
    EXPECT_FALSE(points->selected);
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_LAYERS);
    EXPECT_TRUE(status(1).StartsWith("Add point:  Frequency:")) << status(1);

    repaintSpectrum();
    ASSERT_EQ(points->records.size(), 1u) << "the point was drawn";
    // The lines are indexed by harmonic from 0. The first is empty because the second harmonic is
    // the selected one, and that holds the single point.
    ASSERT_EQ(points->harmonicLines.size(), 2u) << "the selected harmonic's line is the one shown";
    EXPECT_TRUE(points->harmonicLines[0].empty());
    EXPECT_EQ(points->harmonicLines[1].size(), 1u);
    EXPECT_EQ(points->maxHarmonicTicks, 12) << "the Max Num Harmonics menu's choice";
}

TEST_F(SpectrumGesturesTest, ALeftClickSelectsAPointItsHarmonicAndAgainDeselects)
{
    addPointOnHarmonic(400, 1);
    float key = 0.0f;
    const PointPos point = onlyPoint(&key);
    const double x = points->pixelX(point.sample);

    // On the third harmonic's row of the point.
    mouse(wxEVT_LEFT_DOWN, x + 3, points->pixelY(3 * key / points->hzPerBin), kLeft);
    // The click was three pixels beside the point and on another harmonic's row, so a hit needs
    // neither the exact column nor the row where the point was added.
    EXPECT_TRUE(points->selected);
    EXPECT_EQ(points->selectedHarmonic, 2);
    EXPECT_TRUE(isMenuChecked(CommandId::SelectHarmonic + 2));
    EXPECT_TRUE(isMenuChecked(CommandId::DisplayHarmonicLine + 2));
    EXPECT_EQ(status(0), wxString::Format("Position=(%f, %f)", point.sample, point.bin));
    // Frequency times 120 is RPM, so 100 Hz reads as 12000. The key is the base frequency, not the
    // frequency of the third harmonic that was clicked.
    EXPECT_EQ(status(1), wxString::Format(" Frequency=%.2f RPM=%f", key, key * 120.0));
    EXPECT_TRUE(spectrum->HasFocus()) << "the keys act on what was clicked";

    mouse(wxEVT_LEFT_DOWN, x, points->pixelY(3 * key / points->hzPerBin), kLeft);
    EXPECT_FALSE(points->selected) << "a second click deselects";
    // Deselecting the point leaves the chosen harmonic as it was.
    EXPECT_EQ(points->selectedHarmonic, 2);
}

TEST_F(SpectrumGesturesTest, ALeftClickBesideThePointsSetsTheMarkerAndShowsTheGrain)
{
    mouse(wxEVT_LEFT_DOWN, 500, 40, kLeft);
    EXPECT_EQ(spectrum->m_currentGrain, -1) << "a ramp without grains has no grain to show";
    // The marker stays at its start value as well, so without grains the click is ignored as a
    // whole.
    EXPECT_EQ(spectrum->m_positionMarker, 0);

    cutGrains();
    mouse(wxEVT_LEFT_DOWN, 500, 40, kLeft);
    // The sample position is cut to a whole number, not rounded.
    EXPECT_EQ(spectrum->m_positionMarker, static_cast<int>(points->sampleAt(500)));
    const int grain = spectrum->grainAtPixel(500);
    EXPECT_EQ(spectrum->m_currentGrain, grain);
    // The status text is read after a repaint, as the grain's line is checked once the view has
    // drawn it.
    repaintSpectrum();
    EXPECT_TRUE(status(0).StartsWith(wxString::Format("Grain: ID=%d ", grain))) << status(0);
}

TEST_F(SpectrumGesturesTest, DeleteRemovesTheSelectedPointOrTogglesTheGrainFilter)
{
    addPointOnHarmonic(400, 1);
    const PointPos point = onlyPoint();
    // Selecting is needed first, since Delete acts on the selection before it looks at grains.
    mouse(wxEVT_LEFT_DOWN, points->pixelX(point.sample), points->pixelY(point.bin), kLeft);
    ASSERT_TRUE(points->selected);
    key(WXK_DELETE);
    EXPECT_EQ(points->pointCount(), 0u);
    EXPECT_FALSE(points->selected);

    // Without a selection and without a current grain: nothing.
    CapturedLog log;
    key(WXK_DELETE);
    EXPECT_TRUE(spectrum->m_filteredGrains.empty());

    cutGrains();
    spectrum->m_currentGrain = 5;
    // A copy, because the key press changes the live grain's enable flag while the RPM and start
    // index are still needed below.
    const GrainData grain = acc->grains[5];
    key(WXK_DELETE);
    EXPECT_EQ(spectrum->m_filteredGrains, std::set<int>{5});
    EXPECT_TRUE(log.hasLog(wxString::Format("Add manual filter grain: 5 %.2f\n", grain.rpm).ToStdString()));
    EXPECT_FALSE(acc->grains[5].enable) << "the grain is out of play and of the next extraction";
    // The settings list the grain by its start sample, whereas the view's set above holds its
    // index. Both have to change together.
    EXPECT_EQ(acc->filterGrains, std::vector<int>{grain.wavStartIndex});

    // The same key on the same grain undoes all of it: the set, the flag and the list.
    key(WXK_DELETE);
    EXPECT_TRUE(spectrum->m_filteredGrains.empty());
    EXPECT_TRUE(log.hasLog(wxString::Format("Erase manual filter grain: 5 %.2f\n", grain.rpm).ToStdString()));
    EXPECT_TRUE(acc->grains[5].enable);
    EXPECT_TRUE(acc->filterGrains.empty());
}

TEST_F(SpectrumGesturesTest, ArrowsMoveTheSelectionOrStepThroughTheGrains)
{
    addPointOnHarmonic(400, 1);
    const PointPos point = onlyPoint();
    const double x = points->pixelX(point.sample);
    const double y = points->pixelY(point.bin);
    mouse(wxEVT_LEFT_DOWN, x, y, kLeft);
    ASSERT_TRUE(points->selected);

    // Pixel rows grow downwards, so moving up subtracts from y.
    key(WXK_UP);
    EXPECT_NEAR(points->pixelY(onlyPoint().bin), y - 1, 1e-6) << "one pixel up";
    // Added to the first step: 1 + 20 = 21 rows above the start.
    key(WXK_UP, wxMOD_SHIFT);
    EXPECT_NEAR(points->pixelY(onlyPoint().bin), y - 21, 1e-6) << "Shift: 20 pixels";
    key(WXK_RIGHT, wxMOD_SHIFT);
    EXPECT_NEAR(points->pixelX(onlyPoint().sample), x + 20, 1e-6);
    key(WXK_DOWN);
    key(WXK_LEFT);
    // Down takes one row back, 21 - 1 = 20, and Left one column, 20 - 1 = 19. The small tolerance
    // shows that steps add up in fractions of a pixel and are not rounded to the grid.
    EXPECT_NEAR(points->pixelY(onlyPoint().bin), y - 20, 1e-6);
    EXPECT_NEAR(points->pixelX(onlyPoint().sample), x + 19, 1e-6);
    EXPECT_TRUE(points->selected);

    // Without a selection the arrows step through the grains.
    mouse(wxEVT_LEFT_DOWN, 10, 10, kLeft);
    // The click far from the point dropped the selection. If it had not, the arrows would move the
    // point instead of stepping.
    ASSERT_FALSE(points->selected);
    cutGrains();
    spectrum->m_currentGrain = 0;
    key(WXK_LEFT);
    EXPECT_EQ(spectrum->m_currentGrain, 0) << "no grain before the first";
    key(WXK_RIGHT);
    EXPECT_EQ(spectrum->m_currentGrain, 1);
    // Stepping also puts the marker on the first sample of the new grain.
    EXPECT_EQ(spectrum->m_positionMarker, acc->grains[1].wavStartIndex);
    const PointPos unchanged = onlyPoint();
    key(WXK_UP);
    // Up and Down have no meaning for grains, and without a selection the point must stay where it
    // is.
    EXPECT_EQ(onlyPoint().bin, unchanged.bin);
}

TEST_F(SpectrumGesturesTest, ShiftDragMovesTheSelectedPoint)
{
    addPointOnHarmonic(400, 1);
    mouse(wxEVT_MOTION, 600, 80, kLeft, wxMOD_SHIFT);
    EXPECT_NEAR(points->pixelX(onlyPoint().sample), 400, 1.0) << "nothing is selected";

    const PointPos point = onlyPoint();
    mouse(wxEVT_LEFT_DOWN, points->pixelX(point.sample), points->pixelY(point.bin), kLeft);
    ASSERT_TRUE(points->selected);
    // The point goes to the pointer itself, not by the distance dragged, so it lands on column 600
    // and row 80.
    mouse(wxEVT_MOTION, 600, 80, kLeft, wxMOD_SHIFT);
    float key = 0.0f;
    const PointPos moved = onlyPoint(&key);
    EXPECT_NEAR(points->pixelX(moved.sample), 600, 1e-6);
    EXPECT_NEAR(points->pixelY(moved.bin), 80, 1e-6);
    // Moving a point changes its base frequency, so it has to be filed under a new key. It is on
    // harmonic 1, so the frequency at the row is the key undivided.
    EXPECT_FLOAT_EQ(key, static_cast<float>(points->binAt(80)) * points->hzPerBin);
}

TEST_F(SpectrumGesturesTest, AltMiddleDragPansBothViewsUntilTheButtonOrTheMouseGoes)
{
    ViewTransform& transform = ViewTransform::shared();
    WavePanel* wave = central->m_waveView;
    const int rendered = wave->getRenderCount();
    mouse(wxEVT_MIDDLE_DOWN, 500, 200, kMiddle, wxMOD_ALT);
    EXPECT_TRUE(spectrum->HasCapture());
    EXPECT_EQ(points->pointCount(), 0u) << "Alt: no point";
    // From 500 to 470 the pan is 500 - 470 = 30 samples' columns across, and from 200 to 210 it is
    // 10 down. The signs are opposite on the two axes.
    mouse(wxEVT_MOTION, 470, 210, kMiddle, wxMOD_ALT);
    EXPECT_EQ(transform.panX, 30) << "dragged left: later samples come in";
    EXPECT_EQ(transform.panY, 10);
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_RECOMPUTE);
    EXPECT_TRUE(wave->m_fullRedraw);
    mouse(wxEVT_MIDDLE_UP, 470, 210, kNoButton, wxMOD_ALT);
    EXPECT_FALSE(spectrum->HasCapture());
    // On release the pan reached becomes the base for the next drag. Without that, the next one
    // would jump back to zero.
    EXPECT_EQ(spectrum->m_panBaseX, 30);
    // The wave view repaints later from the event loop, so this waits instead of checking at once.
    EXPECT_TRUE(waitUntil([&] { return wave->getRenderCount() > rendered; })) << "the wave view follows";

    // A second drag goes on from there; a lost mouse ends it as the button would.
    mouse(wxEVT_MIDDLE_DOWN, 500, 200, kMiddle, wxMOD_ALT);
    mouse(wxEVT_MOTION, 490, 200, kMiddle, wxMOD_ALT);
    // Base 30 plus 500 - 490 gives 40.
    EXPECT_EQ(transform.panX, 40);
    // The notice goes to whichever window holds the capture, here the spectrum view. It has to end
    // the drag and keep the pan, as a release does.
    CaptureLoss::NotifyCaptureLost();
    EXPECT_FALSE(spectrum->m_panning);
    EXPECT_EQ(spectrum->m_panBaseX, 40);
    mouse(wxEVT_MOTION, 300, 200, kMiddle, wxMOD_ALT);
    EXPECT_EQ(transform.panX, 40) << "the drag has ended";
    // The toolkit's grab goes with a capture of our own.
    spectrum->CaptureMouse();
    spectrum->ReleaseMouse();

    // Leaving the view ends a pan too.
    mouse(wxEVT_MIDDLE_DOWN, 500, 200, kMiddle, wxMOD_ALT);
    mouse(wxEVT_LEAVE_WINDOW, -1, 200, kMiddle, wxMOD_ALT);
    mouse(wxEVT_MOTION, 400, 200, kMiddle, wxMOD_ALT);
    // The drag began at 500 and left at -1, yet the pan is still 40: neither leaving nor the later
    // motion counts.
    EXPECT_EQ(transform.panX, 40);
    mouse(wxEVT_MIDDLE_UP, 400, 200, kNoButton, wxMOD_ALT);
    EXPECT_FALSE(spectrum->HasCapture());
}

TEST_F(SpectrumGesturesTest, AltRightDragZoomsTimeAcrossAndFrequencyUpAndDown)
{
    ViewTransform& transform = ViewTransform::shared();
    mouse(wxEVT_RIGHT_DOWN, 500, 200, kRight, wxMOD_ALT);
    EXPECT_TRUE(spectrum->HasCapture());
    // Ten pixels left and one down: the time axis takes one step of 1.05 and the frequency axis
    // takes none.
    mouse(wxEVT_MOTION, 490, 201, kRight, wxMOD_ALT);
    EXPECT_DOUBLE_EQ(transform.zoomX, 1.05) << "to the left: more samples";
    // Still left of where the drag began, but right of the previous event at 490, so it zooms
    // back. The direction comes from the last position, not from the press.
    mouse(wxEVT_MOTION, 495, 201, kRight, wxMOD_ALT);
    EXPECT_DOUBLE_EQ(transform.zoomX, 1.05 / 1.05);
    // Six pixels across and 19 down. The frequency zoom changes by a single step of 1.05, however
    // many pixels the move covers.
    mouse(wxEVT_MOTION, 501, 220, kRight, wxMOD_ALT);
    EXPECT_DOUBLE_EQ(transform.zoomY, 1.0 / 1.05) << "down: fewer bins";
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_RECOMPUTE);
    mouse(wxEVT_RIGHT_UP, 501, 220, kNoButton, wxMOD_ALT);
    EXPECT_FALSE(spectrum->HasCapture());
    repaintSpectrum();
    // The points take over the zoom with the repaint, as a float, hence the cast.
    EXPECT_FLOAT_EQ(points->zoomY, static_cast<float>(1.0 / 1.05)) << "the points follow the new axis";
}

TEST_F(SpectrumGesturesTest, TheLeftButtonScrubsThroughUsableGrains)
{
    // The same motion is sent before and after the grains are cut, to tell the plain read-out from
    // scrubbing.
    mouse(wxEVT_MOTION, 300, 100, kLeft);
    EXPECT_TRUE(status(0).StartsWith("WavIdx=")) << "no grains: a plain read-out";

    cutGrains();
    BottomPanel* grainViews = frame->getBottomPanel();
    mouse(wxEVT_MOTION, 300, 100, kLeft);
    const int grain = spectrum->grainAtPixel(300);
    EXPECT_EQ(spectrum->m_currentGrain, grain);
    EXPECT_TRUE(status(0).StartsWith(wxString::Format("Grain: ID=%d ", grain))) << status(0);
    EXPECT_FALSE(grainViews->m_grainWaveView->m_samples.empty());

    // With a button held, a drag can report positions outside the view, here column -4. The grain
    // shown last has to stay.
    mouse(wxEVT_MOTION, -4, 100, kLeft);
    EXPECT_EQ(spectrum->m_currentGrain, grain) << "outside the view nothing changes";

    // Grains the generator could not play (a crossfade longer than a grain)
    // are not scrubbed; the check says why.
    CapturedLog log;
    // Just above the shortest grain: with a shortest length of 275 the crossfade becomes 280, and
    // one grain that is too short is enough to stop scrubbing.
    acc->crossfade = acc->grainLengthMin + 5;
    mouse(wxEVT_MOTION, 600, 100, kLeft);
    EXPECT_EQ(spectrum->m_currentGrain, grain);
    EXPECT_NE(log.errors.find("Crossfade size invalid"), std::string::npos) << log.errors;
}

TEST_F(SpectrumGesturesTest, HoveringReadsOutPositionGrainAndFrequency)
{
    cutGrains();
    mouse(wxEVT_MOTION, 250, 120);
    // Cut to a whole sample as the view does. At 44100 samples a second, sample 110250 reads as
    // 2.50 seconds.
    const int sample = static_cast<int>(points->sampleAt(250));
    const double frequency = points->hzPerBin * points->binAt(120);
    EXPECT_EQ(status(0), wxString::Format("WavIdx=%d Time=%.2f Grain=%d", sample, sample / 44100.0,
                                          spectrum->grainAtPixel(250)));
    EXPECT_EQ(status(1), wxString::Format(" Frequency=%.2f RPM=%f", frequency, frequency * 120.0));

    // Above the view the column still gives sample and time, but there is no grain in the text and
    // the frequency field is emptied.
    mouse(wxEVT_MOTION, 250, -3);
    EXPECT_EQ(status(0), wxString::Format("WavIdx=%d Time=%.2f", sample, sample / 44100.0));
    EXPECT_EQ(status(1), "");
}

TEST_F(SpectrumGesturesTest, TheContextMenuAddsAPointOrMovesTheHarmonic)
{
    // The answer is set before the event is sent, because the menu opens and is answered inside
    // that call.
    prompts.chooseMenuItem(SpectrumPoints::kAddPointId);
    contextMenuAt(350, harmonicY(350, 1));
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].kind, PromptKind::ContextMenu);
    EXPECT_TRUE(prompts.records()[0].caption.StartsWith("Harmonic (1) Frequency: ")) << prompts.records()[0].caption;
    EXPECT_EQ(prompts.records()[0].parent, spectrum);
    float key = 0.0f;
    onlyPoint(&key);

    // "Move Harmonic To" 2: the point was on harmonic 1, now it is read as harmonic 2.
    prompts.chooseMenuItem(SpectrumPoints::kFirstMoveHarmonicId + 1);
    contextMenuAt(350, 100);
    float moved = 0.0f;
    onlyPoint(&moved);
    // The frequency of the point stays and its meaning changes: 120 Hz read as harmonic 2 has a
    // base of 60 Hz, so the key halves.
    EXPECT_FLOAT_EQ(moved, key / 2);
    EXPECT_EQ(points->selectedHarmonic, 1);
    EXPECT_TRUE(isMenuChecked(CommandId::SelectHarmonic + 1));

    // Stands for closing the menu without a choice, which must leave the point alone. The caption
    // still shows that the menu now opens for harmonic 2.
    prompts.chooseMenuItem(wxID_NONE);
    contextMenuAt(350, 100);
    EXPECT_EQ(points->pointCount(), 1u);
    EXPECT_TRUE(prompts.records()[2].caption.StartsWith("Harmonic (2) Frequency: "));
}

TEST_F(SpectrumGesturesTest, OverTheLoopChartNoGestureChangesAnything)
{
    addPointOnHarmonic(400, 1);
    cutGrains();
    spectrum->m_currentGrain = 3;
    // Set by hand after the point, the grains and the current grain are in place, so that every
    // gesture below would find something to act on.
    spectrum->m_drawState = FrequencyPanel::DRAW_LOOP_CHART;
    const PointPos point = onlyPoint();
    // A copy, not a reference to the shared transform, which would change along with it and make
    // the comparison empty.
    const ViewTransform before = ViewTransform::shared();
    const wxString shown = status(0);

    mouse(wxEVT_MIDDLE_DOWN, 600, 100, kMiddle);
    mouse(wxEVT_LEFT_DOWN, points->pixelX(point.sample), points->pixelY(point.bin), kLeft);
    // In the other states this would take grain 3 out, and the next key would step to grain 4.
    key(WXK_DELETE);
    key(WXK_RIGHT);
    mouse(wxEVT_MIDDLE_DOWN, 500, 200, kMiddle, wxMOD_ALT);
    mouse(wxEVT_MOTION, 400, 100, kMiddle, wxMOD_ALT);
    mouse(wxEVT_RIGHT_DOWN, 500, 200, kRight, wxMOD_ALT);
    mouse(wxEVT_MOTION, 400, 100, kRight, wxMOD_ALT);
    mouse(wxEVT_MOTION, 300, 120);
    contextMenuAt(300, 120);

    EXPECT_EQ(points->pointCount(), 1u);
    EXPECT_FALSE(points->selected);
    EXPECT_EQ(spectrum->m_currentGrain, 3);
    EXPECT_TRUE(spectrum->m_filteredGrains.empty());
    // The Alt drags were sent without their releases, so a capture taken by either of them would
    // still show here.
    EXPECT_FALSE(spectrum->HasCapture());
    EXPECT_EQ(ViewTransform::shared().panX, before.panX);
    EXPECT_EQ(ViewTransform::shared().zoomX, before.zoomX);
    EXPECT_EQ(status(0), shown);
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_LOOP_CHART);
}
