#pragma once

#include "sonovar/views/DrawPanel.h"
#include "sonovar/views/logic/SpectrumImage.h"
#include "sonovar/views/logic/SpectrumLayers.h"
#include "synthesis/FFTUtil.h"
#include "synthesis/LoopData.h"

#include <wx/bitmap.h>

#include <memory>
#include <set>
#include <vector>

class BottomPanel;
class SpectrumPoints;
class wxSpinCtrl;
class wxTextCtrl;

// The spectrum view: a spectrogram of the shown ramp (one FFT per pixel
// column, coloured by magnitude), with layers over it: grain feedback,
// filtered grains, position marker, cursor and the play window. The same
// class draws the grain frequency-magnitude plot of the grain pane and, in
// steady-loop mode, the loop chart. What it draws follows m_drawState.
//
// Other panels write the members below directly: the display options (FFT
// size, frequency axis, contrast), the draw state, the ramp type and the
// grain lists fed back by the extraction.
class FrequencyPanel : public DrawPanel
{
public:
    enum DrawState
    {
        DRAW_NONE = 0,        // background only
        DRAW_GRAIN_PLOT = 1,  // the grain frequency-magnitude plot
        DRAW_RECOMPUTE = 2,   // recompute the image, draw the layers, then DRAW_LAYERS
        DRAW_LAYERS = 3,      // the cached image and the layers
        DRAW_LOOP_CHART = 4,  // the steady-loop chart and the cursor
    };

    FrequencyPanel(wxWindow* parent, GranularSynthesisSettings* accSettings, GranularSynthesisSettings* decSettings);
    ~FrequencyPanel() override;

    void draw(wxDC& dc);
    // The spectrogram of the ramp for the client size; false (nothing changed,
    // the error logged) for a missing ramp, a view without size, no samples or
    // an FFT size not below the sample count. It never asks the user: the
    // command that set the FFT size reports that (lastImageResult()).
    bool computeSpectrumImage();
    SpectrumImageResult lastImageResult() const { return m_lastImageResult; }
    // No image, no filtered grains, draw state DRAW_NONE, the view reset.
    void reset();
    // The shared view transform and the drag state back to the start; the
    // image is recomputed unless nothing is drawn.
    void resetView();
    PointPos pixelToSpectrum(double x, double y) const;
    int grainAtPixel(double x) const;
    // The points from the ramp's base-frequency tags; the feedback is emptied.
    void loadBaseFrequencyPoints();

    // Grain plot (DRAW_GRAIN_PLOT) of grain index of the view's ramp.
    void updateGrainFrequencyFromLoader(int index);
    // The loop chart (DRAW_LOOP_CHART) of loops, drawn at the next paint.
    void setLoops(const std::vector<LoopData>& loops);

    // Times the spectrogram was computed.
    int getImageComputationCount() const { return m_imageComputations; }

    BottomPanel* m_grainViews = nullptr;
    std::unique_ptr<SpectrumPoints> m_points;
    int m_binCount = 1;
    int m_zoomStartX = 0, m_zoomStartY = 0, m_zoomLastDx = 0, m_zoomLastDy = 0;
    int m_panStartX = 0, m_panStartY = 0, m_panBaseX = 0, m_panBaseY = 0;
    bool m_panning = false;
    bool m_showPlayWindow = true;
    // The "Window Grains" controls of the acceleration and deceleration rows;
    // the play window reads the one of the ramp shown.
    wxSpinCtrl* m_windowGrainsControls[2] = {nullptr, nullptr};
    int m_viewWidth = 0;
    int m_viewHeight = 0;
    int m_drawState = DRAW_NONE;
    bool m_hidePoints = false;
    int m_contrast = 100;
    int m_fftSize = 16384;
    int m_frequencyOffset = 0;
    int m_frequencyRange = 500;
    bool m_recomputeFrequencyAxis = false;
    float m_maxFrequency = 0.0f;
    wxTextCtrl* m_maxFrequencyText = nullptr;
    FFTUtil m_fft;
    std::vector<float> m_grainMagnitudes;
    int m_grainMaxFrequency = 500;
    wxBitmap m_spectrumBitmap;
    int m_sampleCount = 0;
    std::set<int> m_filteredGrains;
    std::vector<LoopData> m_loops;
    wxBitmap m_loopChartBitmap;
    bool m_loopChartDirty = false;
    FeedbackPoints m_feedbackPoints;
    std::vector<int> m_autoFilteredGrains;
    std::vector<float> m_grainHarmonics;

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent&) {}

    void drawLayers(wxDC& dc);
    void drawFeedback(wxDC& dc);
    void drawPositionMarker(wxDC& dc);
    void drawFilteredGrainMarks(wxDC& dc);
    void drawPlayWindow(wxDC& dc);
    void drawAutoFilteredGrains(wxDC& dc);
    void drawGrainPlot(wxDC& dc);
    void drawLoopChart(wxDC& dc);
    void buildLoopChart();
    wxSpinCtrl* windowGrainsControl() const;

    SpectrumImage m_image;
    SpectrumImageResult m_lastImageResult = SpectrumImageResult::Computed;
    int m_imageComputations = 0;

    wxDECLARE_EVENT_TABLE();
};
