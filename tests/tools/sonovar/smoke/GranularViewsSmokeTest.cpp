/*
 * Drives the granular views of the main frame with a generated chirp and checks pixels, zoom and
 * repaint counts, or saves pictures. The fixture switches the frame to granular mode; chooseRamp
 * then feeds a WAV file through the file picker and waits until the spectrum is drawn. Tests that
 * need the ramp call it first. Results of background work are awaited by polling the views' state,
 * since they are not ready when the triggering call returns.
 */
#include "GuiTest.h"
#include "RampFixtures.h"
#include "SyntheticInput.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/LoopData.h"

#include <wx/aui/auibook.h>
#include <wx/filepicker.h>
#include <wx/image.h>

#include <cmath>

namespace
{
constexpr double kSeconds = 10.0;

// The coordinates must lie inside the image.
Rgb pixelOf(const wxImage& image, int x, int y)
{
    return Rgb{image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
}

// The main frame in granular mode with a 10 s harmonic chirp chosen as the
// acceleration ramp.
class GranularViewsSmokeTest : public GuiTest
{
protected:
    void SetUp() override
    {
        GuiTest::SetUp();
        if (HasFatalFailure())
            return;
        // The zoom is shared by the whole process, so one left by an earlier test would carry
        // over. The wheel test counts on starting from 1.0.
        ViewTransform::shared().reset();
        frame = openMainFrame();
        sendCommand(CommandId::ModeGranular);
        central = frame->getCentralPanel();
        spectrum = central->m_spectrumView;
        wave = central->m_waveView;
    }

    void sendCommand(int id)
    {
        wxCommandEvent command(wxEVT_MENU, id);
        frame->ProcessWindowEvent(command);
        runUntilIdle();
    }

    void chooseRamp()
    {
        const std::string path = folders->file("chirp.wav");
        writeRampWav(path, harmonicChirp(kSeconds, 60.0, 160.0, 0.5));
        wxFilePickerCtrl* picker = frame->getGranularPanel()->getRampPicker(SettingsPanelGranular::kAcc);
        picker->SetPath(wxString::FromUTF8(path));
        // The change event is sent by hand, so that the panel reacts as it does to a user's pick
        // without a file dialog being opened.
        wxFileDirPickerEvent event(wxEVT_FILEPICKER_CHANGED, picker, picker->GetId(), picker->GetPath());
        picker->GetEventHandler()->ProcessEvent(event);
        ASSERT_TRUE(waitUntil([&] { return spectrum->m_drawState == FrequencyPanel::DRAW_LAYERS; }));
        runUntilIdle();
    }

    TessaroFrame* frame = nullptr;
    CentralPanel* central = nullptr;
    FrequencyPanel* spectrum = nullptr;
    WavePanel* wave = nullptr;
};
}

TEST_F(GranularViewsSmokeTest, ARampInGranularMode)
{
    chooseRamp();
    // Probes of the image: the three harmonics bright, the closing half
    // second of silence in the background colour.
    const wxImage image = spectrum->m_spectrumBitmap.ConvertToImage();
    const SpectrumPoints& map = *spectrum->m_points;
    ASSERT_EQ(image.GetSize(), spectrum->GetClientSize());
    // Probes columns 40, 140, 240 and so on, stopping 120 pixels before the right edge to stay
    // clear of the silent end.
    for (int x = 40; x < image.GetWidth() - 120; x += 100)
    {
        // Goes from column to sample to the chirp's frequency there, then back to a row. With a
        // base of 100 Hz the harmonics lie at 100, 200 and 300 Hz; dividing by hzPerBin gives the
        // bin that pixelY turns into a row.
        const double base = chirpFrequencyAt(map.sampleAt(x), kSeconds, 60.0, 160.0);
        for (int harmonic = 1; harmonic <= 3; ++harmonic)
        {
            const int y = static_cast<int>(std::lround(map.pixelY(harmonic * base / map.hzPerBin)));
            EXPECT_EQ(pixelOf(image, x, y), Palette::kYellow) << "harmonic " << harmonic << " at column " << x;
        }
    }
    const int silent = image.GetWidth() - 3;
    // The chirp ends at sample 441000 (10 s at 44100). The probed column must lie more than 8192
    // samples beyond that, past 449192, or the check for plain background would not hold for it.
    ASSERT_GT(map.sampleAt(silent) - 8192, kSeconds * 44100);
    for (int y = 0; y < image.GetHeight(); y += 4)
        EXPECT_EQ(pixelOf(image, silent, y), Palette::kBackground) << "row " << y;
    screenshot(frame, "ramp");
}

TEST_F(GranularViewsSmokeTest, AWheelTurnOverEitherViewZoomsTimeInBoth)
{
    ASSERT_EQ(syntheticInputProblem(), "");
    chooseRamp();
    // Taken before the wheel turns, so that a higher count afterwards proves that each view was
    // drawn anew.
    const int computed = spectrum->getImageComputationCount();
    const int rendered = wave->getRenderCount();
    const wxSize size = spectrum->GetClientSize();

    // Away from the user: zoom in, around the pointer's view.
    turnWheel(spectrum, size.x / 2, size.y / 2, 1);
    ASSERT_TRUE(waitUntil([&] { return ViewTransform::shared().zoomX < 1.0; })) << "the wheel did not reach the view";
    EXPECT_DOUBLE_EQ(ViewTransform::shared().zoomX, 1.0 / 1.1);
    EXPECT_TRUE(waitUntil([&] { return spectrum->getImageComputationCount() > computed; }));
    EXPECT_TRUE(waitUntil([&] { return wave->getRenderCount() > rendered; }));

    // Over the wave view, towards the user, twice.
    turnWheel(wave, wave->GetClientSize().x / 2, wave->GetClientSize().y / 2, -2);
    ASSERT_TRUE(waitUntil([&] { return ViewTransform::shared().zoomX > 1.0; }));
    // Two notches back from 1/1.1 (about 0.909) pass through 1.0 and end at 1.1. Waiting for more
    // than 1.0 therefore waits for both. The steps round, hence a tolerance instead of an exact
    // comparison.
    EXPECT_NEAR(ViewTransform::shared().zoomX, 1.1, 1e-12);
    screenshot(frame, "zoomed-out");
}

TEST_F(GranularViewsSmokeTest, TheGrainPanesOnATestMadeGrainList)
{
    chooseRamp();
    GranularSynthesisSettings* acc = frame->getAccSettings();
    // Uses the same length and frequencies as the ramp from chooseRamp, so the grains match the
    // sound on display.
    cutChirpIntoGrains(*acc, kSeconds, 60.0, 160.0, true);
    frame->updateGrainFeedback(acc);
    spectrum->m_currentGrain = static_cast<int>(acc->grains.size() / 3);
    spectrum->m_filteredGrains = {20, 200, 600};
    spectrum->m_autoFilteredGrains = {100, 400};
    // Puts the cursor on the start of the current grain, a third of the way into the list, so that
    // the cursor and the grain panes agree in the picture.
    central->setCursorPosition(acc->grains[spectrum->m_currentGrain].wavStartIndex);
    BottomPanel* grainViews = frame->getBottomPanel();
    ASSERT_TRUE(waitUntil([&] { return !grainViews->m_grainWaveView->m_samples.empty(); }));
    ASSERT_TRUE(waitUntil([&] { return !grainViews->m_grainSpectrumView->m_grainMagnitudes.empty(); }));
    runUntilIdle();
    screenshot(frame, "grains");
}

TEST_F(GranularViewsSmokeTest, AThreeLoopChart)
{
    sendCommand(CommandId::ModeSteadyLoop);
    std::vector<LoopData> loops(3);
    // Minimum RPM, maximum RPM and curve alpha of each loop. Neighbours overlap by 300 RPM, at
    // 1900 to 2200 and at 3300 to 3600, so the chart has two crossings to draw.
    const float ranges[3][3] = {{800, 2200, 0.0f}, {1900, 3600, 0.5f}, {3300, 5000, 0.0f}};
    for (int i = 0; i < 3; ++i)
    {
        loops[i].rpmMin = ranges[i][0];
        loops[i].rpmMax = ranges[i][1];
        loops[i].curveAlpha = ranges[i][2];
    }
    central->showLoopChart(loops);
    ASSERT_TRUE(waitUntil([&] { return spectrum->m_loopChartBitmap.IsOk(); }));
    runUntilIdle();
    screenshot(frame, "loops");
}
