#pragma once

#include "sonovar/views/DrawPanel.h"

#include <wx/bitmap.h>

#include <vector>

class wxSpinCtrl;

// A waveform: the shown ramp in the centre of the main window (sharing the
// spectrum view's time zoom and pan, with the cursor line), or one grain in
// the grain pane, whose last "Fade Samples" samples are drawn thicker in
// yellow. Normalised to the view height and cached as a bitmap that is
// rebuilt only when the samples, the view transform or the size change.
class WavePanel : public DrawPanel
{
public:
    WavePanel(wxWindow* parent, GranularSynthesisSettings* accSettings, GranularSynthesisSettings* decSettings);
    ~WavePanel() override;

    // Takes a copy, reduced to at most 20000 points, and marks a full redraw.
    void setSamples(const std::vector<float>& samples);
    // Empties the samples and the cached bitmap.
    void clearSamples();
    // Shows grain index of the view's ramp; an index outside its grains shows
    // an empty grain.
    void updateGrainWaveFromLoader(int index);

    void draw(wxDC& dc);
    // Rebuilds the cached bitmap for the client size; a view without width or
    // height keeps the bitmap it has.
    void renderWave();

    // Times the bitmap was rebuilt.
    int getRenderCount() const { return m_renderCount; }

    bool m_isGrainView = false;
    // The "Fade Samples" controls of the acceleration and deceleration rows;
    // the grain pane reads the one of the ramp it shows.
    wxSpinCtrl* m_fadeSamplesControls[2] = {nullptr, nullptr};
    bool m_showCursor = false;
    bool m_fullRedraw = false;
    std::vector<float> m_samples;
    wxBitmap m_waveBitmap;
    int m_bitmapWidth = 0;
    int m_bitmapHeight = 0;
    bool m_drawWave = true;

private:
    void onPaint(wxPaintEvent& event);
    void onEraseBackground(wxEraseEvent&) {}
    int fadeSamples() const;

    int m_renderCount = 0;

    wxDECLARE_EVENT_TABLE();
};
