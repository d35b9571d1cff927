/*
 * Edits the exhaust loop list through rows of controls. Leaving an RPM text, choosing a file for a
 * loop without sound or running a preset copies the rows into plain values, has the logic
 * functions plan the steps, and builds the loops in a separate SteadyLoopSettings. takeLoops hands
 * the finished result to the list and records the rows in m_agreedRows; a refused loop instead
 * refills the controls from that record. Importing several files fills the rows and then runs the
 * preset. Volume goes a shorter way: onVolume writes gains straight into the existing loops.
 */
#include "sonovar/panels/SettingsExhaustPanel.h"

#include "base/Logger.h"
#include "sonovar/frame/TessaroFrame.h"
#include "sonovar/panels/GainSlider.h"
#include "sonovar/panels/MissingRecordingLabel.h"
#include "sonovar/panels/PickerPath.h"
#include "sonovar/panels/logic/LoopFileImport.h"
#include "sonovar/panels/logic/LoopPresetPlan.h"
#include "sonovar/panels/logic/LoopRowRules.h"
#include "sonovar/panels/logic/PresetLoopCheck.h"
#include "sonovar/panels/LoopPanelSupport.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>
#include <utility>
#include <vector>

// This button is matched by its id; the other controls are connected with Bind as they are
// created.
wxBEGIN_EVENT_TABLE(SettingsExhaustPanel, wxScrolledWindow)
    EVT_BUTTON(SettingsExhaustPanel::kAddFilesId, SettingsExhaustPanel::onAddMultipleFiles)
wxEND_EVENT_TABLE()

namespace
{
constexpr int kBorder = 5;
constexpr int kScrollStep = 10;
// Slider ends in dB. refreshFromSettings passes the same two values when it turns a loop's gain
// into a slider position, so both must change together.
constexpr int kVolumeMin = -15;
constexpr int kVolumeMax = 15;
// Shared by the header labels and the RPM texts, so that captions and fields start out equally
// wide.
const wxSize kColumnSize(80, 20);
}

// exhaustLoops may be null: the handlers then log an error or return, and no list is changed. The
// rows start empty; refreshFromSettings fills them.
SettingsExhaustPanel::SettingsExhaustPanel(wxWindow* parent, SteadyLoopSettings* exhaustLoops,
                                           IUserPrompts& prompts)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      m_loops(exhaustLoops),
      m_prompts(prompts)
{
    createControls();
}

SettingsExhaustPanel::~SettingsExhaustPanel() = default;

// Builds the page from top to bottom. The order of creation is also the tab order, so moving a
// block changes how the keyboard walks through the page.
void SettingsExhaustPanel::createControls()
{
    wxBoxSizer* panelSizer = new wxBoxSizer(wxVERTICAL);
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    panelSizer->AddSpacer(15);
    panelSizer->Add(sizer, 0, wxEXPAND | wxALL, kBorder);
    panelSizer->AddSpacer(15);

    m_presetButton = new wxButton(this, wxID_ANY, "Preset RPMs");
    m_presetButton->Bind(wxEVT_BUTTON, &SettingsExhaustPanel::onPresetRPMLoops, this);
    sizer->Add(m_presetButton, 0, wxALL, kBorder);

    std::vector<wxWindow*> header;
    wxBoxSizer* headerRow = new wxBoxSizer(wxHORIZONTAL);
    // Empty space above the file pickers: 300 pixels of picker plus its right border of 10 give
    // 310, where the volume column begins.
    headerRow->Add(310, 10);
    for (const char* label : {"Volume (dB)", "RPM Root", "RPM Min", "RPM Max"})
    {
        header.push_back(new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, kColumnSize));
        headerRow->Add(header.back(), 0, wxALIGN_BOTTOM | wxRIGHT, kBorder);
    }
    sizer->Add(headerRow, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

    m_addFilesButton = new wxButton(this, kAddFilesId, "Add Multiple Audio Files");
    m_addFilesButton->SetToolTip(importTooltip("Tessaro_1500rpm_exhaust.wav"));
    sizer->Add(m_addFilesButton, 0, wxALL, kBorder);

    // The rows must exist before the columns are aligned, because the cells below are taken from
    // m_rows.
    createRows(sizer);
    std::vector<std::vector<wxWindow*>> cells;
    // The cells follow the order of the header labels: volume, root, min, max. The row struct
    // lists min and max before root, so its order cannot be used here.
    for (const ExhaustRowWidgets& row : m_rows)
        cells.push_back({row.volumeSlider, row.rpmRootText, row.rpmMinText, row.rpmMaxText});
    alignColumns(header, cells);

    SetSizer(panelSizer);
    SetScrollRate(kScrollStep, kScrollStep);
    // Works out the scrollable area from the sizer, so it has to come after SetSizer.
    FitInside();
}

// Creates the controls of each row with ids counted up from the base ids, so row 2 has the picker
// 9232 and the RPM texts 9202, 9212 and 9222. The handlers depend on this numbering, and a base id
// needs at least kLoopRowCount free ids after it.
void SettingsExhaustPanel::createRows(wxSizer* sizer)
{
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        ExhaustRowWidgets& row = m_rows[r];
        wxBoxSizer* line = new wxBoxSizer(wxHORIZONTAL);
        row.filePicker = new wxFilePickerCtrl(this, kFilePickerId + r, wxEmptyString, "Choose a loop audio file",
                                              loopFileWildcard(), wxDefaultPosition, wxSize(300, -1));
        row.filePicker->SetToolTip(kLoopFormatTooltip);
        followPickerPath(row.filePicker);
        row.filePicker->Bind(wxEVT_FILEPICKER_CHANGED, &SettingsExhaustPanel::onFileChanged, this);
        line->Add(row.filePicker, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 10);

        row.volumeSlider = new wxSlider(this, kVolumeId + r, 0, kVolumeMin, kVolumeMax, wxDefaultPosition,
                                        wxSize(70, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
        row.volumeSlider->Bind(wxEVT_SLIDER, &SettingsExhaustPanel::onVolume, this);
        line->Add(row.volumeSlider, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);

        row.rpmRootText = new wxTextCtrl(this, kRpmRootId + r, wxEmptyString, wxDefaultPosition, kColumnSize,
                                         wxTE_PROCESS_ENTER);
        row.rpmMinText = new wxTextCtrl(this, kRpmMinId + r, wxEmptyString, wxDefaultPosition, kColumnSize,
                                        wxTE_PROCESS_ENTER);
        row.rpmMaxText = new wxTextCtrl(this, kRpmMaxId + r, wxEmptyString, wxDefaultPosition, kColumnSize,
                                        wxTE_PROCESS_ENTER);
        for (wxTextCtrl* text : {row.rpmRootText, row.rpmMinText, row.rpmMaxText})
        {
            // A value is taken when the keyboard leaves the field, not at each keystroke, so a
            // half-typed number never starts a rebuild.
            text->Bind(wxEVT_KILL_FOCUS, &SettingsExhaustPanel::onTextEntry, this);
            line->Add(text, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
        }
        wxBoxSizer* rowBox = new wxBoxSizer(wxVERTICAL);
        rowBox->Add(line, 0, wxEXPAND);
        // Labels are appended in row order, so index r is the label of row r. This holds because
        // createRows runs once, from the constructor.
        m_missingLabels.push_back(createMissingRecordingLabel(this));
        rowBox->Add(m_missingLabels[r], 0, wxTOP, 2);
        sizer->Add(rowBox, 0, wxEXPAND | wxALL, kBorder);
    }
}

// Empties the controls without sending events: ChangeValue and the slider's SetValue are silent,
// so no handler takes the empty rows for an edit.
void SettingsExhaustPanel::reset()
{
    for (ExhaustRowWidgets& row : m_rows)
    {
        setPickerPath(row.filePicker, wxEmptyString);
        row.volumeSlider->SetValue(0);
        row.rpmMinText->ChangeValue(wxEmptyString);
        row.rpmMaxText->ChangeValue(wxEmptyString);
        row.rpmRootText->ChangeValue(wxEmptyString);
    }
    showMissingRecordings(nullptr);
    // The empty rows become the state that a later failed rebuild returns to. addMultipleFiles
    // does not want that and puts the earlier record back.
    keepAgreedRows();
}

void SettingsExhaustPanel::showMissingRecordings(const SteadyLoopSettings* loops)
{
    // The leading colons are needed: without them the name would find this member function instead
    // of the free function that updates the labels.
    if (::showMissingRecordings(m_missingLabels, loops))
    {
        // A label that appears or goes changes the height of its row, so the rows are placed anew
        // and then the scrollable area is measured again.
        Layout();
        FitInside();
    }
}

// Last step of a successful rebuild; m_loops must not be null and playback must have been stopped.
// The list is replaced first, because the labels are then filled from it.
void SettingsExhaustPanel::takeLoops(SteadyLoopSettings& built, const std::vector<bool>& rowsInList)
{
    m_loops->takeLoops(built);
    showMissingRecordings(m_loops);
    keepAgreedRows(rowsInList);
}

// Records what the controls show now, then corrects the rows that the list did not accept. With no
// argument the correction loop does not run, and every row is recorded as shown.
void SettingsExhaustPanel::keepAgreedRows(const std::vector<bool>& rowsInList)
{
    std::vector<RowValues> rows;
    for (const ExhaustRowWidgets& row : m_rows)
        rows.push_back(RowValues{row.filePicker->GetPath(), row.rpmMinText->GetValue(), row.rpmMaxText->GetValue(),
                                 row.rpmRootText->GetValue(), row.volumeSlider->GetValue()});
    for (size_t r = 0; r < rows.size() && r < rowsInList.size(); ++r)
    {
        // Example: row 3 was empty, then got a file and only a root of 1500. Its recorded values
        // stay empty, so a later failed rebuild empties row 3 again. A row without a file is
        // recorded as it stands, and one with no earlier record gets empty texts and volume 0.
        if (!rowsInList[r] && !rows[r].path.empty())
            rows[r] = r < m_agreedRows.size() ? m_agreedRows[r] : RowValues();
    }
    m_agreedRows = std::move(rows);
}

// Writes the recorded values back without sending text events, so putting the rows back does not
// start another rebuild. The loop list is not touched.
void SettingsExhaustPanel::restoreAgreedRows()
{
    for (size_t r = 0; r < m_agreedRows.size() && r < static_cast<size_t>(kLoopRowCount); ++r)
    {
        const ExhaustRowWidgets& row = m_rows[r];
        const RowValues& values = m_agreedRows[r];
        setPickerPath(row.filePicker, values.path);
        row.rpmMinText->ChangeValue(values.rpmMin);
        row.rpmMaxText->ChangeValue(values.rpmMax);
        row.rpmRootText->ChangeValue(values.rpmRoot);
        row.volumeSlider->SetValue(values.volume);
    }
}

// Fills the rows from the given loops without writing to m_loops. All rows are emptied first, so
// values of the project shown before cannot remain in rows that get no loop.
bool SettingsExhaustPanel::refreshFromSettings(const SteadyLoopSettings& loops)
{
    if (loops.loops.empty())
        return false;
    reset();
    for (size_t i = 0; i < loops.loops.size() && i < static_cast<size_t>(kLoopRowCount); ++i)
    {
        const LoopData& loop = loops.loops[i];
        // A loop without a name leaves its row empty but still uses up its index, so the loops
        // after it stay in their own rows.
        if (loop.name.empty())
            continue;
        ExhaustRowWidgets& row = m_rows[i];
        setPickerPath(row.filePicker, wxString::FromUTF8(loop.name));
        // The slider holds whole dB, so a gain between two steps is shown as a step, and the next
        // rebuild from the rows writes the gain of that step.
        row.volumeSlider->SetValue(gainToSliderDb(loop.gain, kVolumeMin, kVolumeMax, DbRounding::Truncate));
        row.rpmMinText->ChangeValue(formatRpmText(loop.rpmMin));
        row.rpmMaxText->ChangeValue(formatRpmText(loop.rpmMax));
        row.rpmRootText->ChangeValue(formatRpmText(loop.rpmRoot));
    }
    showMissingRecordings(&loops);
    // Comes after all the rows are filled, since it reads the values back from the controls.
    keepAgreedRows();
    return true;
}

void SettingsExhaustPanel::warn(const wxString& text)
{
    m_prompts.showMessage(text, "Warning", wxICON_WARNING, this);
}

void SettingsExhaustPanel::stopPlayback()
{
    // The exhaust generator reads the list whenever the engine sound plays, in
    // both modes: the list is rebuilt only once no render call can reach it.
    TessaroFrame* frame = TessaroFrame::findFrom(this);
    // Outside a main frame, or before it has a play panel, there is no playback to stop and the
    // caller goes on.
    if (frame != nullptr && frame->getPlayPanel() != nullptr)
        frame->getPlayPanel()->stopAndWait();
}

// Reads all rows, plans the rebuild and adds the loops to a new list in the planned order. The
// first row that is invalid or refused ends the method with a warning; the list is replaced after
// the last step has passed.
void SettingsExhaustPanel::applyLoopRows()
{
    if (m_loops == nullptr)
    {
        Logger::instance()->error("ExhaustLoopSettings not set\n");
        return;
    }
    wxBusyCursor busy;
    // Playback ends before the outcome is known, so it stays stopped when a row is refused too.
    stopPlayback();

    // Plain UTF-8 strings and numbers let the planning work without the controls.
    std::vector<LoopRowInput> rows(kLoopRowCount);
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        rows[r].path = m_rows[r].filePicker->GetPath().utf8_string();
        rows[r].rpmMinText = m_rows[r].rpmMinText->GetValue().utf8_string();
        rows[r].rpmMaxText = m_rows[r].rpmMaxText->GetValue().utf8_string();
        rows[r].rpmRootText = m_rows[r].rpmRootText->GetValue().utf8_string();
        rows[r].gain = gainFromSliderDb(m_rows[r].volumeSlider->GetValue());
        rows[r].curveAlpha = kCurveAlpha;
    }
    // Built aside: a row that fails leaves the list and the rows as they were.
    SteadyLoopSettings built(m_loops->isEngine);
    std::vector<bool> rowsInList(kLoopRowCount, false);
    for (const LoopRebuildStep& step : planLoopRebuild(rows))
    {
        const ExhaustRowWidgets& row = m_rows[step.row];
        // Set for rows that add a loop. Rows with another step, or none, stay false, and
        // keepAgreedRows then holds back their unaccepted file.
        rowsInList[step.row] = step.kind == LoopRebuildStep::AddLoop;
        // The texts are cleared at once, before the later steps are known to pass;
        // restoreAgreedRows brings recorded texts back if one of them fails.
        if (step.kind == LoopRebuildStep::ClearRpmTexts)
        {
            row.rpmMinText->ChangeValue(wxEmptyString);
            row.rpmMaxText->ChangeValue(wxEmptyString);
            row.rpmRootText->ChangeValue(wxEmptyString);
        }
        else if (step.kind == LoopRebuildStep::InvalidRow)
        {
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
            // A refusal without a text of its own is reported as loops that do not overlap, with
            // the path in front to show which row is meant.
            const std::string refusal =
                built.lastRefusal().empty() ? step.path + ": the loops do not overlap" : built.lastRefusal();
            warn("Error: The loop cannot be used.\n" + wxString::FromUTF8(refusal) +
                 "\nThe rows keep their previous values.");
            return;
        }
    }
    takeLoops(built, rowsInList);
}

// Turns the control's id back into a row: 9232 minus 9230 gives row 2.
void SettingsExhaustPanel::onFileChanged(wxFileDirPickerEvent& event)
{
    // A picked file waits for an RPM text or a preset, except in the row of a
    // loop whose recording did not load: the designer chose its recording
    // again, or another, and the row is whole at once.
    if (m_loops == nullptr)
        return;
    const int row = event.GetId() - kFilePickerId;
    // Three cases wait: an id outside the rows, a row beyond the end of the list, and a loop that
    // has its sound. The bounds are tested first, so the index is valid when hasSound is asked.
    if (row < 0 || row >= kLoopRowCount || static_cast<size_t>(row) >= m_loops->loops.size() ||
        m_loops->loops[static_cast<size_t>(row)].hasSound())
        return;
    applyLoopRows();
}

// Shared by all RPM texts. The old value is not compared, so leaving a field unchanged also
// rebuilds the list and stops playback.
void SettingsExhaustPanel::onTextEntry(wxFocusEvent& event)
{
    // The toolkit has to handle the loss of focus as well, so the event is passed on before any
    // early return.
    event.Skip();
    // The keyboard also leaves when the frame closes: the loop list may be gone.
    if (IsBeingDeleted())
        return;
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (text == nullptr)
        return;
    // An emptied field is set to 0 and this event rebuilds nothing; the 0 is read at the next
    // rebuild.
    if (text->GetValue().empty())
    {
        Logger::instance()->error("SettingsExhaustPanel: Invalid entry.\n");
        text->ChangeValue("0");
        return;
    }
    const int id = text->GetId();
    // One range covers the three id groups, 9200 to 9225, because root has the highest base id. A
    // new order of the base ids would need another test.
    if (id >= kRpmMinId && id < kRpmRootId + kLoopRowCount)
        applyLoopRows();
}

// Rewrites the gains from all sliders, so it need not find out which one moved. Loops, recordings
// and RPM ranges stay in place, which is why no rebuild is needed.
void SettingsExhaustPanel::onVolume(wxCommandEvent&)
{
    if (m_loops == nullptr)
        return;
    wxBusyCursor busy;
    // The exhaust plays on, and the new volume is heard at once.
    changePlayingLoopGains(this, [this] {
        // The list may be shorter or longer than the rows; the smaller count keeps both indexes
        // valid, and loops past the last row keep their gain.
        const size_t rows = std::min(m_loops->loops.size(), static_cast<size_t>(kLoopRowCount));
        for (size_t r = 0; r < rows; ++r)
            m_loops->loops[r].gain = gainFromSliderDb(m_rows[r].volumeSlider->GetValue());
    });
}

void SettingsExhaustPanel::onPresetRPMLoops(wxCommandEvent&)
{
    presetRpmLoops();
}

// Takes file presence, root and volume from the rows and lets planPresetRpms work out the ranges.
// The plan's actions write RPM texts and add loops to a separate list; the list in use is replaced
// when the plan is complete and every file was accepted.
void SettingsExhaustPanel::presetRpmLoops()
{
    if (m_loops == nullptr)
    {
        Logger::instance()->error("ExhaustLoopSettings not set\n");
        return;
    }
    wxBusyCursor busy;
    std::vector<PresetRowInput> rows(kLoopRowCount);
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        rows[r].hasFile = !m_rows[r].filePicker->GetPath().empty();
        rows[r].rpmRootText = m_rows[r].rpmRootText->GetValue().utf8_string();
        rows[r].gain = gainFromSliderDb(m_rows[r].volumeSlider->GetValue());
        rows[r].curveAlpha = kCurveAlpha;
    }
    const PresetPlan plan = planPresetRpms(rows);
    // With an invalid row 0 the list will not change, so the sound may play on.
    if (plan.outcome != PresetPlan::InvalidRow0)
        stopPlayback();
    // Built aside: when a file fails, the list and the rows stay as they were.
    SteadyLoopSettings built(m_loops->isEngine);
    std::vector<bool> rowsInList(kLoopRowCount, false);
    std::string refused;
    for (const PresetAction& action : plan.actions)
    {
        const ExhaustRowWidgets& row = m_rows[action.row];
        // Marked before the loop is tried. That is harmless, because a refusal returns below
        // before the marks are used.
        if (action.kind == PresetAction::AddLoop)
            rowsInList[action.row] = true;
        switch (action.kind)
        {
        case PresetAction::InvalidRow:
            Logger::instance()->log("onPresetRPMLoops: Invalid row %d\n", action.row);
            break;
        case PresetAction::SetRpmMin:
            // Range texts show at once and are read back by keepAgreedRows after a success; on the
            // failure paths below restoreAgreedRows replaces them.
            row.rpmMinText->ChangeValue(formatRpmText(action.value));
            break;
        case PresetAction::SetRpmMax:
            row.rpmMaxText->ChangeValue(formatRpmText(action.value));
            break;
        case PresetAction::AddLoop:
        {
            // Every file is tried, so the box names all that fail.
            const std::string path = row.filePicker->GetPath().utf8_string();
            if (!addPresetLoop(built, path, action.rpmMin, action.rpmMax, action.rpmRoot, action.gain,
                               action.curveAlpha, m_loops->missingRecordingReason(path) != nullptr))
                refused += "\n" + (built.lastRefusal().empty() ? path + ": the loops do not overlap"
                                                               : built.lastRefusal());
            break;
        }
        }
    }
    // Row 0 cannot be preset: the list stays as it is.
    if (plan.outcome == PresetPlan::InvalidRow0)
        return;
    // Refused files are tested before completeness, so they are named even when the plan is
    // incomplete as well.
    if (!refused.empty())
    {
        restoreAgreedRows();
        warn("Error: Failed to load files:" + wxString::FromUTF8(refused) + "\nThe loops stay as they were.");
        return;
    }
    // A preset that cannot make every range changes nothing either.
    if (plan.outcome != PresetPlan::Complete)
    {
        restoreAgreedRows();
        return;
    }
    takeLoops(built, rowsInList);
}

void SettingsExhaustPanel::onAddMultipleFiles(wxCommandEvent&)
{
    addMultipleFiles();
}

// Nothing changes when the dialog yields no files. Otherwise the files fill the rows from the top
// and the preset runs as if the button had been pressed.
void SettingsExhaustPanel::addMultipleFiles()
{
    if (!chooseLoopFiles(m_prompts, this, m_importedFiles))
        return;
    if (m_importedFiles.empty())
        return;
    // The rows are replaced below; a replacement that fails puts back those before it.
    const std::vector<RowValues> agreed = m_agreedRows;
    // reset records the empty rows as agreed, so the copy made above goes back right after it.
    reset();
    m_agreedRows = agreed;
    int r = 0;
    // The map is sorted by RPM: files for 3000 and 1500 go to row 1 and row 0. It must hold no
    // more entries than there are rows, since r indexes m_rows directly.
    for (const auto& [rpm, path] : m_importedFiles)
    {
        setPickerPath(m_rows[r].filePicker, wxString::FromUTF8(path));
        m_rows[r].rpmRootText->ChangeValue(formatRpmText(rpm));
        ++r;
    }
    // Reads the paths and roots back from the controls, so the rows have to be filled first.
    presetRpmLoops();
}
