#pragma once

#include "sonovar/views/DrawPanel.h"
#include "sonovar/views/logic/SpectrumImage.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/SpectrumLayers.h"
#include "synthesis/FFTUtil.h"
#include "synthesis/LoopData.h"

#include <wx/bitmap.h>

#include <memory>
#include <set>
#include <vector>

class BottomPanel;
class IUserPrompts;
class wxMenu;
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
//
// The designer's gestures: a middle click adds a point on the selected
// harmonic, a left click selects a point (or shows the grain under it), Delete
// and the arrows edit the selection (or filter and step through grains),
// Shift + left drag moves the selected point, Alt + middle drag pans, Alt +
// right drag zooms, the right button opens the context menu, the pointer
// scrubs through the grains with the left button held and shows where it is.
// None of them does anything over the loop chart.
class FrequencyPanel : public DrawPanel, public SpectrumPointsHost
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
    // Marks the ramp's disabled grains as filtered (none without a ramp).
    void markDisabledGrains(const GranularSynthesisSettings* ramp);
    // Whether the view's ramp has a recording loaded that points can tag.
    bool showsRampRecording() const;

    // Grain plot (DRAW_GRAIN_PLOT) of grain index of the view's ramp.
    void updateGrainFrequencyFromLoader(int index);
    // The loop chart (DRAW_LOOP_CHART) of loops, drawn at the next paint.
    void setLoops(const std::vector<LoopData>& loops);

    // Times the spectrogram was computed.
    int getImageComputationCount() const { return m_imageComputations; }

    // ---- SpectrumPointsHost ----
    void showStatusText(const std::string& text, int field) override;
    void selectHarmonic(int index) override;
    int popUpContextMenu(const std::string& title, int x, int y) override;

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
    // Where the context menu is shown; none outside a main frame or central panel.
    IUserPrompts* m_prompts = nullptr;

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent&) {}

    // The gestures.
    void onKey(wxKeyEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onMiddleDown(wxMouseEvent& event);
    void onMiddleUp(wxMouseEvent& event);
    void onRightDown(wxMouseEvent& event);
    void onRightUp(wxMouseEvent& event);
    void onLeaveWindow(wxMouseEvent& event);
    void onContextMenu(wxContextMenuEvent& event);
    void onCaptureLost(wxMouseCaptureLostEvent& event);
    // The point model takes the client size.
    void takeClientSize();
    // A pan or zoom drag ends: the pan reached becomes the base of the next.
    void endDrag();
    // Toggles the current grain in the hand-filtered set and in its ramp.
    void toggleGrainFilter();
    void stepGrain(int step);
    void hover(const wxPoint& position);
    // Pan and zoom changed: both centre views redraw.
    void redrawTransformed();

    void drawLayers(wxDC& dc);
    void drawPoints(wxDC& dc);
    void drawFeedback(wxDC& dc);
    void drawPositionMarker(wxDC& dc);
    void drawFilteredGrainMarks(wxDC& dc);
    void drawPlayWindow(wxDC& dc);
    void drawAutoFilteredGrains(wxDC& dc);
    void drawGrainPlot(wxDC& dc);
    void drawLoopChart(wxDC& dc);
    void buildLoopChart();
    wxSpinCtrl* windowGrainsControl() const;

    // The context menu and its "Move Harmonic To" submenu, made on first use.
    std::unique_ptr<wxMenu> m_popupMenu;
    wxMenu* m_moveHarmonicMenu = nullptr;
    SpectrumImage m_image;
    SpectrumImageResult m_lastImageResult = SpectrumImageResult::Computed;
    int m_imageComputations = 0;

    wxDECLARE_EVENT_TABLE();
};
