/*
 * Turns mouse and key input into changes of the point selection, the current grain, the grain
 * filter and the shared pan and zoom. The handlers change state and call Refresh(), leaving the
 * drawing to the next paint; a pan or zoom also sets DRAW_RECOMPUTE, because the cached image was
 * made for the old transform. An Alt drag starts in a button-down handler, which captures the
 * mouse and stores the screen position, goes on in onMotion() and ends on button-up or loss of
 * capture. Handlers call takeClientSize() before they use the point model, since its pixel
 * conversions depend on the view size.
 */
#include "sonovar/views/FrequencyPanel.h"

#include "base/Logger.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/HarmonicLabels.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/menu.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>

// The designer's mouse and key gestures on the spectrum view. Over the loop
// chart none of them does anything.

namespace
{
// Zoom factor per pixel of a zoom drag that changes direction.
constexpr double kDragZoom = 1.05;
}

void FrequencyPanel::showStatusText(const std::string& text, int field)
{
    setStatusText(wxString::FromUTF8(text), field);
}

void FrequencyPanel::selectHarmonic(int index)
{
    if (m_frame != nullptr)
        m_frame->selectHarmonic(index);
}

int FrequencyPanel::popUpContextMenu(const std::string& title, int x, int y)
{
    // Without a prompt service the answer is the same as for a menu closed without a choice.
    if (m_prompts == nullptr)
        return SpectrumPoints::kMenuDismissed;
    if (!m_popupMenu)
    {
        // The popup menu owns this submenu once it is appended, so the plain pointer must not be
        // deleted.
        m_moveHarmonicMenu = new wxMenu();
        const std::vector<std::string>& labels = harmonicLabels();
        // Label j gets the id kFirstMoveHarmonicId + j. onContextMenu() subtracts the base again,
        // so the order of the labels is the order of the harmonic indices passed to the frame.
        for (size_t j = 0; j < labels.size(); ++j)
            m_moveHarmonicMenu->Append(SpectrumPoints::kFirstMoveHarmonicId + static_cast<int>(j),
                                       wxString::FromUTF8(labels[j]), wxEmptyString);
        m_popupMenu.reset(new wxMenu());
        m_popupMenu->Append(SpectrumPoints::kAddPointId, "Add Point");
        // The submenu's item has an id of its own: carrying its first child's
        // id it would answer for that child.
        m_popupMenu->Append(wxID_ANY, "&Move Harmonic To", m_moveHarmonicMenu);
    }
    // The menu is built once and kept, but the title belongs to the place clicked and is set at
    // each call.
    m_popupMenu->SetTitle(wxString::FromUTF8(title));
    return m_prompts->chooseFromMenu(this, *m_popupMenu, wxPoint(x, y));
}

void FrequencyPanel::takeClientSize()
{
    const wxSize size = GetClientSize();
    m_points->viewWidth = size.x;
    m_points->viewHeight = size.y;
}

void FrequencyPanel::onKey(wxKeyEvent& event)
{
    if (m_drawState == DRAW_LOOP_CHART)
    {
        event.Skip();
        return;
    }
    takeClientSize();
    SpectrumPoints& points = *m_points;
    const double step = points.arrowStep(event.ShiftDown());
    switch (event.GetKeyCode())
    {
    case WXK_DELETE:
    case WXK_NUMPAD_DELETE:
        if (points.selected)
            points.deleteSelectedPoint();
        else
            toggleGrainFilter();
        break;
    case WXK_LEFT:
    case WXK_NUMPAD_LEFT:
        if (points.selected)
            points.movePoint(-step, 0.0);
        else
            stepGrain(-1);
        break;
    case WXK_RIGHT:
    case WXK_NUMPAD_RIGHT:
        if (points.selected)
            points.movePoint(step, 0.0);
        else
            stepGrain(1);
        break;
    // Up and Down have no grain action: without a selected point they are consumed and cause no
    // more than a repaint.
    case WXK_UP:
    case WXK_NUMPAD_UP:
        if (points.selected)
            points.movePoint(0.0, -step);
        break;
    case WXK_DOWN:
    case WXK_NUMPAD_DOWN:
        if (points.selected)
            points.movePoint(0.0, step);
        break;
    default:
        // Other keys go on, so the menus' shortcuts work while the view has the keyboard.
        event.Skip();
        return;
    }
    Refresh();
}

void FrequencyPanel::toggleGrainFilter()
{
    GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr || m_currentGrain < 0 || m_currentGrain >= static_cast<int>(ramp->grains.size()))
        return;
    GrainData& grain = ramp->grains[static_cast<size_t>(m_currentGrain)];
    // insert().second is false when the grain was already in the set, so pressing Delete again on
    // the same grain takes it out.
    const bool added = m_filteredGrains.insert(m_currentGrain).second;
    if (added)
    {
        Logger::instance()->log("Add manual filter grain: %d %.2f\n", m_currentGrain, grain.rpm);
    }
    else
    {
        m_filteredGrains.erase(m_currentGrain);
        Logger::instance()->log("Erase manual filter grain: %d %.2f\n", m_currentGrain, grain.rpm);
    }

    // The grain is disabled for playing and for the next extraction (whose
    // hand-over re-applies the filter list), and the list is what is saved.
    std::unique_lock<std::mutex> lock;
    // Held to the end of the function, so the enable flag and the filter list change together
    // under the render lock. Without a mixer the lock stays empty and the change goes ahead.
    if (m_frame != nullptr && m_frame->getMixer() != nullptr)
        lock = m_frame->getMixer()->lockRender();
    grain.enable = !added;
    std::vector<int>& filters = ramp->filterGrains;
    // The list holds start samples, not grain indices. Old entries are removed first, so a start
    // sample is listed at most once: for a grain starting at 48000 the first press leaves one
    // 48000 in the list, the next press none.
    filters.erase(std::remove(filters.begin(), filters.end(), grain.wavStartIndex), filters.end());
    if (added)
        filters.push_back(grain.wavStartIndex);
}

void FrequencyPanel::stepGrain(int step)
{
    const GranularSynthesisSettings* ramp = getRamp();
    if (ramp == nullptr)
        return;
    // A step past either end is dropped, not wrapped. From -1 (no grain) a step to the right
    // reaches grain 0, while a step to the left gives -2 and does nothing.
    const int grain = m_currentGrain + step;
    if (grain < 0 || grain >= static_cast<int>(ramp->grains.size()))
        return;
    m_currentGrain = grain;
    // The marker is a sample number, so it stays with the grain under pan and zoom. The repaint
    // requested by onKey() hands the new grain to the grain views through drawLayers().
    m_positionMarker = ramp->grains[static_cast<size_t>(grain)].wavStartIndex;
}

void FrequencyPanel::onLeftDown(wxMouseEvent& event)
{
    event.Skip();
    if (m_drawState == DRAW_LOOP_CHART)
        return;
    // Delete and the arrows act on what was clicked.
    SetFocus();
    takeClientSize();
    SpectrumPoints& points = *m_points;
    const wxPoint position = event.GetPosition();
    points.selectPointAt(position.x, position.y);
    if (points.selected)
    {
        points.changed = true;
        points.showSelectionStatus();
    }
    else
    {
        points.clearSelection();
        points.changed = false;
        points.clearHighlight();
        const GranularSynthesisSettings* ramp = getRamp();
        if (ramp != nullptr && !ramp->grains.empty())
        {
            // The marker goes to the clicked sample itself, not to the start of the grain found
            // there as in stepGrain().
            m_positionMarker = static_cast<int>(points.sampleAt(position.x));
            m_currentGrain = grainAtPixel(position.x);
        }
    }
    Refresh();
}

void FrequencyPanel::onMiddleDown(wxMouseEvent& event)
{
    if (m_drawState == DRAW_LOOP_CHART)
    {
        event.Skip();
        return;
    }
    SetFocus();
    takeClientSize();
    SpectrumPoints& points = *m_points;
    const wxPoint position = event.GetPosition();
    if (!event.AltDown())
    {
        // A point tags a ramp's recording: none without one shown.
        if (!showsRampRecording())
            return;
        points.addNewSelectedPoint(position.x, position.y, pixelToSpectrum(position.x, position.y));
        // With the selection dropped, Delete and the arrows go on acting on grains after a point
        // was added. The cached image still fits, so redrawing the layers is enough.
        points.clearSelection();
        m_drawState = DRAW_LAYERS;
        Refresh();
        return;
    }
    points.changed = false;
    if (!HasCapture())
        CaptureMouse();
    m_panning = true;
    // The start is kept in screen coordinates, and onMotion() must measure in the same ones.
    const wxPoint screen = ClientToScreen(position);
    m_panStartX = screen.x;
    m_panStartY = screen.y;
}

void FrequencyPanel::endDrag()
{
    const ViewTransform& transform = ViewTransform::shared();
    // Suppose the base is 40 and a drag of 30 pixels to the left brings panX to 70. With 70 as the
    // new base the next drag goes on from there; with the old base the view would jump back to 40
    // plus the new distance.
    m_panBaseX = transform.panX;
    m_panBaseY = transform.panY;
    m_panning = false;
}

void FrequencyPanel::onMiddleUp(wxMouseEvent& event)
{
    if (m_drawState == DRAW_LOOP_CHART)
    {
        event.Skip();
        return;
    }
    // A plain middle click takes no capture, so its release leaves the pan base alone.
    if (HasCapture())
    {
        endDrag();
        ReleaseMouse();
    }
}

void FrequencyPanel::onRightDown(wxMouseEvent& event)
{
    if (m_drawState == DRAW_LOOP_CHART || !event.AltDown())
    {
        // Without Alt the context menu follows.
        event.Skip();
        return;
    }
    takeClientSize();
    m_points->changed = false;
    if (!HasCapture())
        CaptureMouse();
    const wxPoint screen = ClientToScreen(event.GetPosition());
    m_zoomStartX = screen.x;
    m_zoomStartY = screen.y;
}

void FrequencyPanel::onRightUp(wxMouseEvent& event)
{
    // After a zoom drag the event is not skipped, which keeps the default handling from opening
    // the context menu where the toolkit does so on button-up. A plain right click holds no
    // capture and is passed on.
    if (m_drawState != DRAW_LOOP_CHART && HasCapture())
        ReleaseMouse();
    else
        event.Skip();
}

// The toolkit took the mouse away (a dialog, another window): the drag ends
// as on button-up.
void FrequencyPanel::onCaptureLost(wxMouseCaptureLostEvent&)
{
    // wxWidgets expects a window that captures the mouse to handle this event. The capture is
    // already gone here, so ReleaseMouse() must not be called.
    endDrag();
}

void FrequencyPanel::onLeaveWindow(wxMouseEvent& event)
{
    event.Skip();
    if (m_drawState == DRAW_LOOP_CHART)
        return;
    // This stops the panning in onMotion() but leaves the capture and the pan base as they are; if
    // the capture is still held, onMiddleUp() takes over the pan reached.
    m_panning = false;
}

void FrequencyPanel::redrawTransformed()
{
    CentralPanel* central = nullptr;
    // The nearest enclosing central panel is preferred, and the frame is asked when the parent
    // chain has none. Its wave view needs a full redraw because its picture also depends on the
    // pan and zoom.
    for (wxWindow* window = GetParent(); window != nullptr && central == nullptr; window = window->GetParent())
        central = dynamic_cast<CentralPanel*>(window);
    if (central == nullptr && m_frame != nullptr)
        central = m_frame->getCentralPanel();
    if (central != nullptr)
    {
        central->m_waveView->m_fullRedraw = true;
        central->m_waveView->Refresh();
    }
    m_drawState = DRAW_RECOMPUTE;
    Refresh();
}

void FrequencyPanel::onMotion(wxMouseEvent& event)
{
    if (m_drawState == DRAW_LOOP_CHART)
        return;
    takeClientSize();
    SpectrumPoints& points = *m_points;
    ViewTransform& transform = ViewTransform::shared();
    const wxPoint position = event.GetPosition();

    // The branches stand in order of priority: pan, zoom, point drag, scrubbing, then hover. The
    // first four return, so one motion event does one thing.
    if (m_panning && event.MiddleIsDown() && event.AltDown())
    {
        SetCursor(wxCursor(wxCURSOR_SIZING));
        const wxPoint screen = ClientToScreen(position);
        if (screen != wxPoint(m_panStartX, m_panStartY))
        {
            // The pan is the base plus the whole distance from the start, so motion events that
            // were merged lose nothing. The signs differ by axis: 30 pixels to the left add 30 to
            // panX, 30 pixels up take 30 from panY.
            transform.panX = m_panBaseX + (m_panStartX - screen.x);
            transform.panY = m_panBaseY + (screen.y - m_panStartY);
        }
        redrawTransformed();
        return;
    }
    if (event.RightIsDown() && event.AltDown())
    {
        const wxPoint screen = ClientToScreen(position);
        const int dx = screen.x - m_zoomStartX;
        const int dy = screen.y - m_zoomStartY;
        // The axis with the larger distance from the start is zoomed; a tie goes to the vertical
        // one.
        if (std::abs(dy) < std::abs(dx))
        {
            SetCursor(wxCursor(wxCURSOR_SIZEWE));
            // The distance is compared with the one stored at the previous zoom step on this axis,
            // and one event applies one factor however far the pointer went. From a stored 0,
            // distances of -3 and then -5 give 1.05 * 1.05 = 1.1025; an unchanged distance leaves
            // the zoom alone.
            if (dx < m_zoomLastDx)
                transform.zoomX *= kDragZoom;
            if (dx > m_zoomLastDx)
                transform.zoomX *= 1.0 / kDragZoom;
            m_zoomLastDx = dx;
        }
        else
        {
            SetCursor(wxCursor(wxCURSOR_SIZENS));
            if (dy < m_zoomLastDy)
                transform.zoomY *= kDragZoom;
            if (dy > m_zoomLastDy)
                transform.zoomY *= 1.0 / kDragZoom;
            m_zoomLastDy = dy;
        }
        redrawTransformed();
        return;
    }
    if (event.LeftIsDown() && event.ShiftDown())
    {
        // With Shift held and nothing selected the drag has no effect; it does not fall through to
        // scrubbing.
        if (!points.selected)
            return;
        points.movePointTo(position.x, position.y);
        Refresh();
        return;
    }
    // Scrubbing needs the ramp's grains, usable as the generator would play them.
    const GranularSynthesisSettings* ramp = getRamp();
    if (event.LeftIsDown() && ramp != nullptr && ramp->checkGrains())
    {
        // Beside the view the last grain found stays the current one.
        if (position.x < 0 || position.x >= GetClientSize().x)
            return;
        m_currentGrain = grainAtPixel(position.x);
        if (m_grainViews != nullptr)
            m_grainViews->showGrain(m_rampType, m_currentGrain);
        Refresh();
        return;
    }

    SetCursor(wxCursor(wxCURSOR_CROSS));
    const wxSize size = GetClientSize();
    const bool inside = position.x >= 0 && position.x < size.x && position.y >= 0 && position.y < size.y;
    points.showHoverStatus(position.x, position.y, inside ? grainAtPixel(position.x) : -1);
}

void FrequencyPanel::onContextMenu(wxContextMenuEvent& event)
{
    event.Skip();
    if (m_drawState == DRAW_LOOP_CHART)
        return;
    takeClientSize();
    // From the keyboard the menu opens where the pointer is.
    const wxPoint screen = event.GetPosition() == wxDefaultPosition ? wxGetMousePosition() : event.GetPosition();
    // Worked out before the menu opens, so an added point lands where the menu was called up and
    // not where the pointer was when the entry was chosen.
    const wxPoint position = ScreenToClient(screen);
    SpectrumPoints& points = *m_points;
    const int id = points.showContextMenu(position.x, position.y);
    if (id == SpectrumPoints::kAddPointId)
    {
        if (!showsRampRecording())
            return;
        points.addNewSelectedPoint(position.x, position.y, pixelToSpectrum(position.x, position.y));
        Refresh();
    }
    else if (id >= SpectrumPoints::kFirstMoveHarmonicId &&
             id < SpectrumPoints::kFirstMoveHarmonicId + SpectrumPoints::kHarmonicCount)
    {
        if (m_frame != nullptr)
            m_frame->moveHarmonicTo(id - SpectrumPoints::kFirstMoveHarmonicId);
    }
    else if (id == SpectrumPoints::kMenuDismissed)
    {
        points.changed = false;
    }
    Refresh();
}
