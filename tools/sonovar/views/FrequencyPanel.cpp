/*
 * Builds the spectrogram bitmap for the current ramp and client size, and picks at paint time what
 * to draw from m_drawState. To change the view, code sets the state and calls Refresh(); draw()
 * then does the work, and DRAW_RECOMPUTE turns into DRAW_LAYERS after one paint.
 * computeSpectrumImage() also copies the size, the axis and the vertical pan and zoom into the
 * point model, which the layers and gestures use to convert between pixels, samples and bins. Pan
 * and zoom themselves live in the shared ViewTransform, so a reset here reaches whatever else
 * reads it.
 */
#include "sonovar/views/FrequencyPanel.h"

#include "base/Logger.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/GrainLookup.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/image.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cmath>
#include <cstring>

wxBEGIN_EVENT_TABLE(FrequencyPanel, DrawPanel)
    EVT_KEY_DOWN(FrequencyPanel::onKey)
    EVT_LEFT_DOWN(FrequencyPanel::onLeftDown)
    EVT_MOTION(FrequencyPanel::onMotion)
    EVT_MIDDLE_DOWN(FrequencyPanel::onMiddleDown)
    EVT_MIDDLE_UP(FrequencyPanel::onMiddleUp)
    EVT_RIGHT_DOWN(FrequencyPanel::onRightDown)
    EVT_RIGHT_UP(FrequencyPanel::onRightUp)
    EVT_LEAVE_WINDOW(FrequencyPanel::onLeaveWindow)
    EVT_CONTEXT_MENU(FrequencyPanel::onContextMenu)
    EVT_MOUSE_CAPTURE_LOST(FrequencyPanel::onCaptureLost)
    EVT_PAINT(FrequencyPanel::onPaint)
    EVT_ERASE_BACKGROUND(FrequencyPanel::onEraseBackground)
wxEND_EVENT_TABLE()

FrequencyPanel::FrequencyPanel(wxWindow* parent, GranularSynthesisSettings* accSettings,
                               GranularSynthesisSettings* decSettings)
    : DrawPanel(parent, accSettings, decSettings, wxSize(1000, 1000))
{
    SetName("Frequency panel");
    const wxSize size = GetClientSize();
    m_viewWidth = size.x;
    m_viewHeight = size.y;
    // The panel passes itself to the model as its host and also owns the model, so the model must
    // not be handed on to something that outlives the panel.
    m_points.reset(new SpectrumPoints(this));
}

// Defaulted here, where wx/menu.h is included: the unique_ptr to wxMenu needs the complete type to
// delete it, and the header has just a forward declaration.
FrequencyPanel::~FrequencyPanel() = default;

bool FrequencyPanel::computeSpectrumImage()
{
    const GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr)
    {
        Logger::instance()->log("FrequencyPanel::computeSpectrumImage: grain loader not set\n");
        m_lastImageResult = SpectrumImageResult::NoSamples;
        return false;
    }
    // A view without size (a collapsed pane) has nothing to show; what was
    // computed for the last size stays.
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
    {
        m_lastImageResult = SpectrumImageResult::NoView;
        return false;
    }
    m_viewWidth = size.x;
    m_viewHeight = size.y;
    m_points->viewWidth = size.x;
    m_points->viewHeight = size.y;
    m_sampleCount = static_cast<int>(ramp->samples.size());
    m_points->sampleCount = m_sampleCount;

    SpectrumImageRequest request;
    request.samples = ramp->samples.data();
    request.sampleCount = m_sampleCount;
    request.width = size.x;
    request.height = size.y;
    request.fftSize = m_fftSize;
    request.contrast = m_contrast;
    request.frequencyOffset = m_frequencyOffset;
    request.frequencyRange = m_frequencyRange;
    request.recomputeFrequencyAxis = m_recomputeFrequencyAxis;
    ViewTransform& transform = ViewTransform::shared();
    m_lastImageResult = m_image.compute(request, transform, m_fft);
    if (m_lastImageResult == SpectrumImageResult::FftTooLarge)
        Logger::instance()->error("FFT Buffer Size (%d) too large. Must be < %d.\n", m_fftSize, m_sampleCount);
    // A failed computation leaves the bitmap, the bin count and the maximum frequency of the last
    // good one in place.
    if (m_lastImageResult != SpectrumImageResult::Computed)
        return false;
    ++m_imageComputations;

    const FrequencyAxis& axis = m_image.axis();
    m_points->hzPerBin = static_cast<float>(axis.hzPerBin);
    m_binCount = axis.binCount;
    m_points->binCount = static_cast<float>(axis.binCount);
    m_points->panY = static_cast<float>(transform.panY);
    m_points->zoomY = static_cast<float>(transform.zoomY);
    m_maxFrequency = m_image.maxFrequency();
    // Cleared after a success alone, so a requested axis change survives a failed attempt and is
    // served by the next one.
    m_recomputeFrequencyAxis = false;

    wxImage image(size.x, size.y, false);
    // The pixels must be packed as wxImage holds them, three bytes (red, green, blue) per pixel,
    // and must not exceed width * height * 3 bytes: a 200 by 100 view has room for 60000. The
    // image is created uncleared because this copy fills it.
    std::memcpy(image.GetData(), m_image.pixels().data(), m_image.pixels().size());
    m_spectrumBitmap = wxBitmap(image);

    if (m_maxFrequencyText != nullptr)
    {
        // Rounded up so that the whole number shown does not lie below the real limit: 499.2
        // becomes 500. The grain plot gets the same limit.
        const int shown = static_cast<int>(std::ceil(m_maxFrequency));
        m_maxFrequencyText->SetValue(wxString::Format("%d", shown));
        if (m_grainViews != nullptr && m_grainViews->m_grainSpectrumView != nullptr)
            m_grainViews->m_grainSpectrumView->m_grainMaxFrequency = shown;
    }
    return true;
}

void FrequencyPanel::reset()
{
    m_spectrumBitmap = wxNullBitmap;
    m_autoFilteredGrains.clear();
    m_filteredGrains.clear();
    m_drawState = DRAW_NONE;
    // The state is already DRAW_NONE, so resetView() asks for no recomputation. It also clears the
    // points' changed flag, which is why that flag is set after the call.
    resetView();
    m_points->changed = true;
}

void FrequencyPanel::resetView()
{
    ViewTransform::shared().reset();
    m_zoomLastDx = 0;
    m_zoomLastDy = 0;
    m_panBaseX = 0;
    m_panBaseY = 0;
    m_positionMarker = 0;
    m_points->changed = false;
    if (m_drawState != DRAW_NONE)
    {
        m_drawState = DRAW_RECOMPUTE;
        Refresh();
    }
}

PointPos FrequencyPanel::pixelToSpectrum(double x, double y) const
{
    SpectrumImageGeometry geometry;
    geometry.viewWidth = m_viewWidth;
    geometry.viewHeight = m_viewHeight;
    geometry.sampleCount = m_sampleCount;
    geometry.fftSize = m_fftSize;
    geometry.binCount = m_binCount;
    // The leading :: selects the free function; the bare name would find this member again.
    return ::pixelToSpectrum(x, y, geometry, ViewTransform::shared());
}

int FrequencyPanel::grainAtPixel(double x) const
{
    const GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr)
        return -1;
    return ::grainAtPixel(x, ramp->grains, *m_points);
}

void FrequencyPanel::loadBaseFrequencyPoints()
{
    m_points->clearPoints();
    m_feedbackPoints.clear();
    const GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr || ramp->baseFrequencyTags.empty())
        return;
    const wxSize size = GetClientSize();
    m_points->sampleCount = m_sampleCount;
    m_points->viewWidth = size.x;
    m_points->viewHeight = size.y;
    // A bin is 44100 / m_fftSize Hz wide, 2.69 Hz at 16384, so a tag of 100 Hz lands at bin 37.15.
    // The fraction is kept.
    m_points->hzPerBin = static_cast<float>(44100.0 / m_fftSize);
    m_points->binCount = static_cast<float>(m_binCount);
    for (const auto& tag : ramp->baseFrequencyTags)
    {
        m_points->changed = true;
        const PointPos point{static_cast<double>(tag.first), tag.second / m_points->hzPerBin};
        m_points->points[tag.second].push_back(point);
    }
}

void FrequencyPanel::markDisabledGrains(const GranularSynthesisSettings* ramp)
{
    // The set holds positions in ramp->grains, so it has to be rebuilt when the grains are
    // replaced.
    m_filteredGrains.clear();
    if (ramp == nullptr)
        return;
    for (size_t i = 0; i < ramp->grains.size(); ++i)
    {
        if (!ramp->grains[i].enable)
            m_filteredGrains.insert(static_cast<int>(i));
    }
}

bool FrequencyPanel::showsRampRecording() const
{
    const GranularSynthesisSettings* ramp = getRamp();
    return ramp != nullptr && !ramp->sourceFileName.empty();
}

void FrequencyPanel::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC paintDc(this);
    // Declared after the buffered DC and so destroyed before it: the drawing is complete in the
    // buffer when the buffer is copied to the window.
    wxGCDC dc(paintDc);
    draw(dc);
}

void FrequencyPanel::draw(wxDC& dc)
{
    PrepareDC(dc);
    drawBackground(dc);
    dc.Clear();
    switch (m_drawState)
    {
    case DRAW_GRAIN_PLOT:
        drawGrainPlot(dc);
        break;
    case DRAW_RECOMPUTE:
        // Once past its ramp and size checks this records the client size, so drawLayers() sees no
        // size change and does not compute a second time.
        computeSpectrumImage();
        drawLayers(dc);
        // The state moves on even when the computation failed, so an FFT size that is too large is
        // not retried at every repaint.
        m_drawState = DRAW_LAYERS;
        break;
    case DRAW_LAYERS:
        drawLayers(dc);
        break;
    case DRAW_LOOP_CHART:
        drawLoopChart(dc);
        break;
    default:
        break;
    }
}
