/*
 * Paints the spectrogram bitmap and then the marks over it, later ones on top. drawLayers() first
 * sees to a bitmap for the client size and copies the horizontal pan and zoom into the point
 * model. The layer methods get their pixel positions from that model or from helpers that are
 * given it, so the copy has to come before them. DcPointCanvas lets the model draw its points
 * through an interface instead of a wxDC. Painting has side effects too: it passes the current
 * grain to the grain views and can write to the status bar.
 */
#include "sonovar/views/FrequencyPanel.h"

#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/dc.h>
#include <wx/spinctrl.h>

// The layers over the spectrogram (draw states DRAW_RECOMPUTE and DRAW_LAYERS),
// in drawing order.

namespace
{
// The point model's drawing on a device context.
class DcPointCanvas : public PointCanvas
{
public:
    explicit DcPointCanvas(wxDC& dc) : m_dc(dc) {}

    void setPen(Rgb colour, int width) override { m_dc.SetPen(wxPen(toColour(colour), width)); }
    // The null pen selects the current pen out of the DC, so the temporary pen set before is no
    // longer in use there.
    void resetPen() override { m_dc.SetPen(wxNullPen); }
    void drawLine(int x1, int y1, int x2, int y2) override { m_dc.DrawLine(x1, y1, x2, y2); }
    // DrawEllipse takes a bounding box, so x and y are its top left corner and not the centre of
    // the circle.
    void drawCircle(int x, int y, int size) override
    {
        m_dc.SetBrush(*wxTRANSPARENT_BRUSH);
        m_dc.DrawEllipse(x, y, size, size);
    }

private:
    // Not owned: a canvas must not outlive the DC it was made for, which is why drawPoints() keeps
    // it as a local.
    wxDC& m_dc;
};
}

void FrequencyPanel::drawLayers(wxDC& dc)
{
    const wxSize size = GetClientSize();
    // The image is computed here just when the size changed. If that computation fails, the bitmap
    // made for another size is not drawn in this paint, but the layers still are.
    const bool sameSize = size == wxSize(m_viewWidth, m_viewHeight);
    if ((sameSize || computeSpectrumImage()) && m_spectrumBitmap.IsOk())
        dc.DrawBitmap(m_spectrumBitmap, 0, 0, false);

    const ViewTransform& transform = ViewTransform::shared();
    // Copied at each paint, while the vertical values are copied by computeSpectrumImage() along
    // with the image they belong to.
    m_points->zoomX = static_cast<float>(transform.zoomX);
    m_points->panX = static_cast<float>(transform.panX);

    if (!m_hidePoints)
        drawPoints(dc);
    drawFeedback(dc);
    drawPositionMarker(dc);
    drawCursor(dc, wxPoint(m_cursorX, 0));
    drawFilteredGrainMarks(dc);
    if (m_grainViews != nullptr)
        m_grainViews->showGrain(m_rampType, m_currentGrain);
    if (m_showPlayWindow)
        drawPlayWindow(dc);
    drawAutoFilteredGrains(dc);
}

void FrequencyPanel::drawPoints(wxDC& dc)
{
    DcPointCanvas canvas(dc);
    m_points->drawPoints(canvas);
}

void FrequencyPanel::drawFeedback(wxDC& dc)
{
    // Cleared ahead of the early return, so the flag goes down even when there is no feedback to
    // draw.
    m_points->changed = false;
    if (m_feedbackPoints.empty())
        return;
    const std::vector<WavePoint> line = feedbackPolyline(m_feedbackPoints, *m_points);
    const wxColour red = toColour(Palette::kFeedbackRed);
    dc.SetPen(wxPen(red, 1));
    dc.SetTextForeground(red);
    for (size_t i = 0; i + 1 < line.size(); ++i)
        dc.DrawLine(roundedPixel(line[i].x), roundedPixel(line[i].y), roundedPixel(line[i + 1].x),
                    roundedPixel(line[i + 1].y));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (const WavePoint& end : {line.front(), line.back()})
    {
        const int x = roundedPixel(end.x);
        const int y = roundedPixel(end.y);
        // The end marks reach 4 pixels to either side of the line: at y = 100 the stroke goes from
        // 104 to 96.
        dc.DrawLine(x, y + 4, x, y - 4);
    }
    dc.SetPen(wxNullPen);
}

void FrequencyPanel::drawPositionMarker(wxDC& dc)
{
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(toColour(Palette::kPositionMarker), 1));
    // The marker is stored as a sample number, so its column is worked out from the current pan
    // and zoom. After resetView() it stands at sample 0.
    const int x = truncatedPixel(m_points->pixelX(m_positionMarker));
    dc.DrawLine(x, 0, x, GetClientSize().y);
    dc.SetPen(wxNullPen);
}

void FrequencyPanel::drawFilteredGrainMarks(wxDC& dc)
{
    const GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr || m_filteredGrains.empty())
        return;
    dc.SetPen(wxPen(toColour(Palette::kCursor), 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    for (const CircleBox& box : filteredGrainMarks(m_filteredGrains, ramp->grains, *m_points))
        dc.DrawEllipse(box.x, box.y, box.size, box.size);
    dc.SetPen(wxNullPen);
}

wxSpinCtrl* FrequencyPanel::windowGrainsControl() const
{
    // Other ramp types have no control, and the test keeps the index inside the two-element array.
    // An entry that was not set gives null as well, so callers have to check the result.
    return m_rampType == 0 || m_rampType == 1 ? m_windowGrainsControls[m_rampType] : nullptr;
}

void FrequencyPanel::drawPlayWindow(wxDC& dc)
{
    const GranularSynthesisSettings* ramp = getRamp();
    const wxSpinCtrl* control = windowGrainsControl();
    if (m_drawState == DRAW_LOOP_CHART || control == nullptr || ramp == nullptr || ramp->grains.empty() ||
        ramp->samples.empty())
        return;
    // The window is taken from the grain under the cursor, not from m_currentGrain, and so follows
    // the pointer.
    const PlayWindow window = playWindow(grainAtPixel(m_cursorX), control->GetValue(), ramp->grains, *m_points);
    if (!window.shown)
        return;
    setStatusText(wxString::Format("Window grains: RPM=[%d, %d]", window.rpmLow, window.rpmHigh), 1);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(toColour(Palette::kCursor), 5));
    dc.DrawLine(window.x1, 1, window.x2, 1);
    dc.SetPen(wxNullPen);
}

void FrequencyPanel::drawAutoFilteredGrains(wxDC& dc)
{
    const GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr || m_autoFilteredGrains.empty())
        return;
    dc.SetPen(wxPen(toColour(Palette::kMarkerYellow), 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // This list is separate from the hand-filtered set, so a grain that is in both is passed to
    // both marking steps.
    for (const CircleBox& box : autoFilteredGrainMarks(m_autoFilteredGrains, ramp->grains, *m_points))
        dc.DrawEllipse(box.x, box.y, box.size, box.size);
    dc.SetPen(wxNullPen);
}
