/*
 * Tests the panel that shows a ramp's wave above its spectrum, or a chart of loops in their place.
 * A fixture puts the panel in a shown host frame and feeds it generated chirps whose frequencies
 * are known, so that pixels of the finished image can be compared with computed positions. Most
 * checks follow the spectrum view's draw state: a request sets it, the next paint acts on it, and
 * counters tell whether an image was computed again or reused. Both views take zoom and pan from
 * one shared ViewTransform, so the fixture resets it before each test.
 */
#include "GuiTest.h"
#include "RampFixtures.h"

#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "support/CapturedLog.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/LoopData.h"

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/splitter.h>

#include <cmath>
#include <memory>

namespace
{
constexpr double kSeconds = 10.0;
constexpr double kStartHz = 60.0;
constexpr double kEndHz = 160.0;

Rgb pixelOf(const wxImage& image, int x, int y)
{
    return Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

class CentralPanelTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so the failure has
        // to be checked here before windows are built on it.
        if (HasFatalFailure())
            return;
        // The transform is shared by the whole process, and a zoom left by an earlier test would
        // shift every position computed here.
        ViewTransform::shared().reset();
        host = openHostFrame(wxSize(1000, 700));
        // The panel is a child of the host frame, which deletes it. It is given pointers to the
        // fixture's settings, so showRamp can fill acc later.
        panel = new CentralPanel(host, &acc, &dec, prompts);
        showAndWait(host);
        wave = panel->m_waveView;
        spectrum = panel->m_spectrumView;
    }

    // The acceleration ramp shown the way the frame shows it, and painted once.
    void showRamp(const std::vector<int16_t>& samples)
    {
        acc.samples = samples;
        spectrum->m_rampType = 0;
        panel->showRampWave(&acc);
        panel->updateSpectrum();
        // The paint moves the draw state to DRAW_LAYERS once it has been through the image step.
        // Waiting for it lets the tests read the bitmap and the point map right away.
        ASSERT_TRUE(waitUntil([&] { return spectrum->m_drawState == FrequencyPanel::DRAW_LAYERS; }))
            << "the spectrum view was never painted";
        runUntilIdle();
    }

    // A wheel notch as the toolkit delivers it to the window under the pointer.
    void wheel(wxWindow* window, int rotation)
    {
        // The event goes directly to the window's handlers, so the pointer can be anywhere. A
        // rotation of 120 with a delta of 120 is one notch, positive away from the user.
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(window);
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = 120;
        event.m_linesPerAction = 3;
        window->GetEventHandler()->ProcessEvent(event);
    }

    // Repaints the views and waits until the spectrum view has painted.
    void repaint()
    {
        wave->Refresh();
        spectrum->Refresh();
        // Refresh only marks the window as needing a paint; Update has the pending paint done now.
        wave->Update();
        spectrum->Update();
        runUntilIdle();
    }

    wxFrame* host = nullptr;
    CentralPanel* panel = nullptr;
    WavePanel* wave = nullptr;
    FrequencyPanel* spectrum = nullptr;
    GranularSynthesisSettings acc{0};
    GranularSynthesisSettings dec{1};
};
}

TEST_F(CentralPanelTest, ShowsTheRampsWaveAboveItsSpectrum)
{
    EXPECT_EQ(panel->GetName(), "Main view panel");
    EXPECT_FALSE(panel->m_topPanel->IsShown()) << "nothing to show before a ramp";
    showRamp(harmonicChirp(kSeconds, kStartHz, kEndHz, 1.0));

    EXPECT_TRUE(panel->m_spectrumComputed);
    EXPECT_TRUE(wave->IsShownOnScreen());
    EXPECT_TRUE(spectrum->IsShownOnScreen());
    EXPECT_EQ(panel->m_splitter->GetSashPosition(), 30);
    EXPECT_LT(wave->GetScreenRect().GetBottom(), spectrum->GetScreenRect().GetTop());
    EXPECT_GT(wave->GetClientSize().y, 0);
    EXPECT_GT(spectrum->GetClientSize().y, 300) << "the spectrum fills the panel below the sash";
    EXPECT_EQ(spectrum->m_spectrumBitmap.GetSize(), spectrum->GetClientSize());
    EXPECT_EQ(wave->m_samples.size(), 20000u) << "11 s of samples reduced for drawing";
    EXPECT_FALSE(wave->m_isGrainView);
    EXPECT_GT(wave->getRenderCount(), 0);
}
TEST_F(CentralPanelTest, HarmonicRowsAreBrightAndSilenceIsTheBackground)
{
    showRamp(harmonicChirp(kSeconds, kStartHz, kEndHz, 1.0));
    const wxImage image = spectrum->m_spectrumBitmap.ConvertToImage();
    const SpectrumPoints& map = *spectrum->m_points;
    ASSERT_EQ(image.GetWidth(), map.viewWidth);
    int probed = 0;
    // Checking one column in 37 keeps the test quick while still spreading the probes over the
    // whole ramp.
    for (int x = 20; x < image.GetWidth(); x += 37)
    {
        const double sample = map.sampleAt(x);
        // A column's spectrum is taken from 16384 samples, 8192 on each side of its centre. The
        // tone ends at sample 441000, so from centre 432808 on the window reaches into the
        // silence. Columns whose window holds both are skipped, and above 449192 it holds silence
        // alone.
        if (sample + 8192 >= kSeconds * 44100)
        {
            // The window of this column lies in the closing second of silence.
            if (sample - 8192 > kSeconds * 44100)
            {
                for (int y = 0; y < image.GetHeight(); y += 5)
                    EXPECT_EQ(pixelOf(image, x, y), Palette::kBackground) << "silence at " << x << "," << y;
            }
            continue;
        }
        const double base = chirpFrequencyAt(sample, kSeconds, kStartHz, kEndHz);
        for (int harmonic = 1; harmonic <= 3; ++harmonic)
        {
            // The harmonic's frequency divided by the width of a bin gives a fractional bin, which
            // the map turns into a row. With a base of 100 Hz the rows probed are those of 100,
            // 200 and 300 Hz.
            const int y = static_cast<int>(std::lround(map.pixelY(harmonic * base / map.hzPerBin)));
            EXPECT_EQ(pixelOf(image, x, y), Palette::kYellow) << "harmonic " << harmonic << " at column " << x;
        }
        // Half-way between the first two harmonics lies no line.
        const int between = static_cast<int>(std::lround(map.pixelY(1.5 * base / map.hzPerBin)));
        const Rgb dark = pixelOf(image, x, between);
        EXPECT_LT(dark.r, 100) << "between harmonics at column " << x;
        ++probed;
    }
    // The count guards against a loop that skipped nearly every column and so checked next to
    // nothing.
    EXPECT_GT(probed, 15);
}

TEST_F(CentralPanelTest, TheWheelZoomsTimeInBothViewsAndRecomputes)
{
    showRamp(harmonicChirp(kSeconds, kStartHz, kEndHz));
    // The counters are noted before the wheel turns so that the waits below can tell new work from
    // the first paint.
    const int computed = spectrum->getImageComputationCount();
    const int rendered = wave->getRenderCount();

    wheel(spectrum, 120);
    EXPECT_DOUBLE_EQ(ViewTransform::shared().zoomX, 1.0 / 1.1) << "away from the user zooms in";
    // The event loop has not run since the wheel event, so the request to recompute is still
    // pending here.
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_RECOMPUTE);
    EXPECT_TRUE(wave->m_fullRedraw);
    ASSERT_TRUE(waitUntil([&] { return spectrum->getImageComputationCount() == computed + 1; }));
    ASSERT_TRUE(waitUntil([&] { return wave->getRenderCount() == rendered + 1; }));

    wheel(wave, -120);
    wheel(wave, -120);
    // From 1/1.1, two notches outward multiply by 1.1 twice and give 1.1. The rounding of these
    // steps is why the comparison allows a tolerance.
    EXPECT_NEAR(ViewTransform::shared().zoomX, 1.1, 1e-12) << "towards the user zooms out";
    // The two notches may be painted together or one by one, so the count may have grown by more
    // than one.
    ASSERT_TRUE(waitUntil([&] { return spectrum->getImageComputationCount() >= computed + 2; }));
}

TEST_F(CentralPanelTest, TheWheelIsIgnoredWithoutASpectrumOrOverTheLoopChart)
{
    // No ramp has been shown yet, so the view is still in its initial draw state and has no time
    // axis to zoom.
    wheel(spectrum, 120);
    EXPECT_EQ(ViewTransform::shared().zoomX, 1.0) << "draw state 0";

    LoopData loop;
    loop.rpmMin = 1000;
    loop.rpmMax = 2000;
    panel->showLoopChart({loop});
    wheel(spectrum, 120);
    EXPECT_EQ(ViewTransform::shared().zoomX, 1.0) << "draw state 4";
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_LOOP_CHART);
}

TEST_F(CentralPanelTest, CursorMovesAndLayerRepaintsReuseTheImageAndAResizeRecomputesIt)
{
    showRamp(harmonicChirp(kSeconds, kStartHz, kEndHz));
    const int computed = spectrum->getImageComputationCount();
    const int rendered = wave->getRenderCount();

    for (int sample : {0, 100000, 200000, 300000})
    {
        panel->setCursorPosition(sample);
        EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_LAYERS);
        // The position is cut to a whole pixel, not rounded, and both views must land on the same
        // column so that their cursors line up.
        EXPECT_EQ(spectrum->m_cursorX, static_cast<int>(spectrum->m_points->pixelX(sample)));
        EXPECT_EQ(wave->m_cursorX, spectrum->m_cursorX);
        repaint();
    }
    // The same position worked out by proportion: in a view 1000 pixels wide over 441000 samples,
    // sample 300000 lies at 680.27 and so on column 680.
    EXPECT_EQ(spectrum->m_cursorX, static_cast<int>(300000.0 * spectrum->m_points->viewWidth / acc.samples.size()));
    // The cursor is drawn over the finished images, so four moves with repaints must leave both
    // counters where they were.
    EXPECT_EQ(spectrum->getImageComputationCount(), computed);
    EXPECT_EQ(wave->getRenderCount(), rendered);

    host->SetSize(wxSize(800, 600));
    ASSERT_TRUE(waitUntil([&] { return spectrum->getImageComputationCount() > computed; }))
        << "a new size recomputes the image at the next layer redraw";
    ASSERT_TRUE(waitUntil([&] { return spectrum->m_spectrumBitmap.GetSize() == spectrum->GetClientSize(); }));
    EXPECT_TRUE(waitUntil([&] { return wave->getRenderCount() > rendered; }));
}

TEST_F(CentralPanelTest, ARampNoLongerThanTheFftIsReportedOnceByTheCommand)
{
    CapturedLog log;
    prompts.acknowledgeMessage();
    // This length comes to 16384 samples, the size of the FFT itself. The ramp has to be longer
    // than that, so an equal length is already refused.
    showRamp(harmonicChirp(16384 / 44100.0, 100, 100));
    EXPECT_FALSE(panel->m_spectrumComputed);
    ASSERT_EQ(prompts.records().size(), 1u);
    EXPECT_EQ(prompts.records()[0].text, "FFT Buffer Size too large: 16384. Must be < 16384");
    EXPECT_EQ(prompts.records()[0].caption, "Warning");
    EXPECT_TRUE(prompts.records()[0].style & wxICON_EXCLAMATION);
    EXPECT_NE(log.errors.find("FFT Buffer Size (16384) too large. Must be < 16384.\n"), std::string::npos);

    // Repaints and resizes recompute, fail again and only log.
    spectrum->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
    repaint();
    host->SetSize(wxSize(900, 650));
    runUntilIdle();
    spectrum->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
    repaint();
    EXPECT_EQ(prompts.records().size(), 1u);
    EXPECT_FALSE(spectrum->m_spectrumBitmap.IsOk());
}

TEST_F(CentralPanelTest, AViewWithoutSizeComputesNothingAndKeepsItsImage)
{
    showRamp(harmonicChirp(kSeconds, kStartHz, kEndHz));
    const wxSize before = spectrum->m_spectrumBitmap.GetSize();
    const int computed = spectrum->getImageComputationCount();
    const int viewWidth = spectrum->m_viewWidth;
    // The offset and the flag ask for work on the frequency axis. With an empty view the function
    // has to return before acting on them, or the zoom and pan checked below would change.
    spectrum->m_frequencyOffset = 100;
    spectrum->m_recomputeFrequencyAxis = true;

    // Either dimension being zero is enough, so each is tried with the other one valid.
    for (wxSize empty : {wxSize(0, 300), wxSize(400, 0)})
    {
        spectrum->SetSize(empty);
        EXPECT_FALSE(spectrum->computeSpectrumImage());
        EXPECT_EQ(spectrum->lastImageResult(), SpectrumImageResult::NoView);
        EXPECT_EQ(spectrum->m_spectrumBitmap.GetSize(), before);
        EXPECT_EQ(spectrum->m_viewWidth, viewWidth);
        EXPECT_EQ(spectrum->getImageComputationCount(), computed);
        EXPECT_TRUE(std::isfinite(ViewTransform::shared().zoomY));
        EXPECT_EQ(ViewTransform::shared().panY, 0);
    }
    wave->SetSize(wxSize(400, 0));
    const int rendered = wave->getRenderCount();
    // With no height the render is skipped before it is counted, and the earlier bitmap stays in
    // place.
    wave->renderWave();
    EXPECT_EQ(wave->getRenderCount(), rendered);
    EXPECT_TRUE(wave->m_waveBitmap.IsOk());
}

TEST_F(CentralPanelTest, ACursorOnARampWithoutSamplesIsOffTheView)
{
    showRamp({});
    EXPECT_FALSE(panel->m_spectrumComputed);
    EXPECT_TRUE(prompts.records().empty()) << "an empty ramp is no FFT size problem";
    // Without samples there is no scale to turn a position into a column, so both views get -1
    // instead of the result of a division by zero.
    panel->setCursorPosition(1234);
    EXPECT_EQ(spectrum->m_cursorX, -1);
    EXPECT_EQ(wave->m_cursorX, -1);
}

TEST_F(CentralPanelTest, ResetViewUndoesZoomAndPan)
{
    showRamp(harmonicChirp(kSeconds, kStartHz, kEndHz));
    wheel(spectrum, 120);
    wheel(spectrum, 120);
    // The pan and the marker are set directly so that the reset has more than the zoom to undo.
    ViewTransform::shared().panX = 40;
    spectrum->m_positionMarker = 5000;
    spectrum->resetView();
    EXPECT_EQ(ViewTransform::shared().zoomX, 1.0);
    EXPECT_EQ(ViewTransform::shared().panX, 0);
    EXPECT_EQ(spectrum->m_positionMarker, 0);
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_RECOMPUTE);
}

TEST_F(CentralPanelTest, ClearViewsEmptiesBothViewsWithoutRepainting)
{
    showRamp(harmonicChirp(kSeconds, kStartHz, kEndHz));
    // These containers are filled by hand so that finding them empty afterwards proves that
    // clearViews emptied them.
    spectrum->m_feedbackPoints[100.0f].push_back(PointPos{1000.0, 37.0});
    spectrum->m_points->points[100.0f].push_back(PointPos{1000.0, 37.0});
    spectrum->m_filteredGrains.insert(3);
    panel->clearViews();
    EXPECT_TRUE(wave->m_samples.empty());
    EXPECT_FALSE(wave->m_waveBitmap.IsOk());
    EXPECT_FALSE(spectrum->m_spectrumBitmap.IsOk());
    // The state is read before the event loop runs again, so it is what clearViews itself left
    // behind.
    EXPECT_EQ(spectrum->m_drawState, FrequencyPanel::DRAW_NONE);
    EXPECT_TRUE(spectrum->m_feedbackPoints.empty());
    EXPECT_TRUE(spectrum->m_points->points.empty());
    EXPECT_TRUE(spectrum->m_filteredGrains.empty());
    EXPECT_FALSE(panel->m_spectrumComputed);
}

TEST_F(CentralPanelTest, TheLoopChartShowsEachLoopAtFullVolumeAndIgnoresCursorRequests)
{
    std::vector<LoopData> loops(3);
    // Neighbouring ranges overlap, from 1800 to 2000 RPM and from 2800 to 3000 RPM, and the whole
    // chart runs from 1000 to 4000 RPM.
    const float ranges[3][2] = {{1000, 2000}, {1800, 3000}, {2800, 4000}};
    for (int i = 0; i < 3; ++i)
    {
        loops[i].rpmMin = ranges[i][0];
        loops[i].rpmMax = ranges[i][1];
    }
    panel->showLoopChart(loops);
    ASSERT_TRUE(waitUntil([&] { return spectrum->m_loopChartBitmap.IsOk(); }));
    const wxImage image = spectrum->m_loopChartBitmap.ConvertToImage();
    const int width = image.GetWidth();
    // Full volume on row 100: loop 0 from 1000 RPM, loop 1 from 2000, loop 2 from 3000.
    EXPECT_EQ(pixelOf(image, width * 300 / 3000, 100), Palette::kOrange);
    // The chart spans 3000 RPM starting at 1000, so 1300/3000 of the width is 2300 RPM. The probes
    // at 1300, 2300 and 3600 RPM each lie in one loop's range alone, clear of the overlaps.
    EXPECT_EQ(pixelOf(image, width * 1300 / 3000, 100), Palette::kYellow);
    EXPECT_EQ(pixelOf(image, width * 2600 / 3000, 100), Palette::kOrange);
    EXPECT_EQ(pixelOf(image, width / 2, image.GetHeight() - 20), Palette::kBackground);

    panel->setCursorPosition(1000);
    EXPECT_EQ(spectrum->m_cursorX, 0);
    // While the chart is up, a request to show the ramp's wave must leave the upper panel hidden.
    panel->showRampWave(&acc);
    EXPECT_FALSE(panel->m_topPanel->IsShown());

    panel->clearLoopChart();
    EXPECT_TRUE(spectrum->m_loops.empty());
    EXPECT_FALSE(spectrum->m_loopChartBitmap.IsOk());
}
