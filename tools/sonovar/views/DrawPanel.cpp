/*
 * Holds the state and small drawing helpers that the wave and spectrum views have in common. The
 * setters only store a value and do not refresh, so a change becomes visible at the next paint,
 * which the caller has to request. The ramp is looked up from m_rampType at each getRamp call, so
 * writing that member switches ramps at once.
 */
#include "sonovar/views/DrawPanel.h"

#include "sonovar/frame/TessaroFrame.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/dc.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

DrawPanel::DrawPanel(wxWindow* parent, GranularSynthesisSettings* accSettings,
                     GranularSynthesisSettings* decSettings, const wxSize& size)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, size, wxBORDER_SIMPLE | wxTAB_TRAVERSAL | wxWANTS_CHARS,
              "Draw Panel"),
      m_accSettings(accSettings),
      m_decSettings(decSettings)
{
    SetSizer(new wxBoxSizer(wxHORIZONTAL));
    // Stops the system from erasing the background before a paint, which would flicker; the paint
    // handler must therefore cover the whole client area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_frame = dynamic_cast<TessaroFrame*>(wxGetTopLevelParent(this));
}

void DrawPanel::setCursorX(int x)
{
    m_cursorX = x;
}

void DrawPanel::setPositionMarker(int sample)
{
    m_positionMarker = sample;
}

void DrawPanel::setCurrentGrain(int index)
{
    m_currentGrain = index;
}

void DrawPanel::resetCursor()
{
    m_positionMarker = 0;
    m_cursorX = 0;
}

void DrawPanel::drawBackground(wxDC& dc)
{
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.SetBackground(wxBrush(toColour(Palette::kBackground), wxBRUSHSTYLE_SOLID));
}

void DrawPanel::drawCursor(wxDC& dc, const wxPoint& point)
{
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.SetPen(wxPen(toColour(Palette::kCursor), 1, wxPENSTYLE_SOLID));
    dc.DrawLine(point.x, 0, point.x, GetClientSize().y);
    // Takes the cursor pen out of the device context again, so later drawing does not go on using
    // it.
    dc.SetPen(wxNullPen);
}

GranularSynthesisSettings* DrawPanel::getRamp() const
{
    if (m_rampType == 0)
        return m_accSettings;
    if (m_rampType == 1)
        return m_decSettings;
    return nullptr;
}

void DrawPanel::setStatusText(const wxString& text, int field)
{
    if (m_frame != nullptr)
        m_frame->SetStatusText(text, field);
}
