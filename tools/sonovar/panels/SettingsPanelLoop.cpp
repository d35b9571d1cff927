/*
 * Creates the panel's controls in the constructor and moves values between a loop list and those
 * controls afterwards. Row r's controls sit at index r of the shared table from loopRowWidgets(),
 * and its play button and missing-recording line sit at the same index of two member vectors.
 * refreshFromSettings() first calls reset(), then fills the rows from the list and takes a
 * snapshot with keepAgreedRows(), which a failed edit later puts back. The snapshot therefore has
 * to follow the last change to the rows. The loop list itself is not written here.
 */
#include "sonovar/panels/SettingsPanelLoop.h"

#include "sonovar/panels/GainSlider.h"
#include "sonovar/panels/MissingRecordingLabel.h"
#include "sonovar/panels/PickerPath.h"
#include "sonovar/panels/logic/LoopRowRules.h"
#include "sonovar/panels/LoopPanelSupport.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/button.h>
#include <wx/filepicker.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

// Construction, layout and the rows shown from a loop list; the edits are in
// SettingsPanelLoopEdits.cpp, the estimate and loop chart in
// SettingsPanelLoopEstimate.cpp, the play panel's part in
// SettingsPanelLoopPlayback.cpp.

wxBEGIN_EVENT_TABLE(SettingsPanelLoop, wxScrolledWindow)
    EVT_BUTTON(SettingsPanelLoop::kAddFilesId, SettingsPanelLoop::onAddMultipleFiles)
wxEND_EVENT_TABLE()

namespace
{
constexpr int kBorder = 5;
constexpr int kScrollStep = 10;
// These limits go both to the volume slider and to gainToSliderDb, so the conversion and the
// control share one range in whole decibels.
constexpr int kVolumeMin = -15;
constexpr int kVolumeMax = 15;
// Narrow columns, so that a row fits beside the play panel on a screen 1600
// pixels wide; their headers wrap.
const wxSize kColumnSize(54, 20);
const wxSize kWideColumnSize(85, 20);
constexpr int kPickerWidth = 130;
// Between the cells of a row.
constexpr int kCellGap = 3;
constexpr int kPickerGap = 5;
}

SettingsPanelLoop::SettingsPanelLoop(wxWindow* parent, PlayPanelLight* playPanel, SteadyLoopSettings* engineLoops,
                                     IUserPrompts& prompts)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL),
      m_playPanel(playPanel),
      m_loops(engineLoops),
      m_prompts(prompts)
{
    // The outer sizer has to exist and be set before createControls(), which adds its own sizer to
    // it.
    m_sizer = new wxBoxSizer(wxVERTICAL);
    m_sizer->AddSpacer(15);
    SetSizer(m_sizer);
    createControls();
}

SettingsPanelLoop::~SettingsPanelLoop()
{
    // The row table points at this panel's controls: nobody may reach them
    // once they are gone.
    std::vector<LoopRowWidgets>& table = loopRowWidgets();
    // The table is shared by the whole process, so it is cleared only when its first picker is a
    // child of this panel. If a newer panel has refilled it, that panel's rows stay. The child
    // windows still exist at this point, because the base class destroys them after this body, so
    // GetParent() can be called.
    if (!table.empty() && table[0].filePicker != nullptr && table[0].filePicker->GetParent() == this)
        table.clear();
}

// Builds from top to bottom: preset button, header, import button, rows. The columns are aligned
// last, since that needs both the header cells and the finished row table.
void SettingsPanelLoop::createControls()
{
    wxBoxSizer* sizer = new wxBoxSizer(wxVERTICAL);
    m_sizer->Add(sizer, 0, wxEXPAND | wxALL, kBorder);

    m_presetButton = new wxButton(this, wxID_ANY, "Preset RPMs");
    m_presetButton->Bind(wxEVT_BUTTON, &SettingsPanelLoop::onPresetRPMLoops, this);
    sizer->Add(m_presetButton, 0, wxALL, kBorder);

    // The header's cells stand over the rows' columns from the volume on.
    std::vector<wxWindow*> header;
    wxBoxSizer* headerRow = new wxBoxSizer(wxHORIZONTAL);
    // Leaves 130 + 5 = 135 pixels empty over the file pickers, the same width and gap that
    // createRows() gives them, so the first header cell starts over the volume slider.
    headerRow->Add(kPickerWidth + kPickerGap, 10);
    for (const char* label : {"Volume (dB)", "RPM Root", "RPM Min", "RPM Max"})
    {
        wxStaticText* text =
            new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxSize(kColumnSize.x, -1));
        text->Wrap(kColumnSize.x);
        header.push_back(text);
    }
    for (const char* label : {"Curve Cross Point", "Estimated Frequency/RPM", "Volume/Pitch"})
    {
        wxStaticText* text =
            new wxStaticText(this, wxID_ANY, label, wxDefaultPosition, wxSize(kColumnSize.x, -1));
        text->Wrap(kColumnSize.x);
        header.push_back(text);
    }
    // Index 4 is "Curve Cross Point": the first loop pushed indices 0 to 3, and this is the first
    // label of the second. A label added before it shifts the index.
    header[4]->SetToolTip("Defines the intercept point of the asymmetrical crossfade curve shape. '0' =  Equal "
                          "power fade at intercept point of 50%.");
    m_bypassSoloRadio = new wxRadioButton(this, wxID_ANY, "Bypass Solo");
    // SetValue sends no event, so this starting choice does not run onBypassSolo or touch any
    // gain.
    m_bypassSoloRadio->SetValue(true);
    m_bypassSoloRadio->Bind(wxEVT_RADIOBUTTON, &SettingsPanelLoop::onBypassSolo, this);
    header.push_back(m_bypassSoloRadio);
    for (wxWindow* cell : header)
        headerRow->Add(cell, 0, wxALIGN_BOTTOM | wxRIGHT, kCellGap);
    sizer->Add(headerRow, 0, wxEXPAND | wxLEFT | wxRIGHT, kBorder);

    wxBoxSizer* importRow = new wxBoxSizer(wxHORIZONTAL);
    // This button is connected through the event table and not by Bind, so it has to keep the id
    // kAddFilesId.
    m_addFilesButton = new wxButton(this, kAddFilesId, "Add Multiple Audio Files");
    m_addFilesButton->SetToolTip(importTooltip("Tessaro_1500rpm_engine.wav"));
    importRow->Add(m_addFilesButton, 0, wxALL | wxALIGN_BOTTOM, kBorder);
    sizer->Add(importRow, 0, wxEXPAND);

    createRows(sizer);
    // The eight cells of a row are listed in the order of the eight header entries: four labels,
    // three labels, then the radio button. A new column has to be added to both lists at the same
    // position, and to the line built in createRows().
    std::vector<std::vector<wxWindow*>> cells;
    for (const LoopRowWidgets& row : loopRowWidgets())
        cells.push_back({row.volumeSlider, row.rpmRootText, row.rpmMinText, row.rpmMaxText, row.crossPointSlider,
                         row.estimateText, row.volumePitchText, row.soloRadio});
    alignColumns(header, cells);
    // A scrolled window scrolls only once it has a scroll rate, and FitInside() takes the
    // scrollable area from the sizer. It comes last so that the area includes the rows and their
    // aligned widths.
    SetScrollRate(kScrollStep, kScrollStep);
    FitInside();
}

// Replaces the whole shared table and both member vectors, so pointers read from an earlier table
// are no longer valid entries. The control ids are a base plus the row: the RPM Root text of row 3
// has id 9020 + 3 = 9023.
void SettingsPanelLoop::createRows(wxSizer* sizer)
{
    std::vector<LoopRowWidgets>& table = loopRowWidgets();
    table.assign(kLoopRowCount, LoopRowWidgets());
    m_playButtons.assign(kLoopRowCount, nullptr);
    m_missingLabels.assign(kLoopRowCount, nullptr);
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        LoopRowWidgets& row = table[r];
        wxBoxSizer* line = new wxBoxSizer(wxHORIZONTAL);

        row.filePicker = new wxFilePickerCtrl(this, kFilePickerId + r, wxEmptyString, "Choose an audio file",
                                              loopFileWildcard(), wxDefaultPosition, wxSize(kPickerWidth, -1));
        row.filePicker->SetToolTip(kLoopFormatTooltip);
        followPickerPath(row.filePicker);
        row.filePicker->Bind(wxEVT_FILEPICKER_CHANGED, &SettingsPanelLoop::onFileChanged, this);
        line->Add(row.filePicker, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kPickerGap);

        row.volumeSlider = new wxSlider(this, kVolumeId + r, 0, kVolumeMin, kVolumeMax, wxDefaultPosition,
                                        wxSize(70, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
        row.volumeSlider->Bind(wxEVT_SLIDER, &SettingsPanelLoop::onVolume, this);

        row.rpmRootText = new wxTextCtrl(this, kRpmRootId + r, wxEmptyString, wxDefaultPosition, kColumnSize,
                                         wxTE_PROCESS_ENTER);
        row.rpmMinText = new wxTextCtrl(this, kRpmMinId + r, wxEmptyString, wxDefaultPosition, kColumnSize,
                                        wxTE_PROCESS_ENTER);
        row.rpmMaxText = new wxTextCtrl(this, kRpmMaxId + r, wxEmptyString, wxDefaultPosition, kColumnSize,
                                        wxTE_PROCESS_ENTER);
        // An RPM text is taken when the keyboard focus leaves it, so a half-typed number does not
        // rebuild the list at each key.
        for (wxTextCtrl* text : {row.rpmRootText, row.rpmMinText, row.rpmMaxText})
            text->Bind(wxEVT_KILL_FOCUS, &SettingsPanelLoop::onTextEntry, this);

        // The slider holds whole numbers from -100 to 100; curveAlphaFromSlider and
        // sliderFromCurveAlpha convert between them and the loop's curveAlpha.
        row.crossPointSlider = new wxSlider(this, kCrossPointId + r, 0, -100, 100, wxDefaultPosition,
                                            wxSize(kColumnSize.x, -1), wxSL_HORIZONTAL | wxSL_VALUE_LABEL);
        row.crossPointSlider->Bind(wxEVT_SLIDER, &SettingsPanelLoop::onCrossPoint, this);

        row.estimateText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, kColumnSize,
                                          wxTE_READONLY);
        row.volumePitchText = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, kWideColumnSize,
                                             wxTE_READONLY);

        row.soloRadio = new wxRadioButton(this, wxID_ANY, "Solo");
        row.soloRadio->Bind(wxEVT_RADIOBUTTON, &SettingsPanelLoop::onSolo, this);

        for (wxWindow* cell : std::initializer_list<wxWindow*>{row.volumeSlider, row.rpmRootText, row.rpmMinText,
                                                               row.rpmMaxText, row.crossPointSlider, row.estimateText,
                                                               row.volumePitchText, row.soloRadio})
            line->Add(cell, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kCellGap);

        wxBoxSizer* playSizer = new wxBoxSizer(wxHORIZONTAL);
        // Wide enough for "Stop" as well.
        m_playButtons[r] =
            new wxToggleButton(this, wxID_ANY, "Play", wxDefaultPosition, wxSize(64, -1), wxBU_EXACTFIT);
        m_playButtons[r]->Bind(wxEVT_TOGGLEBUTTON, &SettingsPanelLoop::onPlayToggle, this);
        playSizer->Add(m_playButtons[r], 0, wxALL, kCellGap);
        line->Add(playSizer, 0, wxALIGN_CENTER_VERTICAL);

        // The line and its missing-recording text share a vertical box, so the text stands below
        // the controls and takes no part in the column widths.
        wxBoxSizer* rowBox = new wxBoxSizer(wxVERTICAL);
        rowBox->Add(line, 0, wxEXPAND);
        m_missingLabels[r] = createMissingRecordingLabel(this);
        rowBox->Add(m_missingLabels[r], 0, wxTOP, 2);
        sizer->Add(rowBox, 0, wxEXPAND | wxALL, kBorder);
    }
}

// ChangeValue and the sliders' SetValue send no change events, so emptying those controls does not
// start a rebuild. The snapshot is taken at the end: taken earlier, it would keep old values that
// a later failed edit would bring back.
void SettingsPanelLoop::reset()
{
    for (LoopRowWidgets& row : loopRowWidgets())
    {
        setPickerPath(row.filePicker, wxEmptyString);
        row.volumeSlider->SetValue(0);
        for (wxTextCtrl* text : {row.rpmMinText, row.rpmMaxText, row.rpmRootText, row.estimateText,
                                 row.volumePitchText})
            text->ChangeValue(wxEmptyString);
        row.crossPointSlider->SetValue(0);
    }
    showMissingRecordings(nullptr);
    forgetDesignerGains();
    keepAgreedRows();
}

void SettingsPanelLoop::showMissingRecordings(const SteadyLoopSettings* loops)
{
    // The leading :: picks the free function instead of this member of the same name. A true
    // result leads to a new layout, because a line that appears or disappears changes the row's
    // height and with it the area to scroll.
    if (::showMissingRecordings(m_missingLabels, loops))
    {
        Layout();
        FitInside();
    }
}

void SettingsPanelLoop::refreshFromSettings(const SteadyLoopSettings& loops)
{
    reset();
    std::vector<LoopRowWidgets>& table = loopRowWidgets();
    // Loop i always goes to row i. A loop without a name leaves its row empty instead of moving
    // later loops up: with names at 0 and 2, rows 0 and 2 are filled and row 1 stays blank.
    for (size_t i = 0; i < loops.loops.size() && i < table.size(); ++i)
    {
        const LoopData& loop = loops.loops[i];
        if (loop.name.empty())
            continue;
        LoopRowWidgets& row = table[i];
        setPickerPath(row.filePicker, wxString::FromUTF8(loop.name));
        // The slider holds whole decibels, so it may show slightly less detail than the stored
        // gain. The loop's gain is not changed here, but a later rebuild takes it from the slider.
        row.volumeSlider->SetValue(gainToSliderDb(loop.gain, kVolumeMin, kVolumeMax, DbRounding::Truncate));
        row.rpmMinText->ChangeValue(formatRpmText(loop.rpmMin));
        row.rpmMaxText->ChangeValue(formatRpmText(loop.rpmMax));
        row.rpmRootText->ChangeValue(formatRpmText(loop.rpmRoot));
        row.crossPointSlider->SetValue(sliderFromCurveAlpha(loop.curveAlpha));
    }
    showMissingRecordings(&loops);
    // reset() has already taken a snapshot of empty rows. This second one replaces it with the
    // loaded values, which a failed edit then restores.
    keepAgreedRows();
    findFundamentalFrequencySteadySound();
    showLoopsInSpectrumView();
    setPlayRange();
}

// UTF-8 matches how loop names are turned into picker paths in refreshFromSettings(), so a path
// with non-ASCII characters comes back as the same text.
std::string SettingsPanelLoop::rowPath(int row) const
{
    return getRow(row).filePicker->GetPath().utf8_string();
}

void SettingsPanelLoop::warn(const wxString& text)
{
    m_prompts.showMessage(text, "Warning", wxICON_WARNING, this);
}
