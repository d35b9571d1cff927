/*
 * Draws samples as a waveform through a cached bitmap. setSamples stores a reduced copy and sets
 * m_fullRedraw; the next draw rebuilds the bitmap, copies it to the screen and lays the cursor
 * line on top, so moving the cursor costs no rebuild. draw notices new samples and a new client
 * size by itself, but not a changed zoom or pan: whoever changes those must set m_fullRedraw or
 * call renderWave.
 */
#include "sonovar/views/WavePanel.h"

#include "base/Logger.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "sonovar/views/logic/WaveShape.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/dcbuffer.h>
#include <wx/dcgraph.h>
#include <wx/dcmemory.h>
#include <wx/spinctrl.h>

wxBEGIN_EVENT_TABLE(WavePanel, DrawPanel)
    EVT_PAINT(WavePanel::onPaint)
    EVT_ERASE_BACKGROUND(WavePanel::onEraseBackground)
wxEND_EVENT_TABLE()

WavePanel::WavePanel(wxWindow* parent, GranularSynthesisSettings* accSettings,
                     GranularSynthesisSettings* decSettings)
    : DrawPanel(parent, accSettings, decSettings, wxSize(1000, 1000))
{
    SetName("WavePanel");
    // wxAutoBufferedPaintDC in onPaint requires this background style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetDoubleBuffered(true);
}

WavePanel::~WavePanel() = default;

void WavePanel::setSamples(const std::vector<float>& samples)
{
    m_fullRedraw = true;
    m_samples = samples;
    // Too short for a line: no repaint is requested, but the redraw flag stays set for the next
    // paint.
    if (m_samples.size() < 2)
        return;
    m_samples = reduceForDrawing(m_samples);
    Refresh();
}

void WavePanel::clearSamples()
{
    m_samples.clear();
    m_waveBitmap = wxNullBitmap;
}

void WavePanel::updateGrainWaveFromLoader(int index)
{
    const GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr)
    {
        Logger::instance()->error("WavePanel::updateGrainWaveFromLoader: No grains.\n");
        return;
    }
    m_currentGrain = index;
    std::vector<float> samples;
    if (index >= 0 && index < static_cast<int>(ramp->grains.size()))
    {
        const GrainData& grain = ramp->grains[index];
        // Both indices are inclusive: 100 to 540 makes 441 samples.
        const int length = grain.wavEndIndex - grain.wavStartIndex + 1;
        if (length > 0)
        {
            samples.resize(static_cast<size_t>(length));
            int count = 0;
            ramp->getSamples(grain.wavStartIndex, grain.wavEndIndex, samples.data(), count);
            samples.resize(static_cast<size_t>(count));
        }
    }
    setSamples(samples);
}

void WavePanel::onPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC paintDc(this);
    wxGCDC dc(paintDc);
    draw(dc);
}

void WavePanel::draw(wxDC& dc)
{
    PrepareDC(dc);
    drawBackground(dc);
    dc.Clear();
    if (!m_drawWave || m_samples.empty())
        return;
    if (m_fullRedraw)
    {
        renderWave();
        m_fullRedraw = false;
    }
    // Catches a resize. After a rebuild just above the sizes already agree, so one paint does not
    // render twice.
    if (GetClientSize() != wxSize(m_bitmapWidth, m_bitmapHeight))
        renderWave();
    if (m_waveBitmap.IsOk())
        dc.DrawBitmap(m_waveBitmap, 0, 0);
    if (m_showCursor)
        drawCursor(dc, wxPoint(m_cursorX, 0));
}

int WavePanel::fadeSamples() const
{
    // The ramp type indexes an array of two controls; any other type has no fade.
    if (m_rampType != 0 && m_rampType != 1)
        return 0;
    const wxSpinCtrl* control = m_fadeSamplesControls[m_rampType];
    return control != nullptr ? control->GetValue() : 0;
}

void WavePanel::renderWave()
{
    const wxSize size = GetClientSize();
    if (size.x <= 0 || size.y <= 0)
        return;
    m_bitmapWidth = size.x;
    m_bitmapHeight = size.y;
    ++m_renderCount;

    wxBitmap bitmap(size.x, size.y);
    {
        // The inner scope destroys the memory DC, which releases the bitmap before it is stored
        // and drawn.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(wxBrush(toColour(Palette::kBackground)));
        dc.Clear();
        dc.SetBrush(*wxTRANSPARENT_BRUSH);

        if (m_samples.empty())
        {
            // draw returns early without samples, so this is met only when renderWave is called
            // directly.
            Logger::instance()->error("Error: Empty input.\n");
        }
        else
        {
            // A grain gets no transform, so the zoom and pan of the main view leave it alone.
            const std::vector<WavePoint> shape =
                wavePoints(m_samples, size.x, size.y, m_isGrainView ? nullptr : &ViewTransform::shared());
            std::vector<wxPoint> points;
            points.reserve(shape.size());
            for (const WavePoint& point : shape)
                points.emplace_back(roundedPixel(point.x), roundedPixel(point.y));

            const int count = static_cast<int>(points.size());
            // Counts segments, not points, and a run of n segments needs n + 1 points. With 1000
            // points and 900 orange segments, the first call draws points 0 to 900 and the second
            // points 900 to 999; the shared point leaves no gap.
            const int orange = orangeSegmentCount(count, fadeSamples());
            if (orange > 0)
            {
                dc.SetPen(wxPen(toColour(Palette::kOrange), 1));
                dc.DrawLines(orange + 1, points.data());
            }
            if (count - 1 - orange > 0)
            {
                dc.SetPen(wxPen(toColour(Palette::kYellow), 2));
                dc.DrawLines(count - orange, points.data() + orange);
            }
            dc.SetPen(wxNullPen);
        }
    }
    m_waveBitmap = bitmap;
}
