#pragma once

#include "sonovar/views/logic/Palette.h"

#include <wx/colour.h>
#include <wx/panel.h>

class GranularSynthesisSettings;
class TessaroFrame;
class wxDC;

inline wxColour toColour(Rgb colour)
{
    return wxColour(colour.r, colour.g, colour.b);
}

// Base of the wave views and spectrum views: the ramps they show, which one
// (m_rampType), the cursor, the grey position marker and the current grain.
// The frame and the panels write these members directly.
class DrawPanel : public wxPanel
{
public:
    DrawPanel(wxWindow* parent, GranularSynthesisSettings* accSettings, GranularSynthesisSettings* decSettings,
              const wxSize& size);

    virtual void setCursorX(int x);
    virtual void setPositionMarker(int sample);
    virtual void setCurrentGrain(int index);
    // Marker and cursor back to the left edge.
    virtual void resetCursor();
    // Transparent background mode, brush in the background colour; the caller clears.
    virtual void drawBackground(wxDC& dc);
    // A vertical cursor line over the client height at point.x.
    virtual void drawCursor(wxDC& dc, const wxPoint& point);

    // The ramp of m_rampType (0 acceleration, 1 deceleration); null for any
    // other type or a missing ramp.
    GranularSynthesisSettings* getRamp() const;

    int m_positionMarker = 0;  // sample position
    int m_cursorX = 0;         // pixel
    int m_currentGrain = -1;
    TessaroFrame* m_frame = nullptr;  // null when the panel is not in the main frame
    GranularSynthesisSettings* m_accSettings = nullptr;
    GranularSynthesisSettings* m_decSettings = nullptr;
    int m_rampType = 0;

protected:
    // Status bar field 0 or 1 of the main frame; nothing outside one.
    void setStatusText(const wxString& text, int field);
};
