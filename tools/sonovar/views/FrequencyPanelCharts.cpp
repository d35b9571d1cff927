/*
 * Draws the two charts that take the place of the spectrogram: the magnitude curve of one grain
 * with its harmonics, and the chart of the steady loops. Both get their data ahead of painting,
 * keep it in members, set m_drawState and call Refresh(). The grain curve is laid out anew at each
 * paint from the stored magnitudes, while the loop chart is rendered into a bitmap that is rebuilt
 * when its data or the client size changes. makeGrainPlot() and makeLoopChart() do the layout; the
 * code here turns their results into pens, lines and text.
 */
#include "sonovar/views/FrequencyPanel.h"

#include "base/Logger.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/GrainPlot.h"
#include "sonovar/views/logic/LoopChart.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>

// The grain frequency-magnitude plot (DRAW_GRAIN_PLOT) and the steady-loop
// chart (DRAW_LOOP_CHART).

void FrequencyPanel::updateGrainFrequencyFromLoader(int index)
{
    const GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr)
    {
        Logger::instance()->error("FrequencyPanel::updateGrainFrequencyFromLoader: No grains.\n");
        return;
    }
    // Stored before the range check, so an index outside the grains changes the current grain but
    // leaves the plot and the draw state as they were.
    m_currentGrain = index;
    if (index < 0 || index >= static_cast<int>(ramp->grains.size()))
        return;
    const GrainData& grain = ramp->grains[index];
    // Both ends belong to the grain: samples 1000 to 1881 make 882. An end before the start gives
    // an empty buffer, not a negative size.
    const int length = grain.wavEndIndex - grain.wavStartIndex + 1;
    std::vector<float> samples(static_cast<size_t>(std::max(length, 0)));
    int count = 0;
    ramp->getSamples(grain.wavStartIndex, grain.wavEndIndex, samples.data(), count);
    m_grainHarmonics = grainHarmonics(grain.rpm);
    // An FFT as long as the grain: bin k is k * 44100 / length Hz.
    m_grainMagnitudes.assign(static_cast<size_t>(count / 2), 0.0f);
    // With 882 samples this fills 441 magnitudes, 50 Hz apart. An empty grain skips the FFT and
    // leaves no magnitudes, which drawGrainPlot() takes as nothing to draw.
    if (count > 0)
        m_fft.computeFFT(samples.data(), count, count, m_grainMagnitudes.data());
    m_drawState = DRAW_GRAIN_PLOT;
    Refresh();
}

void FrequencyPanel::drawGrainPlot(wxDC& dc)
{
    if (m_grainMagnitudes.empty())
        return;
    const wxSize size = GetClientSize();
    const GrainPlot plot = makeGrainPlot(m_grainMagnitudes, m_grainMaxFrequency, m_grainHarmonics,
                                         m_points->visibleHarmonics, size.x, size.y);
    if (plot.noBinInRange)
        Logger::instance()->error("Error: Empty input.\n");
    dc.SetPen(wxPen(toColour(Palette::kOrange), 1));
    // Written as j + 1 < size() because size() - 1 would wrap round to a huge value for an empty
    // curve.
    for (size_t j = 0; j + 1 < plot.curve.size(); ++j)
        dc.DrawLine(roundedPixel(plot.curve[j].x), roundedPixel(plot.curve[j].y), roundedPixel(plot.curve[j + 1].x),
                    roundedPixel(plot.curve[j + 1].y));
    const wxColour yellow = toColour(Palette::kYellow);
    dc.SetTextForeground(yellow);
    dc.SetPen(wxPen(yellow, 1));
    for (const GrainPlot::Harmonic& harmonic : plot.harmonics)
    {
        const int x = truncatedPixel(harmonic.x);
        dc.DrawLine(x, 0, x, size.y);
        dc.DrawText(wxString::Format("%d", harmonic.number), x + 3, 10);
    }
    dc.SetPen(wxNullPen);
}

void FrequencyPanel::setLoops(const std::vector<LoopData>& loops)
{
    m_drawState = DRAW_LOOP_CHART;
    m_loops = loops;
    // The chart is built at the paint and not here, so it is laid out for the size the view has by
    // then.
    m_loopChartDirty = true;
    Refresh();
}

void FrequencyPanel::drawLoopChart(wxDC& dc)
{
    const wxSize size = GetClientSize();
    // A repaint for a moved cursor reuses the cached bitmap and draws just the cursor line over
    // it.
    if (m_loopChartDirty || size != wxSize(m_viewWidth, m_viewHeight))
    {
        buildLoopChart();
        m_loopChartDirty = false;
    }
    if (m_loopChartBitmap.IsOk())
        dc.DrawBitmap(m_loopChartBitmap, 0, 0, false);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(toColour(Palette::kCursor), 1));
    dc.DrawLine(m_cursorX, 0, m_cursorX, size.y);
    dc.SetPen(wxNullPen);
}

void FrequencyPanel::buildLoopChart()
{
    if (m_loops.empty())
        return;
    const wxSize size = GetClientSize();
    // Recorded before the check for an empty view, so a collapsed view does not count as resized
    // again at the next paint.
    m_viewWidth = size.x;
    m_viewHeight = size.y;
    if (size.x <= 0 || size.y <= 0)
        return;
    wxBitmap bitmap(size.x, size.y);
    {
        // The inner scope ends this DC, and with it the selection of the bitmap, before the bitmap
        // is stored for drawing. The same DC measures the labels, so the layout works with the
        // font that draws them.
        wxMemoryDC dc(bitmap);
        // Axis labels that would overlap are left out; their ticks stay.
        const LoopChart chart = makeLoopChart(m_loops, size.x, size.y, [&dc](const std::string& text) {
            return dc.GetTextExtent(wxString::FromUTF8(text)).x;
        });
        dc.SetBackground(wxBrush(toColour(Palette::kBackground)));
        dc.Clear();
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        dc.SetTextForeground(toColour(Palette::kPointWhite));
        for (const LoopChart::Line& line : chart.lines)
        {
            dc.SetPen(wxPen(toColour(line.colour), line.width));
            dc.DrawLine(static_cast<int>(line.x1), static_cast<int>(line.y1), static_cast<int>(line.x2),
                        static_cast<int>(line.y2));
        }
        for (const LoopChart::Text& text : chart.texts)
            dc.DrawText(wxString::FromUTF8(text.text), static_cast<int>(text.x), static_cast<int>(text.y));
        dc.SetPen(wxNullPen);
    }
    m_loopChartBitmap = bitmap;
}
