/*
 * Menu handlers turn a command id into a zero-based index by subtracting the first id of its
 * range, then change the point models, the menu checks or the ramp being edited, and ask for a
 * repaint. Line visibility goes through setLineVisible, which writes to the centre spectrum view
 * and the grain plot, while points, tick count and selection are changed in the centre view's
 * model. Selecting and moving a harmonic both end in selectHarmonic, which leaves a single line
 * shown. Deleting points or grain filters also edits the acceleration or deceleration settings
 * picked by m_rampType, so that the view and the ramp agree.
 */
#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/frame/CommandIds.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/menu.h>

#include <mutex>

// The frame's commands on the spectrum view's points and harmonic lines and
// on the grain filter. They act in granular mode only. The checks of the
// "Display Harmonic Lines" and "Selected Harmonic" menus and the visible lines
// of the two point models (centre spectrum view and grain plot) change together.

namespace
{
constexpr int kHarmonicCount = SpectrumPoints::kHarmonicCount;
// The all and none commands take the two ids straight after the per-line ones. With 4 lines,
// offsets 0 to 3 would be lines, 4 all and 5 none, so an offset of kHarmonicCount or more never
// names a line.
constexpr int kEnableAllLines = CommandId::DisplayHarmonicLine + kHarmonicCount;
constexpr int kDisableLines = CommandId::DisplayHarmonicLine + kHarmonicCount + 1;

void checkItem(wxMenu* menu, int id, bool checked)
{
    // A null menu, a missing id or an item that cannot be checked is skipped, so callers need not
    // test which menus exist.
    wxMenuItem* item = menu != nullptr ? menu->FindItem(id) : nullptr;
    if (item != nullptr && item->IsCheckable())
        item->Check(checked);
}

bool isChecked(const wxMenuBar* menuBar, int id)
{
    // A missing bar or item counts as unchecked.
    const wxMenuItem* item = menuBar != nullptr ? menuBar->FindItem(id) : nullptr;
    return item != nullptr && item->IsCheckable() && item->IsChecked();
}
}

void TessaroFrame::bindPointCommands()
{
    Bind(wxEVT_MENU, &TessaroFrame::onExtractAndRefineGrains, this, CommandId::ExtractAndRefineGrains);
    // A range binding includes both end ids and sends them to one handler. Its first id must stay
    // the one the handler subtracts, or every index shifts.
    Bind(wxEVT_MENU, &TessaroFrame::onDisplayHarmonicLine, this, CommandId::DisplayHarmonicLine, 6063);
    Bind(wxEVT_MENU, &TessaroFrame::onMaxNumHarmonics, this, CommandId::MaxNumHarmonics, 6076);
    Bind(wxEVT_MENU, &TessaroFrame::onSelectHarmonic, this, CommandId::SelectHarmonic, 6105);
    Bind(wxEVT_MENU, &TessaroFrame::onMoveHarmonicTo, this, CommandId::MoveHarmonicTo, 6089);
    Bind(wxEVT_MENU, &TessaroFrame::onMoveBaseUp, this, CommandId::MoveBaseUp);
    Bind(wxEVT_MENU, &TessaroFrame::onMoveBaseDown, this, CommandId::MoveBaseDown);
    Bind(wxEVT_MENU, &TessaroFrame::onHideHarmonics, this, CommandId::HideHarmonics);
    Bind(wxEVT_MENU, &TessaroFrame::onDeleteAllPoints, this, CommandId::DeleteAllPoints);
    Bind(wxEVT_MENU, &TessaroFrame::onDeleteFilterGrains, this, CommandId::DeleteFilterGrains);
}

void TessaroFrame::takeHarmonicMenuState()
{
    SpectrumPoints& points = *m_centralPanel->m_spectrumView->m_points;
    for (int i = 0; i < kHarmonicCount; ++i)
    {
        // Lines are only turned on here: an unchecked item leaves the model's value as it was.
        if (isChecked(GetMenuBar(), CommandId::DisplayHarmonicLine + i))
            points.visibleHarmonics[i] = true;
        // The first item stands for 1 tick, hence the + 1. If several items were checked, the
        // highest would win, as it is written last.
        if (isChecked(GetMenuBar(), CommandId::MaxNumHarmonics + i))
            points.maxHarmonicTicks = i + 1;
    }
}

namespace
{
// Line index shown or hidden in both point models; an index beyond the
// models' lines is ignored.
void setLineVisible(FrequencyPanel* views[2], int index, bool visible)
{
    if (index < 0 || index >= kHarmonicCount)
        return;
    for (int v = 0; v < 2; ++v)
    {
        if (views[v] != nullptr)
            views[v]->m_points->visibleHarmonics[index] = visible;
    }
}
}

void TessaroFrame::onDisplayHarmonicLine(wxCommandEvent& event)
{
    if (m_mode != 1)
        return;
    FrequencyPanel* views[2] = {m_centralPanel->m_spectrumView, m_bottomPanel->m_grainSpectrumView};
    const int id = event.GetId();
    if (!event.IsChecked())
    {
        // Unchecking the all or none item gives an index of kHarmonicCount or more, which
        // setLineVisible drops. The lines then stay as they are and only the checks change.
        setLineVisible(views, id - CommandId::DisplayHarmonicLine, false);
        checkItem(m_harmonicLinesMenu, kEnableAllLines, false);
        checkItem(m_harmonicLinesMenu, kDisableLines, false);
    }
    else if (id == kEnableAllLines || id == kDisableLines)
    {
        // Unchecking was handled above, so one of the two commands has just been checked. The
        // other is cleared, as they exclude each other.
        const bool all = id == kEnableAllLines;
        checkItem(m_harmonicLinesMenu, all ? kDisableLines : kEnableAllLines, false);
        for (int i = 0; i < kHarmonicCount; ++i)
        {
            checkItem(m_harmonicLinesMenu, CommandId::DisplayHarmonicLine + i, all);
            setLineVisible(views, i, all);
        }
    }
    else
    {
        setLineVisible(views, id - CommandId::DisplayHarmonicLine, true);
        // Both summary checks go off after a single-line change, even if it happens to complete
        // the full set: they record the command given, not a count of visible lines.
        checkItem(m_harmonicLinesMenu, kEnableAllLines, false);
        checkItem(m_harmonicLinesMenu, kDisableLines, false);
    }
    Refresh();
}

void TessaroFrame::onMaxNumHarmonics(wxCommandEvent& event)
{
    if (m_mode != 1)
        return;
    const int index = event.GetId() - CommandId::MaxNumHarmonics;
    // The binding starts at MaxNumHarmonics, so the index cannot be negative and only the upper
    // end needs a test.
    if (index <= kHarmonicCount - 1)
        m_centralPanel->m_spectrumView->m_points->maxHarmonicTicks = index + 1;
    Refresh();
}

void TessaroFrame::onSelectHarmonic(wxCommandEvent& event)
{
    if (m_mode != 1)
        return;
    const int index = event.GetId() - CommandId::SelectHarmonic;
    // Choosing the current harmonic again changes nothing, so lines the user has shown or hidden
    // by hand since then are kept.
    if (index == m_centralPanel->m_spectrumView->m_points->selectedHarmonic)
        return;
    selectHarmonic(index);
    Refresh();
}

// Makes index the selected harmonic and shows its line alone, in both views and in the menu. Lines
// shown before are lost. An index outside the lines leaves them all hidden.
void TessaroFrame::selectHarmonic(int index)
{
    FrequencyPanel* views[2] = {m_centralPanel->m_spectrumView, m_bottomPanel->m_grainSpectrumView};
    m_centralPanel->m_spectrumView->m_points->selectedHarmonic = index;
    for (int i = 0; i < kHarmonicCount; ++i)
    {
        checkItem(m_harmonicLinesMenu, CommandId::DisplayHarmonicLine + i, false);
        setLineVisible(views, i, false);
    }
    // One line is shown now, neither all nor none.
    checkItem(m_harmonicLinesMenu, kEnableAllLines, false);
    checkItem(m_harmonicLinesMenu, kDisableLines, false);
    if (index >= 0 && index < kHarmonicCount)
    {
        setLineVisible(views, index, true);
        checkItem(m_harmonicLinesMenu, CommandId::DisplayHarmonicLine + index, true);
        // Needed when the call comes from moveHarmonicTo: the user then clicked in another menu,
        // and this one would still mark the old harmonic.
        checkItem(m_selectedHarmonicMenu, CommandId::SelectHarmonic + index, true);
    }
}

void TessaroFrame::onMoveHarmonicTo(wxCommandEvent& event)
{
    if (m_mode != 1)
        return;
    moveHarmonicTo(event.GetId() - CommandId::MoveHarmonicTo);
    Refresh();
}

void TessaroFrame::moveHarmonicTo(int index)
{
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    SpectrumPoints& points = *spectrumView->m_points;
    if (index == points.selectedHarmonic)
        return;
    // The move must come before selectHarmonic, which overwrites selectedHarmonic, the source
    // index read here.
    points.moveHarmonicTo(points.selectedHarmonic, index);
    // The grain feedback and filters were made from the points as they were.
    spectrumView->m_feedbackPoints.clear();
    spectrumView->m_autoFilteredGrains.clear();
    spectrumView->m_filteredGrains.clear();
    selectHarmonic(index);
}

void TessaroFrame::onMoveBaseUp(wxCommandEvent&)
{
    if (m_mode != 1)
        return;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    // The base is left alone while the view is in its loop chart state.
    if (spectrumView->m_drawState != FrequencyPanel::DRAW_LOOP_CHART)
    {
        // Up is the negative direction; onMoveBaseDown passes the same step with the opposite
        // sign.
        spectrumView->m_points->shiftBase(-2);
        spectrumView->Refresh();
    }
    Refresh();
}

void TessaroFrame::onMoveBaseDown(wxCommandEvent&)
{
    if (m_mode != 1)
        return;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    if (spectrumView->m_drawState != FrequencyPanel::DRAW_LOOP_CHART)
    {
        spectrumView->m_points->shiftBase(2);
        spectrumView->Refresh();
    }
    Refresh();
}

void TessaroFrame::onHideHarmonics(wxCommandEvent& event)
{
    if (m_mode != 1)
        return;
    // Only a display flag changes; the points stay in the model and can be shown again.
    m_centralPanel->m_spectrumView->m_hidePoints = event.IsChecked();
    m_centralPanel->m_spectrumView->Refresh();
}

void TessaroFrame::onDeleteAllPoints(wxCommandEvent&)
{
    if (m_mode != 1)
        return;
    // No is the default button, so pressing Enter at once keeps the points. Both No and Cancel
    // leave before anything is touched.
    const int answer = m_prompts.askQuestion("Delete permanently all points on the spectrum?", "Yes/No",
                                             wxYES_NO | wxCANCEL | wxNO_DEFAULT | wxICON_INFORMATION | wxCENTRE,
                                             this);
    if (answer == wxID_NO || answer == wxID_CANCEL)
        return;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    spectrumView->m_points->clearPoints();
    spectrumView->m_feedbackPoints.clear();
    spectrumView->m_autoFilteredGrains.clear();
    spectrumView->m_filteredGrains.clear();
    // The points go from the edited ramp too: a switch to the other ramp and
    // back, a save or an extraction would otherwise bring them back.
    GranularSynthesisSettings* ramp =
        m_rampType == 0 ? m_accSettings.get() : m_rampType == 1 ? m_decSettings.get() : nullptr;
    // Ramp types other than 0 and 1 select no settings; then only the view's points and grain
    // lists are cleared.
    if (ramp != nullptr)
        ramp->baseFrequencyTags.clear();
    Refresh();
}

void TessaroFrame::onDeleteFilterGrains(wxCommandEvent&)
{
    if (m_mode != 1)
        return;
    GranularSynthesisSettings* ramp =
        m_rampType == 0 ? m_accSettings.get() : m_rampType == 1 ? m_decSettings.get() : nullptr;
    // The braces bound the lock: it is released before the view is updated, so rendering is held
    // up only while the flags change.
    if (ramp != nullptr)
    {
        // The generator reads the enable flags while it plays.
        std::unique_lock<std::mutex> lock = m_mixer->lockRender();
        ramp->enableAllGrains();
    }
    // The view's list is emptied even when no ramp is selected.
    m_centralPanel->m_spectrumView->m_filteredGrains.clear();
    m_centralPanel->m_spectrumView->Refresh();
    Refresh();
}
