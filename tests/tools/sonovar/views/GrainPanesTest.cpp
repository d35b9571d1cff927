/*
 * Docks a grain waveform pane and a grain spectrum pane in a plain frame and checks what they hold
 * and paint. The fixture fills the acceleration ramp with a chirp cut into grains, and the
 * deceleration ramp starts empty. Tests push a grain into both panes through the bottom panel, or
 * set a pane's fields directly, then read those fields back or render the pane into an image and
 * look for line colours. Pending events have to run before sizes or pixels are read, because
 * docking changes the layout after the call that caused it.
 */
#include "GuiTest.h"
#include "RampFixtures.h"

#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "support/CapturedLog.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/aui/framemanager.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/spinctrl.h>

#include <algorithm>
#include <cmath>

namespace
{
// At 100 to 200 Hz, two seconds hold between 200 and 400 periods. With one grain per period, the
// grain indices used below, up to 40, exist.
constexpr double kSeconds = 2.0;

Rgb pixelOf(const wxImage& image, int x, int y)
{
    return Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// Lines are drawn anti-aliased: a pixel of a line is its colour blended with
// the background. Orange and yellow tell apart by green against red.
bool looksLike(Rgb pixel, Rgb colour)
{
    // Drops dark pixels, and also keeps the division below away from a red value of zero.
    if (pixel.r < 90)
        return false;
    const double green = static_cast<double>(pixel.g) / pixel.r;
    // The ratio survives blending with a dark background better than exact values do: (180, 90,
    // 20) gives 0.5 and counts as orange. (200, 190, 40) gives 0.95 with blue below 120 and counts
    // as yellow, while grey (200, 200, 200) fails on blue.
    if (colour == Palette::kOrange)
        return green > 0.3 && green < 0.7;
    if (colour == Palette::kYellow)
        return green > 0.8 && pixel.b < pixel.r * 0.6;
    // Other colours need an exact match, so blended edge pixels do not count, nor does a colour
    // whose red is under 90.
    return pixel == colour;
}

// Whether column x of the image holds a pixel of (about) colour.
bool columnHas(const wxImage& image, int x, Rgb colour)
{
    for (int y = 0; y < image.GetHeight(); ++y)
    {
        if (looksLike(pixelOf(image, x, y), colour))
            return true;
    }
    return false;
}

// The two grain panes in a frame of their own, as the main frame docks them.
class GrainPanesTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        // A fatal assertion in the base SetUp leaves just that function, so this one has to stop
        // by itself before it uses the application.
        if (HasFatalFailure())
            return;
        host = openHostFrame(wxSize(900, 400));
        managerHolder.reset(new wxAuiManager(host));
        // The samples come before the grains, since grains are index ranges into them. The panes
        // are made last, on a filled ramp.
        acc.samples = harmonicChirp(kSeconds, 100.0, 200.0);
        cutChirpIntoGrains(acc, kSeconds, 100.0, 200.0);
        grains.reset(new BottomPanel(&acc, &dec, managerHolder.get()));
        grains->createPanes();
        managerHolder->Update();
        showAndWait(host);
    }

    void TearDown() override
    {
        // The manager is still null when SetUp stopped early. UnInit takes its event handler off
        // the frame, which has to happen while the frame still exists.
        if (managerHolder)
            managerHolder->UnInit();
        GuiTest::TearDown();
    }

    // What the view paints now, drawn the way its paint handler draws it. A
    // view without width or height draws on one pixel: the toolkit makes no
    // bitmap of no size.
    template <typename View>
    wxImage paintedImage(View* view)
    {
        // A new caption or size may still be waiting for its layout, so the size is read after the
        // queue has run dry.
        runUntilIdle();
        const wxSize size = view->GetClientSize();
        wxBitmap bitmap(std::max(size.x, 1), std::max(size.y, 1));
        {
            // The inner block destroys both contexts before the conversion: the graphics context
            // finishes its drawing and the memory context lets go of the bitmap.
            wxMemoryDC memory(bitmap);
            wxGCDC dc(memory);
            view->draw(dc);
        }
        return bitmap.ConvertToImage();
    }

    wxFrame* host = nullptr;
    // Made once the application runs.
    std::unique_ptr<wxAuiManager> managerHolder;
    // The 0 and 1 match the ramp numbers passed to showGrain.
    GranularSynthesisSettings acc{0};
    GranularSynthesisSettings dec{1};
    // Declared after the settings and the manager it is given pointers to, so it is destroyed
    // before them.
    std::unique_ptr<BottomPanel> grains;
};
}

TEST_F(GrainPanesTest, CreatingThePanesTwiceMakesOnePair)
{
    WavePanel* wave = grains->m_grainWaveView;
    FrequencyPanel* plot = grains->m_grainSpectrumView;
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(plot, nullptr);
    // The second call has to keep the existing windows. The pointers taken earlier show that, and
    // the pane count of two shows nothing was docked twice.
    grains->createPanes();
    EXPECT_EQ(grains->m_grainWaveView, wave);
    EXPECT_EQ(grains->m_grainSpectrumView, plot);
    EXPECT_EQ(managerHolder->GetAllPanes().GetCount(), 2u);

    EXPECT_EQ(wave->GetName(), "grainWavePanel");
    EXPECT_EQ(plot->GetName(), "grainFrequencyPanel");
    EXPECT_TRUE(wave->m_isGrainView);
    EXPECT_FALSE(wave->m_showCursor);
    EXPECT_EQ(plot->m_drawState, FrequencyPanel::DRAW_GRAIN_PLOT);
    EXPECT_EQ(managerHolder->GetPane("bottom_panel_wave").caption, "Grain: Time-Amplitude");
    EXPECT_EQ(managerHolder->GetPane("bottom_panel_frequency").caption, "Grain: Frequency-Magnitude");
    EXPECT_EQ(managerHolder->GetPane("bottom_panel_wave").dock_direction, wxAUI_DOCK_BOTTOM);
    EXPECT_GT(wave->GetClientSize().y, 50) << "the panes get room of their own";
}

TEST_F(GrainPanesTest, ShowingAGrainFillsBothPanesAndNamesItsCaptions)
{
    const GrainData& grain = acc.grains[40];
    // The end index belongs to the grain, hence the + 1: indices 0 to 999 are 1000 samples.
    const int length = grain.wavEndIndex - grain.wavStartIndex + 1;
    grains->showGrain(0, 40);
    EXPECT_EQ(managerHolder->GetPane("bottom_panel_wave").caption, "Grain 40: Time - Amplitude");
    EXPECT_EQ(managerHolder->GetPane("bottom_panel_frequency").caption, "Grain 40: Frequency-Magnitude");
    EXPECT_EQ(grains->m_grainWaveView->m_samples.size(), static_cast<size_t>(length));
    EXPECT_EQ(grains->m_grainWaveView->m_currentGrain, 40);
    FrequencyPanel* plot = grains->m_grainSpectrumView;
    // The spectrum keeps one magnitude for two samples, rounded down: 401 samples give 200.
    EXPECT_EQ(plot->m_grainMagnitudes.size(), static_cast<size_t>(length / 2));
    ASSERT_EQ(plot->m_grainHarmonics.size(), 10u);
    // Entry 1 is the second harmonic. RPM divided by 120 is the base frequency, so 3000 RPM gives
    // 25 Hz and this entry would be 50 Hz.
    EXPECT_FLOAT_EQ(plot->m_grainHarmonics[1], grain.rpm * 2 / 120);

    // The plot's curve and its base-frequency line are drawn.
    const wxImage image = paintedImage(plot);
    int orange = 0;
    for (int x = 0; x < image.GetWidth(); x += 3)
        orange += columnHas(image, x, Palette::kOrange) ? 1 : 0;
    // One column in three was looked at and over half of those must show the curve: at a width of
    // 600, more than 100 of 200.
    EXPECT_GT(orange, image.GetWidth() / 3 / 2) << "the magnitude curve spans the plot";
}

TEST_F(GrainPanesTest, NoGrainOrNoRampChangesNothing)
{
    grains->showGrain(0, 5);
    const wxString caption = managerHolder->GetPane("bottom_panel_wave").caption;
    const std::vector<float> samples = grains->m_grainWaveView->m_samples;
    // The two indices just outside the list, one below the first grain and one past the last.
    for (int index : {-1, static_cast<int>(acc.grains.size())})
        grains->showGrain(0, index);
    // Neither ramp has the number 2, so the valid grain index must not matter.
    grains->showGrain(2, 5);
    grains->showGrain(1, 0);  // the deceleration ramp has no grains
    EXPECT_EQ(managerHolder->GetPane("bottom_panel_wave").caption, caption);
    EXPECT_EQ(grains->m_grainWaveView->m_samples, samples);
    EXPECT_EQ(grains->m_grainWaveView->m_currentGrain, 5);
}

TEST_F(GrainPanesTest, APaneWithoutWidthOrHeightDrawsNothingUntilItHasRoom)
{
    grains->showGrain(0, 40);
    runUntilIdle();  // the layout update for the new captions comes after the call
    WavePanel* wave = grains->m_grainWaveView;
    FrequencyPanel* plot = grains->m_grainSpectrumView;
    for (const wxSize& size : {wxSize(0, 120), wxSize(300, 0), wxSize(0, 0)})
    {
        SCOPED_TRACE(testing::Message() << size.x << "x" << size.y);
        wave->SetClientSize(size);
        plot->SetClientSize(size);
        // The loop proves nothing unless the toolkit really took the size, so this is a fatal
        // check.
        ASSERT_EQ(wave->GetClientSize(), size);
        ASSERT_EQ(plot->GetClientSize(), size);
        const int renders = wave->getRenderCount();
        // Asks for a full redraw, so that an unchanged render count comes from the missing room
        // and not from a wave bitmap that was still current.
        wave->m_fullRedraw = true;
        // Painted by the toolkit, then as its paint handler paints.
        wave->Refresh();
        plot->Refresh();
        wave->Update();
        plot->Update();
        paintedImage(wave);
        paintedImage(plot);
        EXPECT_EQ(wave->getRenderCount(), renders) << "no wave drawn for a pane of no size";
    }
    // Given room again, the grain shows.
    wave->SetClientSize(wxSize(300, 120));
    plot->SetClientSize(wxSize(300, 120));
    // Counted after the resize, so the single render expected next belongs to the paint call
    // below.
    const int renders = wave->getRenderCount();
    paintedImage(wave);
    EXPECT_EQ(wave->getRenderCount(), renders + 1);
    EXPECT_TRUE(wave->m_waveBitmap.IsOk());
    EXPECT_EQ(wave->m_waveBitmap.GetSize(), wxSize(300, 120));
    const wxImage image = paintedImage(plot);
    int orange = 0;
    for (int x = 0; x < image.GetWidth(); x += 3)
        orange += columnHas(image, x, Palette::kOrange) ? 1 : 0;
    EXPECT_GT(orange, 0) << "the magnitude curve is drawn";
}

TEST_F(GrainPanesTest, TheGrainTailOfFadeSamplesIsYellow)
{
    // One grain of 1000 samples of a rising line: the tail is its right end.
    acc.samples.assign(2000, 0);
    // The values run from -10000 to 9980, which fits 16 bits, and no two neighbours are equal, so
    // the line crosses the full width.
    for (int i = 0; i < 1000; ++i)
        acc.samples[i] = static_cast<int16_t>(i * 20 - 10000);
    acc.grains.assign(1, GrainData{0, 999, 3000.0f, true});
    // The frame is the parent and deletes both controls, so the test does not.
    wxSpinCtrl* fade = new wxSpinCtrl(host, wxID_ANY, "30", wxDefaultPosition, wxDefaultSize, 0, 1, 5000, 30);
    wxSpinCtrl* otherRow = new wxSpinCtrl(host, wxID_ANY, "1", wxDefaultPosition, wxDefaultSize, 0, 1, 5000, 1);
    WavePanel* wave = grains->m_grainWaveView;
    wave->m_fadeSamplesControls[0] = fade;
    wave->m_fadeSamplesControls[1] = otherRow;
    // A wide frame makes the tail easy to hit: at 1000 pixels, 30 of 1000 samples cover about 30
    // columns.
    host->SetSize(wxSize(1000, 400));
    runUntilIdle();

    grains->showGrain(0, 0);
    wxImage image = paintedImage(wave);
    // At a width of 1000 the tail starts near column 970. Column 995 lies inside it, while 950 and
    // 500 lie before it. Below about 170 columns, five pixels from the edge would no longer be in
    // the tail.
    const int width = image.GetWidth();
    // The last 30 of 1000 samples: the right 3 % of the view.
    EXPECT_TRUE(columnHas(image, width - 5, Palette::kYellow));
    EXPECT_FALSE(columnHas(image, width - 5, Palette::kOrange));
    EXPECT_TRUE(columnHas(image, width / 2, Palette::kOrange));
    EXPECT_FALSE(columnHas(image, width / 2, Palette::kYellow));
    EXPECT_FALSE(columnHas(image, width * 95 / 100, Palette::kYellow));

    // Fade Samples above the grain's length: all of it yellow.
    fade->SetValue(2000);
    // Samples and pane size are the same as before, so the redraw for the new fade value is
    // requested by hand.
    wave->m_fullRedraw = true;
    image = paintedImage(wave);
    EXPECT_TRUE(columnHas(image, width / 2, Palette::kYellow));
    EXPECT_FALSE(columnHas(image, width / 2, Palette::kOrange));

    // The deceleration row's control when the pane shows that ramp.
    dec.samples = acc.samples;
    dec.grains = acc.grains;
    // Both panes are moved to ramp 1 before the call, so that they read the copied grain and the
    // second control, whose value is 1.
    wave->m_rampType = 1;
    grains->m_grainSpectrumView->m_rampType = 1;
    grains->showGrain(1, 0);
    image = paintedImage(wave);
    EXPECT_TRUE(columnHas(image, width / 2, Palette::kOrange)) << "one yellow sample only";
    EXPECT_FALSE(columnHas(image, width / 2, Palette::kYellow));
}

TEST_F(GrainPanesTest, ClearingEmptiesThePanesAndResetsTheViewTransform)
{
    grains->showGrain(0, 3);
    // A value other than the default, so that the reset to 1.0 can be seen. The transform is
    // shared by the views, not owned by a pane.
    ViewTransform::shared().zoomX = 0.5;
    grains->clearGrainViews();
    EXPECT_TRUE(grains->m_grainWaveView->m_samples.empty());
    EXPECT_FALSE(grains->m_grainWaveView->m_waveBitmap.IsOk());
    EXPECT_TRUE(grains->m_grainSpectrumView->m_grainMagnitudes.empty());
    EXPECT_EQ(grains->m_grainSpectrumView->m_drawState, FrequencyPanel::DRAW_NONE);
    EXPECT_EQ(ViewTransform::shared().zoomX, 1.0);
}

TEST_F(GrainPanesTest, WavesThatCannotBeDrawnShowOnlyTheBackground)
{
    WavePanel* wave = grains->m_grainWaveView;
    // Compares a grid of every seventh pixel in both directions. The match is exact, as untouched
    // background is not blended with anything.
    const auto onlyBackground = [&] {
        const wxImage image = paintedImage(wave);
        for (int x = 0; x < image.GetWidth(); x += 7)
        {
            for (int y = 0; y < image.GetHeight(); y += 7)
            {
                if (pixelOf(image, x, y) != Palette::kBackground)
                    return false;
            }
        }
        return true;
    };
    // One sample has no second point to draw a line to.
    wave->setSamples({0.5f});
    EXPECT_TRUE(onlyBackground()) << "a single sample";
    wave->setSamples({0.1f, 0.9f, 0.3f});
    wave->m_drawWave = false;
    EXPECT_TRUE(onlyBackground()) << "drawing switched off";

    // A flat wave lies on the middle row.
    wave->m_drawWave = true;
    // All values are equal, so there is no span between lowest and highest to scale by. The line
    // is expected in the middle, not at a height that stands for 0.25.
    wave->setSamples(std::vector<float>(100, 0.25f));
    const wxImage image = paintedImage(wave);
    const int x = image.GetWidth() / 2;
    const int middle = image.GetHeight() / 2;
    bool onMiddleRow = false;
    // One row either side allows for rounding and for a line blended over two rows.
    for (int y = middle - 1; y <= middle + 1; ++y)
        onMiddleRow = onMiddleRow || looksLike(pixelOf(image, x, y), Palette::kOrange);
    EXPECT_TRUE(onMiddleRow);
    EXPECT_FALSE(looksLike(pixelOf(image, x, middle / 2), Palette::kOrange));
}

TEST_F(GrainPanesTest, AGrainPaneWithoutItsRampLogsAndKeepsItsSamples)
{
    CapturedLog log;
    grains->showGrain(0, 2);
    const std::vector<float> samples = grains->m_grainWaveView->m_samples;
    // Ramp 7 matches neither settings object. The two update methods are called directly, so the
    // panes themselves have to notice it, log it and leave the old samples alone.
    grains->m_grainWaveView->m_rampType = 7;
    grains->m_grainSpectrumView->m_rampType = 7;
    grains->m_grainWaveView->updateGrainWaveFromLoader(3);
    grains->m_grainSpectrumView->updateGrainFrequencyFromLoader(3);
    EXPECT_NE(log.errors.find("WavePanel::updateGrainWaveFromLoader: No grains.\n"), std::string::npos);
    EXPECT_NE(log.errors.find("FrequencyPanel::updateGrainFrequencyFromLoader: No grains.\n"), std::string::npos);
    EXPECT_EQ(grains->m_grainWaveView->m_samples, samples);
}
