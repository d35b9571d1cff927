/*
 * Keeps a ramp's wave view and spectrum view in step: one time zoom, one cursor and the reloading
 * of both. The methods here set how each view is to redraw (m_fullRedraw, m_drawState) and then
 * refresh it or lay it out; the drawing is left to the views. While the spectrum view is in
 * DRAW_LOOP_CHART, zooming, moving the cursor and showRampWave do nothing. showRampWave and
 * updateSpectrum take their view out of its sizer, refill it and put it back.
 */
#include "sonovar/views/CentralPanel.h"

#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/sizer.h>
#include <wx/splitter.h>

#include <cmath>

wxBEGIN_EVENT_TABLE(CentralPanel, SplitterWindowPanel)
    EVT_MOUSEWHEEL(CentralPanel::onMouseWheel)
    EVT_LEFT_DOWN(CentralPanel::onLeftDown)
wxEND_EVENT_TABLE()

namespace
{
// Time zoom per wheel notch.
constexpr double kWheelZoom = 1.1;
}

CentralPanel::CentralPanel(wxWindow* parent, GranularSynthesisSettings* accSettings,
                           GranularSynthesisSettings* decSettings, IUserPrompts& prompts)
    : SplitterWindowPanel(parent, wxEmptyString), m_prompts(prompts)
{
    SetName("Main view panel");
    // The halves stay hidden until they have content: showRampWave shows both, updateSpectrum and
    // showLoopChart the lower one.
    m_topPanel->Hide();
    m_bottomPanel->Hide();
    m_topPanel->Layout();
    m_bottomPanel->Layout();
    m_waveView = new WavePanel(m_topPanel, accSettings, decSettings);
    m_waveView->m_showCursor = true;
    m_spectrumView = new FrequencyPanel(m_bottomPanel, accSettings, decSettings);
    m_spectrumView->m_prompts = &m_prompts;
    // Wheel events reach the window under the pointer; both views zoom here.
    for (wxWindow* window : {static_cast<wxWindow*>(m_waveView), static_cast<wxWindow*>(m_spectrumView),
                             static_cast<wxWindow*>(m_topPanel), static_cast<wxWindow*>(m_bottomPanel),
                             static_cast<wxWindow*>(m_splitter)})
        window->Bind(wxEVT_MOUSEWHEEL, &CentralPanel::onMouseWheel, this);
}

void CentralPanel::onMouseWheel(wxMouseEvent& event)
{
    const int state = m_spectrumView->m_drawState;
    // The draw state is overwritten below, so zooming here would throw the view out of the loop
    // chart or out of its empty state.
    if (state == FrequencyPanel::DRAW_NONE || state == FrequencyPanel::DRAW_LOOP_CHART)
        return;
    ViewTransform& transform = ViewTransform::shared();
    // Only the direction counts, not the amount of rotation. Starting from 1.0, a negative
    // rotation gives 1.1 and a positive one then returns to 1.0. The transform is shared, so
    // whatever else reads it sees the new zoom too.
    if (event.GetWheelRotation() < 0)
        transform.zoomX *= kWheelZoom;
    else
        transform.zoomX *= 1.0 / kWheelZoom;
    m_spectrumView->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
    m_waveView->m_fullRedraw = true;
    m_waveView->Refresh();
    m_spectrumView->Refresh();
}

void CentralPanel::onLeftDown(wxMouseEvent& event)
{
    if (m_spectrumView->m_drawState == FrequencyPanel::DRAW_LOOP_CHART)
        return;
    const PointPos position = m_spectrumView->pixelToSpectrum(event.GetX(), event.GetY());
    // Rounded to the nearest sample, so 1234.6 becomes 1235; setCursorPosition then turns the
    // sample back into a pixel.
    setCursorPosition(static_cast<int>(std::lround(position.sample)));
}

void CentralPanel::setCursorPosition(int sample)
{
    if (m_spectrumView->m_drawState == FrequencyPanel::DRAW_LOOP_CHART)
        return;
    // The spectrum's points supply the pixel for both views, which keeps the two cursor lines at
    // the same x.
    const int x = truncatedPixel(m_spectrumView->m_points->pixelX(sample));
    m_waveView->setCursorX(x);
    m_spectrumView->setCursorX(x);
    // Only the cursor has moved, so neither view is asked for the full redraw that a zoom needs.
    m_waveView->m_fullRedraw = false;
    m_spectrumView->m_drawState = FrequencyPanel::DRAW_LAYERS;
    m_waveView->Refresh();
    m_spectrumView->Refresh();
}

void CentralPanel::showRampWave(const GranularSynthesisSettings* settings)
{
    if (m_spectrumView->m_drawState == FrequencyPanel::DRAW_LOOP_CHART)
        return;
    wxSizer* sizer = m_topPanel->GetSizer();
    // Detach takes the view out of the sizer without destroying it, and does no harm if it was not
    // in there. Without it, the Add below would enter the same window twice.
    sizer->Detach(m_waveView);
    m_waveView->clearSamples();
    m_waveView->m_drawWave = true;
    std::vector<float> samples;
    if (settings != nullptr)
    {
        samples.reserve(settings->samples.size());
        // Scales 16-bit samples to -1.0 up to just under 1.0: -32768 gives -1.0 and 16384 gives
        // 0.5. Null settings leave the list empty, and the view is then given no samples.
        for (int16_t sample : settings->samples)
            samples.push_back(sample / 32768.0f);
    }
    m_waveView->setSamples(samples);
    m_waveView->m_isGrainView = false;
    sizer->Add(m_waveView, 1, wxEXPAND, 0);
    m_topPanel->Show();
    m_bottomPanel->Show();
    m_topPanel->Layout();
    m_bottomPanel->Layout();
}

bool CentralPanel::updateSpectrum()
{
    wxSizer* sizer = m_bottomPanel->GetSizer();
    sizer->Detach(m_spectrumView);
    m_spectrumView->reset();
    m_spectrumComputed = false;
    m_spectrumComputed = m_spectrumView->computeSpectrumImage();
    // Only a refused FFT size brings up a message; any other failure shows just in the return
    // value.
    if (m_spectrumView->lastImageResult() == SpectrumImageResult::FftTooLarge)
    {
        const int fftSize = m_spectrumView->m_fftSize;
        m_prompts.showMessage(wxString::Format("FFT Buffer Size too large: %d. Must be < %d", fftSize,
                                               m_spectrumView->m_sampleCount),
                              "Warning", wxOK | wxICON_EXCLAMATION, this);
    }
    m_spectrumView->loadBaseFrequencyPoints();
    // Set whether or not the computation succeeded. There is no loop chart test in this method, so
    // it also switches the view from the chart back to the spectrum.
    m_spectrumView->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
    sizer->Add(m_spectrumView, 1, wxEXPAND);
    m_bottomPanel->Show();
    m_bottomPanel->Layout();
    return m_spectrumComputed;
}

void CentralPanel::clearViews()
{
    m_waveView->clearSamples();
    m_spectrumView->reset();
    m_spectrumView->m_points->clearPoints();
    m_spectrumView->m_feedbackPoints.clear();
    m_spectrumComputed = false;
}

void CentralPanel::clearLoopChart()
{
    // Loops and finished bitmap are dropped together so that no picture outlives its data. The
    // draw state is left as it is.
    m_spectrumView->m_loops.clear();
    m_spectrumView->m_loopChartBitmap = wxNullBitmap;
}

void CentralPanel::showLoopChart(const std::vector<LoopData>& loops)
{
    wxSizer* sizer = m_bottomPanel->GetSizer();
    // The view may already be here from updateSpectrum, or not yet if a chart comes before any
    // spectrum; it must be added only in the second case.
    if (sizer->GetItem(m_spectrumView) == nullptr)
        sizer->Add(m_spectrumView, 1, wxEXPAND);
    m_bottomPanel->Show();
    // Laid out before setLoops, so the view already has its new size when it receives the loops.
    m_bottomPanel->Layout();
    m_spectrumView->setLoops(loops);
}
