/*
 * Turns row edits into changes of the engine loop list. File, RPM and preset edits stop playback,
 * read all rows, build a separate list and hand it over through takeLoops() only if every step
 * succeeded; otherwise restoreAgreedRows() puts back the last snapshot. Volume and crossfade edits
 * write straight into the existing loops after stopping playback. Solo and Bypass Solo change
 * gains while the sound plays, after the gains from before the first click have been saved for
 * writeDesignerGains(). A rebuild or a volume edit drops those saved gains.
 */
#include "sonovar/panels/SettingsPanelLoop.h"

#include "base/Logger.h"
#include "sonovar/panels/PickerPath.h"
#include "sonovar/panels/logic/LoopFileImport.h"
#include "sonovar/panels/logic/LoopPresetPlan.h"
#include "sonovar/panels/logic/LoopRowRules.h"
#include "sonovar/panels/logic/PresetLoopCheck.h"
#include "sonovar/panels/LoopPanelSupport.h"
#include "sonovar/panels/NumberText.h"
#include "sonovar/views/CentralPanel.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <utility>

// The edits of the rows and what they do to the engine loop list.

namespace
{
// Bounds the loops that pair a list entry with a row: a list of eight loops gives six, a list of
// four gives four. Loops past the last row are left untouched by the direct edits.
size_t rowsWithLoops(const SteadyLoopSettings& loops)
{
    return std::min(loops.loops.size(), static_cast<size_t>(kLoopRowCount));
}
}

// Keeps the texts exactly as typed, without parsing them, so an incomplete or empty RPM field can
// be restored as it was.
std::vector<SettingsPanelLoop::RowValues> SettingsPanelLoop::rowValues() const
{
    std::vector<RowValues> rows(kLoopRowCount);
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        const LoopRowWidgets& row = getRow(r);
        rows[r].path = row.filePicker->GetPath();
        rows[r].rpmMin = row.rpmMinText->GetValue();
        rows[r].rpmMax = row.rpmMaxText->GetValue();
        rows[r].rpmRoot = row.rpmRootText->GetValue();
        rows[r].volume = row.volumeSlider->GetValue();
        rows[r].crossPoint = row.crossPointSlider->GetValue();
    }
    return rows;
}

void SettingsPanelLoop::keepAgreedRows(const std::vector<bool>& rowsInList)
{
    std::vector<RowValues> rows = rowValues();
    // With an empty rowsInList this loop does not run, and the rows are kept as shown. Otherwise a
    // row that has a file but no loop in the list takes its older snapshot, or empty values if
    // there is none. A row without a file is kept as shown.
    for (size_t r = 0; r < rows.size() && r < rowsInList.size(); ++r)
    {
        if (!rowsInList[r] && !rows[r].path.empty())
            rows[r] = r < m_agreedRows.size() ? m_agreedRows[r] : RowValues();
    }
    // The old snapshot is replaced only now, because the loop above still reads from it.
    m_agreedRows = std::move(rows);
}

// The texts and sliders are set by calls that send no change events, so putting them back does not
// start another rebuild. Play toggles, Solo buttons and estimates are not part of the snapshot.
void SettingsPanelLoop::restoreAgreedRows()
{
    for (size_t r = 0; r < m_agreedRows.size() && r < static_cast<size_t>(kLoopRowCount); ++r)
    {
        const LoopRowWidgets& row = getRow(static_cast<int>(r));
        const RowValues& values = m_agreedRows[r];
        setPickerPath(row.filePicker, values.path);
        row.rpmMinText->ChangeValue(values.rpmMin);
        row.rpmMaxText->ChangeValue(values.rpmMax);
        row.rpmRootText->ChangeValue(values.rpmRoot);
        row.volumeSlider->SetValue(values.volume);
        row.crossPointSlider->SetValue(values.crossPoint);
    }
}

// The callers have checked m_loops and stopped playback. The saved solo gains go first, because
// they belong to the old list by index and the new one may have other loops at those positions.
// The estimates, chart and range come after the list has been replaced.
void SettingsPanelLoop::takeLoops(SteadyLoopSettings& built, const std::vector<bool>& rowsInList)
{
    forgetDesignerGains();
    m_loops->takeLoops(built);
    showMissingRecordings(m_loops);
    keepAgreedRows(rowsInList);
    if (m_loops->loops.empty())
    {
        // No loop left: the chart and the RPM range show none either.
        if (m_centralPanel != nullptr)
            m_centralPanel->clearLoopChart();
        setPlayRange();
        return;
    }
    findFundamentalFrequencySteadySound();
    showLoopsInSpectrumView();
    setPlayRange();
}

namespace
{
// A refused file as the boxes name it: "<file>: <reason>", or the loop list's
// own refusal (loops that do not overlap) with the row's values.
wxString refusalText(const SteadyLoopSettings& built, const std::string& path, float rpmRoot, float rpmMin,
                     float rpmMax)
{
    // The list's own message wins when there is one. Note the argument order here, root, min, max,
    // while addLoopData takes min, max, root.
    if (!built.lastRefusal().empty())
        return wxString::FromUTF8(built.lastRefusal());
    return wxString::Format("%s: the loops do not overlap (rpmRecord=%d rpmMin=%d rpmMax=%d)",
                            wxString::FromUTF8(path), truncateToIntHeld(rpmRoot), truncateToIntHeld(rpmMin),
                            truncateToIntHeld(rpmMax));
}
}

// Stops playback before anything is read or changed, and reads all rows before the first step
// runs, so the plan works on one consistent state even though some steps empty RPM texts.
void SettingsPanelLoop::applyLoopRows()
{
    if (m_loops == nullptr)
    {
        Logger::instance()->error("Steady loop loader not set\n");
        return;
    }
    wxBusyCursor busy;
    stopPlayback();

    std::vector<LoopRowInput> rows(kLoopRowCount);
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        const LoopRowWidgets& row = getRow(r);
        rows[r].path = rowPath(r);
        rows[r].rpmMinText = row.rpmMinText->GetValue().utf8_string();
        rows[r].rpmMaxText = row.rpmMaxText->GetValue().utf8_string();
        rows[r].rpmRootText = row.rpmRootText->GetValue().utf8_string();
        rows[r].gain = gainFromSliderDb(row.volumeSlider->GetValue());
        rows[r].curveAlpha = curveAlphaFromSlider(row.crossPointSlider->GetValue());
    }
    // Built aside: a row that fails leaves the list, the rows and the chart as they were.
    SteadyLoopSettings built(m_loops->isEngine);
    // Starts as false and becomes true only for a row whose step adds a loop. keepAgreedRows()
    // uses it to tell accepted rows from those still waiting for values.
    std::vector<bool> rowsInList(kLoopRowCount, false);
    for (const LoopRebuildStep& step : planLoopRebuild(rows))
    {
        const LoopRowWidgets& row = getRow(step.row);
        rowsInList[step.row] = step.kind == LoopRebuildStep::AddLoop;
        if (step.kind == LoopRebuildStep::ClearRpmTexts)
        {
            row.rpmMinText->ChangeValue(wxEmptyString);
            row.rpmMaxText->ChangeValue(wxEmptyString);
            row.rpmRootText->ChangeValue(wxEmptyString);
        }
        else if (step.kind == LoopRebuildStep::InvalidRow)
        {
            // Earlier steps may already have emptied the RPM texts of other rows; restoring the
            // full snapshot undoes that too. The return drops the half-built list before it can
            // reach takeLoops().
            restoreAgreedRows();
            warn("Error: Invalid settings.\n" + wxString::FromUTF8(step.problem) +
                 "\nThe rows keep their previous values.");
            return;
        }
        // A row of a loop whose recording did not load keeps it, with the row's values, until it is back.
        else if (!built.addLoopData(step.path, step.rpmMin, step.rpmMax, step.rpmRoot, step.gain, step.curveAlpha,
                                    m_loops->missingRecordingReason(step.path) != nullptr))
        {
            restoreAgreedRows();
            warn("Error: The loop cannot be used.\n" +
                 refusalText(built, step.path, step.rpmRoot, step.rpmMin, step.rpmMax) +
                 "\nThe rows keep their previous values.");
            return;
        }
    }
    takeLoops(built, rowsInList);
}

// The event's row is not needed: a change to one file rebuilds the list from all rows.
void SettingsPanelLoop::onFileChanged(wxFileDirPickerEvent&)
{
    applyLoopRows();
}

void SettingsPanelLoop::onTextEntry(wxFocusEvent& event)
{
    // Focus events have to be skipped so that the native text control also handles losing the
    // focus.
    event.Skip();
    // The keyboard also leaves when the frame closes: the loop list may be gone.
    if (IsBeingDeleted())
        return;
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (text == nullptr)
        return;
    const std::string value = text->GetValue().utf8_string();
    // An emptied field does not rebuild the list by itself; the loop keeps its values until
    // another edit reads the rows.
    if (value.empty())
        return;
    // Text that is not a whole number becomes "0" without a rebuild, so the list keeps its earlier
    // value for now. ChangeValue sends no text event.
    if (!isInteger(value))
    {
        Logger::instance()->error("SettingsPanelLoop: Invalid entry: %s\n", value.c_str());
        text->ChangeValue("0");
        return;
    }
    const int id = text->GetId();
    // The range runs from 9000 to 9061 and so covers the RPM texts, whose ids are 9000, 9010 and
    // 9020 plus the row.
    if (id >= kRpmMinId && id < kAddFilesId)
        applyLoopRows();
}

void SettingsPanelLoop::onVolume(wxCommandEvent&)
{
    if (m_loops == nullptr)
        return;
    wxBusyCursor busy;
    stopPlayback();
    // Moving a volume slider ends the solo state: the gains of all loops with a row are read from
    // the sliders again, so the gains saved before the solo no longer apply.
    forgetDesignerGains();
    for (size_t r = 0; r < rowsWithLoops(*m_loops); ++r)
        m_loops->loops[r].gain = gainFromSliderDb(getRow(static_cast<int>(r)).volumeSlider->GetValue());
}

void SettingsPanelLoop::onCrossPoint(wxCommandEvent& event)
{
    event.Skip();
    applyCrossPoints();
}

// Unlike onVolume, this leaves the saved solo gains alone, because only the curve changes. The
// chart is drawn again since it shows the loops with their crossfades.
void SettingsPanelLoop::applyCrossPoints()
{
    if (m_loops == nullptr)
        return;
    wxBusyCursor busy;
    stopPlayback();
    for (size_t r = 0; r < rowsWithLoops(*m_loops); ++r)
        m_loops->loops[r].curveAlpha = curveAlphaFromSlider(getRow(static_cast<int>(r)).crossPointSlider->GetValue());
    showLoopsInSpectrumView();
}

void SettingsPanelLoop::keepDesignerGains()
{
    // Only the first click saves. With gains 0.5 and 0.8, soloing row 1 makes the list 0 and 1;
    // soloing row 0 next makes it 1 and 0. Saving again on that second click would replace 0.5 and
    // 0.8 with 0 and 1.
    if (m_soloInEffect || m_loops == nullptr)
        return;
    m_designerGains.clear();
    for (const LoopData& loop : m_loops->loops)
        m_designerGains.push_back(loop.gain);
    m_soloInEffect = true;
}

void SettingsPanelLoop::forgetDesignerGains()
{
    m_soloInEffect = false;
    m_designerGains.clear();
}

void SettingsPanelLoop::writeDesignerGains(SteadyLoopRuntimeSettings& loops) const
{
    // The gains are matched by index, so a copy with another number of loops is left as it is.
    // Without a solo in effect, the copy already has the list's own gains.
    if (!m_soloInEffect || loops.loops.size() != m_designerGains.size())
        return;
    for (size_t i = 0; i < m_designerGains.size(); ++i)
        loops.loops[i].gain = m_designerGains[i];
}

void SettingsPanelLoop::onSolo(wxCommandEvent&)
{
    m_bypassSoloRadio->SetValue(false);
    if (m_loops == nullptr)
        return;
    // Must come before the gains are overwritten below, or the values to save would be lost. The
    // soloed loop then plays at gain 1.0 and not at its slider's volume; the sliders do not move.
    keepDesignerGains();
    // The sound plays on, and the solo is heard at once.
    changePlayingLoopGains(this, [this] {
        for (size_t r = 0; r < rowsWithLoops(*m_loops); ++r)
            m_loops->loops[r].gain = getRow(static_cast<int>(r)).soloRadio->GetValue() ? 1.0f : 0.0f;
    });
}

void SettingsPanelLoop::onBypassSolo(wxCommandEvent&)
{
    // The Solo buttons are cleared by hand, in the same way that onSolo clears the bypass button.
    for (const LoopRowWidgets& row : loopRowWidgets())
        row.soloRadio->SetValue(false);
    if (m_loops == nullptr)
        return;
    keepDesignerGains();
    // Loops with a row play at gain 1.0, whatever their sliders show; the designer's gains stay
    // saved for writeDesignerGains().
    changePlayingLoopGains(this, [this] {
        for (size_t r = 0; r < rowsWithLoops(*m_loops); ++r)
            m_loops->loops[r].gain = 1.0f;
    });
}

void SettingsPanelLoop::onPresetRPMLoops(wxCommandEvent&)
{
    presetRpmLoops();
}

void SettingsPanelLoop::presetRpmLoops()
{
    wxBusyCursor busy;
    stopPlayback();
    if (m_loops == nullptr)
    {
        Logger::instance()->error("Steady loop loader not set\n");
        return;
    }
    // The typed RPM Min and Max are not read, since the plan works them out. Its input is whether
    // a row has a file, its root, gain and curve.
    std::vector<PresetRowInput> rows(kLoopRowCount);
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        const LoopRowWidgets& row = getRow(r);
        rows[r].hasFile = !row.filePicker->GetPath().empty();
        rows[r].rpmRootText = row.rpmRootText->GetValue().utf8_string();
        rows[r].gain = gainFromSliderDb(row.volumeSlider->GetValue());
        rows[r].curveAlpha = curveAlphaFromSlider(row.crossPointSlider->GetValue());
    }
    const PresetPlan plan = planPresetRpms(rows);
    // Built aside: when a file fails, the list, the rows and the chart stay as they were.
    SteadyLoopSettings built(m_loops->isEngine);
    std::vector<bool> rowsInList(kLoopRowCount, false);
    wxString refused;
    // The actions run in the plan's order and write new ranges into the fields as they go. The
    // list itself is untouched, so the error paths below have only the rows to put back.
    for (const PresetAction& action : plan.actions)
    {
        const LoopRowWidgets& row = getRow(action.row);
        if (action.kind == PresetAction::AddLoop)
            rowsInList[action.row] = true;
        switch (action.kind)
        {
        case PresetAction::InvalidRow:
            Logger::instance()->log("onPresetRPMLoops: Invalid row %d\n", action.row);
            break;
        case PresetAction::SetRpmMin:
            row.rpmMinText->ChangeValue(formatRpmText(action.value));
            break;
        case PresetAction::SetRpmMax:
            row.rpmMaxText->ChangeValue(formatRpmText(action.value));
            break;
        case PresetAction::AddLoop:
        {
            // Every file is tried, so the box names all that fail.
            const std::string path = rowPath(action.row);
            if (!addPresetLoop(built, path, action.rpmMin, action.rpmMax, action.rpmRoot, action.gain,
                               action.curveAlpha, m_loops->missingRecordingReason(path) != nullptr))
                refused += "\n" + refusalText(built, path, action.rpmRoot, action.rpmMin, action.rpmMax);
            break;
        }
        }
    }
    if (plan.outcome == PresetPlan::InvalidRow0)
        return;
    // Tested before the overlap, so files that could not be added are reported first and the user
    // sees one box, not two.
    if (!refused.empty())
    {
        restoreAgreedRows();
        warn("Error: Failed to load files:" + refused + "\nThe loops stay as they were.");
        return;
    }
    if (plan.outcome == PresetPlan::Overlap)
    {
        restoreAgreedRows();
        warn(wxString::Format("RPM Min (%d) >= RPM Max (%d)\nEnter new values.", truncateToIntHeld(plan.overlapMin),
                              truncateToIntHeld(plan.overlapMax)));
        return;
    }
    // Any remaining outcome short of complete puts the rows back without a message; only a
    // complete plan reaches takeLoops().
    if (plan.outcome != PresetPlan::Complete)
    {
        restoreAgreedRows();
        return;
    }
    takeLoops(built, rowsInList);
}

void SettingsPanelLoop::onAddMultipleFiles(wxCommandEvent&)
{
    addMultipleFiles();
}

void SettingsPanelLoop::addMultipleFiles()
{
    // Returns before any row is touched, so a selection that is not completed leaves the panel as
    // it was.
    if (!chooseLoopFiles(m_prompts, this, m_importedFiles))
        return;
    if (m_importedFiles.empty())
    {
        warn("No valid audio filenames.");
        return;
    }
    // The rows are replaced below; a replacement that fails puts back those before it.
    const std::vector<RowValues> agreed = m_agreedRows;
    reset();
    // reset() has just stored the emptied rows as the snapshot. Without this line a failed preset
    // would restore blank rows while the list still holds its loops.
    m_agreedRows = agreed;
    int r = 0;
    // The map is sorted by RPM and holds one path per RPM, so files for 3000 and 1500 go to rows 1
    // and 0. getRow() does not check its index, so the map must not hold more files than there are
    // rows.
    for (const auto& [rpm, path] : m_importedFiles)
    {
        const LoopRowWidgets& row = getRow(r++);
        setPickerPath(row.filePicker, wxString::FromUTF8(path));
        row.rpmRootText->ChangeValue(formatRpmText(rpm));
    }
    // Only the path and root are filled in above; the preset supplies Min and Max, loads the files
    // and handles any failure.
    presetRpmLoops();
}
