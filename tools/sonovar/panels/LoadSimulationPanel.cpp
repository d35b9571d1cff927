/*
 * Builds the controls for one load simulation, connects them to their handlers and fills them from
 * the settings, with a LoadSimulationEditor holding the state behind them. The constructor makes
 * the sizer and the editor, then the sections, then the bindings, and only then resets, because
 * binding and resetting dereference the controls. Both reset and refreshFromSettings put the
 * general controls back to their defaults and finish with showEditor, after the editor itself is
 * up to date. Inside a scrolled page, relayout sizes the panel to the page's width, at
 * construction and again whenever the page changes size.
 */
#include "sonovar/panels/LoadSimulationPanel.h"

#include "sonovar/panels/GainSlider.h"
#include "sonovar/panels/WrappedRows.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/gbsizer.h>
#include <wx/radiobut.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <cmath>

// Construction and layout of the panel; the handlers are in LoadSimulationPanelEvents.cpp,
// the showing of the editor's state in LoadSimulationPanelShow.cpp.

namespace
{
constexpr int kBorder = 4;
constexpr int kSliderHeight = 150;
constexpr int kBandWidth = 36;
constexpr int kLoadTextWidth = 60;
constexpr int kRadioWidth = 60;  // "-100" beside the button
constexpr int kCrossoverTextWidth = 80;
// The inverse style puts the highest value at the top of a vertical slider, where wxWidgets would
// otherwise put the lowest.
constexpr long kSliderStyle = wxSL_VERTICAL | wxSL_INVERSE | wxSL_VALUE_LABEL;

// The distortion types the band choices offer (of the processor's nine, the two cubic
// curves are not offered) and the waveforms the oscillator choice offers (not "EXPONENT").
const char* const kDistortionTypeNames[] = {"SINUS",      "ARCTAN",     "HARDCLIP", "FUZZYMOUTH",
                                            "INYOURFUZZ", "FUZZYBOOTS", "SMOOTH"};
// The position in the list is the number in the settings: refreshFromSettings selects
// live.waveform directly, and the band types likewise. A new name may only go where its number
// fits, and the counts 4 and 7 are repeated where the choices are built and in
// refreshFromSettings.
const char* const kWaveformNames[] = {"TRIANGLE", "SINUS", "SAWTOOTH", "SQUARE"};

wxStaticText* title(wxWindow* parent, const wxString& text)
{
    // The bold font before the text, so that the label is measured in bold.
    wxStaticText* label = new wxStaticText(parent, wxID_ANY, wxEmptyString);
    label->SetFont(label->GetFont().Bold());
    label->SetLabel(text);
    // Takes the size of the bold label as the control's minimum, so a sizer does not keep the size
    // of the empty text.
    label->SetInitialSize();
    return label;
}

// A row of the panel that goes on in further lines where the page is narrower.
wxWrapSizer* wrappedRow(wxSizer* panelSizer, int border)
{
    wxWrapSizer* row = new wxWrapSizer(wxHORIZONTAL);
    // Expanding gives the row the full width of the panel, and that width decides where it wraps.
    panelSizer->Add(row, 0, wxEXPAND | wxALL, border);
    return row;
}

// A label above its control.
wxBoxSizer* labelled(wxWindow* parent, const wxString& text, wxWindow* control)
{
    // The text belongs to the parent window, as a sizer is no window itself; the control must have
    // been created with the same parent.
    wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALIGN_CENTER_HORIZONTAL | wxBOTTOM, kBorder);
    column->Add(control, 0, wxALIGN_CENTER_HORIZONTAL);
    return column;
}

// A label beside its control.
wxBoxSizer* beside(wxWindow* parent, const wxString& text, wxWindow* control)
{
    wxBoxSizer* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(new wxStaticText(parent, wxID_ANY, text), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder);
    row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
    return row;
}

// As wide as the slider needs: its value shows beside the knob, which would
// cover it in a narrower one.
wxSlider* verticalSlider(wxWindow* parent, int id, int value, int low, int high)
{
    return new wxSlider(parent, id, value, low, high, wxDefaultPosition, wxSize(-1, kSliderHeight), kSliderStyle);
}

// A value truncated to a whole number, as the texts show it.
wxString wholeText(float value)
{
    // A NaN would pass through the clamp unchanged, and converting it to an integer is undefined.
    if (!std::isfinite(value))
        return "0";
    // Clamped before the conversion, so that 1e12 shows 2147483647 instead of overflowing where
    // long has 32 bits. The limits are doubles because a float cannot hold 2147483647. Truncation
    // goes towards zero: 119.9 shows "119" and -0.7 shows "0".
    const double whole = std::trunc(std::clamp(static_cast<double>(value), -2147483648.0, 2147483647.0));
    return wxString::Format("%ld", static_cast<long>(whole));
}

wxChoice* choiceOf(wxWindow* parent, const char* const* names, int count)
{
    wxArrayString items;
    for (int i = 0; i < count; ++i)
        items.Add(names[i]);
    return new wxChoice(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, items);
}
}

LoadSimulationPanel::LoadSimulationPanel(wxWindow* parent, LoadSimulationRuntimeSettings* live,
                                         LoadSimulationProcessor* processor, IUserPrompts& prompts,
                                         const std::string& presetsPath, const std::string& shippedPresetsPath)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL), m_prompts(prompts)
{
    // The sections append to this sizer in the order they are created, so it has to exist before
    // the first of them.
    m_mainSizer = new wxBoxSizer(wxVERTICAL);
    m_mainSizer->AddSpacer(15);
    // The presets are read as the equalizer section is built.
    m_editor = std::make_unique<LoadSimulationEditor>(live, processor, presetsPath, shippedPresetsPath);
    createGeneralSection();
    // Needs the controls of every section. It comes before reset() without setting off handlers,
    // since setting a value from code sends no event of the kinds bound here.
    bindControls();
    reset();
    SetSizer(m_mainSizer);
    // The panel follows the width of the page, so it listens to the page's size events and not to
    // its own. Under another kind of parent nothing is bound, and relayout only lays out the
    // panel.
    if (auto* page = dynamic_cast<wxScrolledWindow*>(GetParent()))
        page->Bind(wxEVT_SIZE, &LoadSimulationPanel::onPageSize, this);
    // After SetSizer, because Layout() works with the sizer the window has been given.
    relayout();
    // Reading the presets may have replaced a file that did not parse.
    reportKeptPresetsCopy();
}

LoadSimulationPanel::~LoadSimulationPanel()
{
    // Unbound before anything is taken apart, so that no size event of the page can start a
    // relayout of a half destroyed panel.
    if (auto* page = dynamic_cast<wxScrolledWindow*>(GetParent()))
        page->Unbind(wxEVT_SIZE, &LoadSimulationPanel::onPageSize, this);
    m_detached = true;
    // Destroyed here and not left to the base class, whose destructor runs after m_editor and the
    // other members are gone: a control may still send an event, such as the loss of focus, while
    // it is destroyed.
    DestroyChildren();
    // Last, when no control is left that could change a preset.
    m_editor->writePresets();
}

// Each row wraps onto further lines in a narrow page (the panel's sizer informs
// its rows of the width it lays them out in); the page scrolls down over them.
void LoadSimulationPanel::createGeneralSection()
{
    // Controls are created in the order they are shown, since the Tab key follows the order of
    // creation.
    m_muteBox = new wxCheckBox(this, wxID_ANY, "Mute");
    m_mainSizer->Add(m_muteBox, 0, wxALL, kBorder * 2);
    m_mainSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder * 2);

    m_mainSizer->Add(title(this, "General Configurations"), 0, wxALL, kBorder * 2);
    wxWrapSizer* gains = wrappedRow(m_mainSizer, kBorder);
    // refreshFromSettings holds the gains in the same -15 to 15 when it sets these two sliders; a
    // changed range has to change in both places.
    m_inputGain = verticalSlider(this, wxID_ANY, 0, -15, 15);
    m_outputGain = verticalSlider(this, wxID_ANY, 0, -15, 15);
    gains->Add(labelled(this, "Input Gain (dB)", m_inputGain), 0, wxALL, kBorder);
    gains->Add(labelled(this, "Output Gain (dB)", m_outputGain), 0, wxALL, kBorder);
    m_invertWet = new wxCheckBox(this, wxID_ANY, "Invert Wet");
    gains->Add(m_invertWet, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);

    // The order of these calls is the order of the sections down the page. Two headings occur
    // twice: the first of each pair holds the settings that refreshFromSettings fills itself, the
    // second comes after the choice of a load point.
    createOscillatorFadeSection();
    createDistortionSettingsSection();
    createLoadPointSection();
    createVolumeOscillatorSection();
    createEqualizerSection();
    createPointDistortionSection();
}

void LoadSimulationPanel::createOscillatorFadeSection()
{
    m_mainSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder * 2);
    m_mainSizer->Add(title(this, "Volume Oscillator"), 0, wxALL, kBorder * 2);
    wxWrapSizer* row = wrappedRow(m_mainSizer, kBorder);
    m_waveform = choiceOf(this, kWaveformNames, 4);
    row->Add(beside(this, "Waveform", m_waveform), 0, wxALL, kBorder);
    // Ids, labels and m_fadeTexts share one index: 0 start, 1 end, 2 minimum scale.
    // refreshFromSettings lists its values in the same order.
    const int ids[] = {kFadeStartTextId, kFadeEndTextId, kFadeMinScaleTextId};
    const char* const labels[] = {"Fade Start RPM", "Fade End RPM", "Fade Min Scale (%)"};
    for (int i = 0; i < 3; ++i)
    {
        m_fadeTexts[i] = new wxTextCtrl(this, ids[i], "0", wxDefaultPosition, wxSize(kCrossoverTextWidth, -1),
                                        wxTE_PROCESS_ENTER);
        row->Add(beside(this, labels[i], m_fadeTexts[i]), 0, wxALL, kBorder);
    }
}

void LoadSimulationPanel::createDistortionSettingsSection()
{
    m_mainSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder * 2);
    m_mainSizer->Add(title(this, "Multi-Band Distortion"), 0, wxALL, kBorder * 2);
    wxWrapSizer* crossovers = wrappedRow(m_mainSizer, kBorder);
    // Index 0 is the upper limit of the low band and index 1 that of the middle band, as
    // refreshFromSettings fills them.
    const int ids[] = {kLowMidTextId, kMidHighTextId};
    const char* const labels[] = {"Low/Mid (Hz)", "Mid/High (Hz)"};
    for (int i = 0; i < 2; ++i)
    {
        m_crossoverTexts[i] = new wxTextCtrl(this, ids[i], "0", wxDefaultPosition, wxSize(kCrossoverTextWidth, -1),
                                             wxTE_PROCESS_ENTER);
        crossovers->Add(beside(this, labels[i], m_crossoverTexts[i]), 0, wxALL, kBorder);
    }

    wxWrapSizer* types = wrappedRow(m_mainSizer, kBorder);
    const char* const typeLabels[] = {"Low Band Type", "Mid Band Type", "High Band Type"};
    for (int i = 0; i < 3; ++i)
    {
        m_bandTypes[i] = choiceOf(this, kDistortionTypeNames, 7);
        // A choice shows nothing until an entry is selected.
        m_bandTypes[i]->SetSelection(0);
        types->Add(labelled(this, typeLabels[i], m_bandTypes[i]), 0, wxALL, kBorder);
    }
    m_distortionBefore = new wxCheckBox(this, wxID_ANY, "Apply Distortion Before EQ");
    m_mainSizer->Add(m_distortionBefore, 0, wxALL, kBorder * 2);
}

// The deceleration rows with the default row, and the acceleration rows: two
// blocks side by side, or one above the other in a narrow page.
void LoadSimulationPanel::createLoadPointSection()
{
    m_mainSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder * 2);
    m_mainSizer->Add(title(this, "Load Factor Points Configurations (%)"), 0, wxALL, kBorder * 2);
    wxWrapSizer* blocks = wrappedRow(m_mainSizer, kBorder * 2);
    // Two grids and not one, so that a narrow page moves the whole acceleration block below and
    // never splits it. Both use the same lines: 0 heading, 1 texts, 2 the selection label or its
    // gap, 3 radio buttons.
    wxGridBagSizer* deceleration = new wxGridBagSizer(kBorder, kBorder);
    wxGridBagSizer* acceleration = new wxGridBagSizer(kBorder, kBorder);
    // Spans the columns before the default row's, which therefore stands without a heading of its
    // own.
    deceleration->Add(new wxStaticText(this, wxID_ANY, "Deceleration"), wxGBPosition(0, 0), wxGBSpan(1, defaultRow),
                      wxALIGN_LEFT);
    // The rows after the default one: 11 rows with the default at index 5 would leave 5.
    const int accelerationRows = rowCount - defaultRow - 1;
    acceleration->Add(new wxStaticText(this, wxID_ANY, "Acceleration"), wxGBPosition(0, 0),
                      wxGBSpan(1, accelerationRows), wxALIGN_RIGHT);
    wxStaticText* selection = new wxStaticText(this, wxID_ANY, "Load Factor Point Selection");
    deceleration->Add(selection, wxGBPosition(2, 0), wxGBSpan(1, defaultRow + 1));
    // Keeps the acceleration radios on the line of the others.
    acceleration->Add(0, selection->GetBestSize().y, wxGBPosition(2, 0));
    // Made texts first, radios after: the keyboard goes through the texts, then the radios.
    const auto place = [&](wxWindow* control, int row, int line) {
        // Rows up to the default keep their number as the column. The later ones start again at 0
        // in their own grid, so row defaultRow + 1 lands in column 0.
        wxGridBagSizer* block = row <= defaultRow ? deceleration : acceleration;
        block->Add(control, wxGBPosition(line, row <= defaultRow ? row : row - defaultRow - 1));
    };
    for (int row = 0; row < rowCount; ++row)
    {
        // A fixed row shows its value but takes no typing, and bindControls gives its text no
        // handler.
        const bool fixed = !LoadPointRows::isEditable(row);
        // The ids run on from kFirstLoadTextId by row, and those of the radio buttons from
        // kFirstRadioId, so an id less the first one is the row. Both ranges need rowCount free
        // ids.
        m_loadTexts[row] = new wxTextCtrl(this, kFirstLoadTextId + row, wxEmptyString, wxDefaultPosition,
                                          wxSize(kLoadTextWidth, -1), fixed ? wxTE_READONLY : wxTE_PROCESS_ENTER);
        place(m_loadTexts[row], row, 1);
    }
    for (int row = 0; row < rowCount; ++row)
    {
        // Only the first button opens a group and the following ones join it, so one point is
        // selected across both blocks although they lie in different grids. A radio button created
        // between them with wxRB_GROUP would split the selection in two.
        m_loadRadios[row] = new wxRadioButton(this, kFirstRadioId + row, wxEmptyString, wxDefaultPosition,
                                              wxSize(kRadioWidth, -1), row == 0 ? wxRB_GROUP : 0);
        place(m_loadRadios[row], row, 3);
    }
    blocks->Add(deceleration, 0, wxRIGHT, kBorder);
    blocks->Add(acceleration, 0);
}

void LoadSimulationPanel::createVolumeOscillatorSection()
{
    m_mainSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder * 2);
    m_mainSizer->Add(title(this, "Volume Oscillator"), 0, wxALL, kBorder * 2);
    wxWrapSizer* row = wrappedRow(m_mainSizer, kBorder);
    // The level of the oscillator. Its waveform and fade are in createOscillatorFadeSection, and
    // only those are touched by resetControls.
    m_amplitudeText = new wxTextCtrl(this, kAmplitudeTextId, "0", wxDefaultPosition, wxSize(kCrossoverTextWidth, -1),
                                     wxTE_PROCESS_ENTER);
    m_offsetText = new wxTextCtrl(this, kOffsetTextId, "0", wxDefaultPosition, wxSize(kCrossoverTextWidth, -1),
                                  wxTE_PROCESS_ENTER);
    row->Add(beside(this, "Amplitude (dB)", m_amplitudeText), 0, wxALL, kBorder);
    row->Add(beside(this, "Offset (dB)", m_offsetText), 0, wxALL, kBorder);
    m_oscillatorSolo = new wxCheckBox(this, wxID_ANY, "Solo");
    m_oscillatorMute = new wxCheckBox(this, wxID_ANY, "Mute");
    row->Add(m_oscillatorSolo, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    row->Add(m_oscillatorMute, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
}

void LoadSimulationPanel::createEqualizerSection()
{
    m_mainSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder * 2);
    wxWrapSizer* heading = wrappedRow(m_mainSizer, kBorder * 2);
    heading->Add(title(this, "Equalizer"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder * 4);
    m_equalizerSolo = new wxCheckBox(this, wxID_ANY, "Solo");
    m_equalizerMute = new wxCheckBox(this, wxID_ANY, "Mute");
    heading->Add(m_equalizerSolo, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    heading->Add(m_equalizerMute, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);

    // The column's labels, then the band rows side by side, on as many lines as
    // the page's width needs.
    wxWrapSizer* bands = wrappedRow(m_mainSizer, kBorder * 2);
    wxBoxSizer* names = new wxBoxSizer(wxVERTICAL);
    wxStaticText* frequencyName = new wxStaticText(this, wxID_ANY, "Freq. (Hz)");
    names->Add(frequencyName, 0, wxALIGN_RIGHT);
    // Takes the spare height of the column, which pushes "Q" down to the line of the quality
    // values. The border of 150 / 2 - 10 = 65 pixels brings the label near the middle of the
    // sliders.
    names->Add(new wxStaticText(this, wxID_ANY, "Gain (dB)"), 1, wxALIGN_RIGHT | wxTOP, kSliderHeight / 2 - 10);
    names->Add(new wxStaticText(this, wxID_ANY, "Q"), 0, wxALIGN_RIGHT);
    // As far apart from the line below as the band columns.
    bands->Add(names, 0, wxEXPAND | wxRIGHT | wxBOTTOM, kBorder * 3);
    for (BandRow& row : m_bandRows)
    {
        wxBoxSizer* column = new wxBoxSizer(wxVERTICAL);
        // Without autoresize a label keeps its 36 pixels when its text changes, so the columns do
        // not shift as other frequencies are shown; the text is centred in that width instead.
        const long labelStyle = wxALIGN_CENTRE_HORIZONTAL | wxST_NO_AUTORESIZE;
        row.frequency = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kBandWidth, -1),
                                         labelStyle);
        // The limits come from the editor, so the slider cannot offer a gain outside the editor's
        // own range.
        row.gain =
            verticalSlider(this, wxID_ANY, 0, LoadSimulationEditor::bandGainMin, LoadSimulationEditor::bandGainMax);
        row.quality = new wxStaticText(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(kBandWidth, -1),
                                       labelStyle);
        // A size smaller, so that "12.6k" and "16.0k" side by side keep a gap.
        row.frequency->SetFont(row.frequency->GetFont().Smaller());
        row.quality->SetFont(row.quality->GetFont().Smaller());
        column->Add(row.frequency, 0, wxALIGN_CENTER_HORIZONTAL);
        column->Add(row.gain, 0, wxALIGN_CENTER_HORIZONTAL);
        column->Add(row.quality, 0, wxALIGN_CENTER_HORIZONTAL);
        // Apart from the line below, whose frequencies would read as this line's.
        bands->Add(column, 0, wxBOTTOM, kBorder * 3);
    }

    wxWrapSizer* buttons = wrappedRow(m_mainSizer, kBorder);
    m_saveButton = new wxButton(this, wxID_ANY, "Save");
    m_copyButton = new wxButton(this, wxID_ANY, "Copy");
    m_pasteButton = new wxButton(this, wxID_ANY, "Paste");
    m_reloadButton = new wxButton(this, wxID_ANY, "Reload Presets");
    m_zeroGainButton = new wxButton(this, wxID_ANY, "Zero Gain");
    for (wxButton* button : {m_saveButton, m_copyButton, m_pasteButton, m_reloadButton, m_zeroGainButton})
        buttons->Add(button, 0, wxALL, kBorder);

    // Created without entries. Read-only means that a preset can be picked from the list but no
    // name typed.
    m_presetCombo = new wxComboBox(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1), 0, nullptr,
                                   wxCB_READONLY);
    m_mainSizer->Add(beside(this, "Select Preset:", m_presetCombo), 0, wxALL, kBorder * 2);
}

void LoadSimulationPanel::createPointDistortionSection()
{
    m_mainSizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxALL, kBorder * 2);
    wxWrapSizer* heading = wrappedRow(m_mainSizer, kBorder * 2);
    heading->Add(title(this, "Multi-Band Distortion"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, kBorder * 4);
    m_distortionSolo = new wxCheckBox(this, wxID_ANY, "Solo");
    m_distortionMute = new wxCheckBox(this, wxID_ANY, "Mute");
    heading->Add(m_distortionSolo, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);
    heading->Add(m_distortionMute, 0, wxALIGN_CENTER_VERTICAL | wxALL, kBorder);

    wxWrapSizer* sliders = wrappedRow(m_mainSizer, kBorder);
    // As with the band types, index 0 is the low band, 1 the middle and 2 the high one.
    const int ids[] = {kLowBandSliderId, kMidBandSliderId, kHighBandSliderId};
    const char* const labels[] = {"Low Band (%)", "Mid Band (%)", "High Band (%)"};
    for (int i = 0; i < 3; ++i)
    {
        m_driveSliders[i] = verticalSlider(this, ids[i], 0, 0, 100);
        sliders->Add(labelled(this, labels[i], m_driveSliders[i]), 0, wxALL, kBorder);
    }
    // Starts fully wet: 100 percent wet and 0 percent dry.
    m_wet = verticalSlider(this, kWetSliderId, 100, 0, 100);
    m_dry = verticalSlider(this, kDrySliderId, 0, 0, 100);
    m_volume = verticalSlider(this, kVolumeSliderId, 0, -15, 15);
    sliders->Add(labelled(this, "Wet (%)", m_wet), 0, wxALL, kBorder);
    sliders->Add(labelled(this, "Dry (%)", m_dry), 0, wxALL, kBorder);
    sliders->Add(labelled(this, "Volume (dB)", m_volume), 0, wxALL, kBorder);
    m_mainSizer->AddSpacer(15);
}

// Controls of one kind share a handler, so a handler bound in a loop has to find out from its
// event which control was used.
void LoadSimulationPanel::bindControls()
{
    m_muteBox->Bind(wxEVT_CHECKBOX, &LoadSimulationPanel::onMute, this);
    for (wxSlider* slider : {m_inputGain, m_outputGain})
        slider->Bind(wxEVT_SLIDER, &LoadSimulationPanel::onGainSlider, this);
    for (wxCheckBox* box : {m_invertWet, m_distortionBefore})
        box->Bind(wxEVT_CHECKBOX, &LoadSimulationPanel::onFlagBox, this);
    for (wxChoice* choice : m_bandTypes)
        choice->Bind(wxEVT_CHOICE, &LoadSimulationPanel::onBandType, this);
    m_waveform->Bind(wxEVT_CHOICE, &LoadSimulationPanel::onWaveform, this);
    // Bound to the loss of focus and not to each change of the text, so a half typed number is not
    // taken as a value.
    for (wxTextCtrl* text : m_crossoverTexts)
        text->Bind(wxEVT_KILL_FOCUS, &LoadSimulationPanel::onTextEntry, this);
    for (wxTextCtrl* text : m_fadeTexts)
        text->Bind(wxEVT_KILL_FOCUS, &LoadSimulationPanel::onTextEntry, this);
    for (int row = 0; row < rowCount; ++row)
    {
        // Every row can be selected, but only an editable one can change its load.
        if (LoadPointRows::isEditable(row))
            m_loadTexts[row]->Bind(wxEVT_KILL_FOCUS, &LoadSimulationPanel::onLoadPointText, this);
        m_loadRadios[row]->Bind(wxEVT_RADIOBUTTON, &LoadSimulationPanel::onSelectLoadPoint, this);
    }
    for (wxTextCtrl* text : {m_amplitudeText, m_offsetText})
        text->Bind(wxEVT_KILL_FOCUS, &LoadSimulationPanel::onDecibelText, this);
    for (wxSlider* slider : m_driveSliders)
        slider->Bind(wxEVT_SLIDER, &LoadSimulationPanel::onDriveSlider, this);
    for (wxSlider* slider : {m_wet, m_dry})
        slider->Bind(wxEVT_SLIDER, &LoadSimulationPanel::onWetDrySlider, this);
    m_volume->Bind(wxEVT_SLIDER, &LoadSimulationPanel::onVolumeSlider, this);
    for (BandRow& row : m_bandRows)
        row.gain->Bind(wxEVT_SLIDER, &LoadSimulationPanel::onBandGain, this);
    m_reloadButton->Bind(wxEVT_BUTTON, &LoadSimulationPanel::onReloadPresets, this);
    m_saveButton->Bind(wxEVT_BUTTON, &LoadSimulationPanel::onSavePreset, this);
    m_presetCombo->Bind(wxEVT_COMBOBOX, &LoadSimulationPanel::onSelectPreset, this);
    m_copyButton->Bind(wxEVT_BUTTON, &LoadSimulationPanel::onCopyRows, this);
    m_pasteButton->Bind(wxEVT_BUTTON, &LoadSimulationPanel::onPasteRows, this);
    m_zeroGainButton->Bind(wxEVT_BUTTON, &LoadSimulationPanel::onZeroGain, this);
    // The solo and mute boxes of the three sections. The panel's own m_muteBox is not among them:
    // it goes to onMute.
    for (wxCheckBox* box : {m_equalizerSolo, m_equalizerMute, m_distortionSolo, m_distortionMute, m_oscillatorSolo,
                            m_oscillatorMute})
        box->Bind(wxEVT_CHECKBOX, &LoadSimulationPanel::onAuditionBox, this);
}

// Covers only the general controls, not those of the load point or the equalizer; both callers go
// on to showEditor. ChangeValue is used because SetValue on a text would send a text event.
void LoadSimulationPanel::resetControls()
{
    m_waveform->SetSelection(0);
    for (wxTextCtrl* text : m_fadeTexts)
        text->ChangeValue("0");
    m_invertWet->SetValue(false);
    m_distortionBefore->SetValue(false);
    m_inputGain->SetValue(0);
    m_outputGain->SetValue(0);
    for (wxTextCtrl* text : m_crossoverTexts)
        text->ChangeValue("0");
    for (wxChoice* choice : m_bandTypes)
        choice->SetSelection(0);
}

void LoadSimulationPanel::reset()
{
    resetControls();
    // The editor is reset before showEditor, which would otherwise show the state from before.
    m_editor->reset();
    showEditor();
}

void LoadSimulationPanel::refreshFromSettings()
{
    // The editor takes up the settings first, so that showEditor at the end does not show the
    // previous ones.
    m_editor->refreshFromSettings();
    resetControls();
    const LoadSimulationRuntimeSettings& live = m_editor->getLive();
    m_distortionBefore->SetValue(live.distortionBeforeEqualizer);
    m_invertWet->SetValue(live.invertWet);
    // Rounded to the nearest dB: a gain of 2 is 6.02 dB and shows 6, a gain of 10 is 20 dB and
    // stops at 15, and a gain of 0 shows -15.
    m_inputGain->SetValue(gainToSliderDb(live.inputGain, -15, 15, DbRounding::Nearest));
    m_outputGain->SetValue(gainToSliderDb(live.outputGain, -15, 15, DbRounding::Nearest));
    const float crossovers[] = {live.lowMaxFrequency, live.midMaxFrequency};
    for (int i = 0; i < 2; ++i)
        m_crossoverTexts[i]->ChangeValue(wholeText(crossovers[i]));
    // A type outside 0 to 6 shows as the first entry, "SINUS". Only the control is set here, so
    // the live settings keep their number.
    const int types[] = {live.lowType, live.midType, live.highType};
    for (int i = 0; i < 3; ++i)
        m_bandTypes[i]->SetSelection(types[i] >= 0 && types[i] < 7 ? types[i] : 0);
    // A waveform the choice does not offer ("EXPONENT") shows no selection and stays as
    // it is until one is chosen.
    m_waveform->SetSelection(live.waveform >= 0 && live.waveform < 4 ? live.waveform : wxNOT_FOUND);
    // The scale is stored as a factor and shown in percent. It is rounded before wholeText cuts
    // off the fraction: 0.256 shows 26, where cutting alone would give 25.
    const float fades[] = {live.fadeStartRpm, live.fadeEndRpm, std::round(live.fadeMinScale * 100.0f)};
    for (int i = 0; i < 3; ++i)
        m_fadeTexts[i]->ChangeValue(wholeText(fades[i]));
    showEditor();
}

void LoadSimulationPanel::resetAudition()
{
    // Leaves the general controls as they are, unlike reset, and shows only what the editor holds.
    m_editor->resetAudition();
    showEditor();
}

// In its scrolled page the panel is as wide as the page shows (its rows wrap to
// that width), though never narrower than its widest row allows, and as tall as
// its rows are then; the page scrolls over exactly that.
void LoadSimulationPanel::relayout()
{
    auto* page = dynamic_cast<wxScrolledWindow*>(GetParent());
    // Sizing the panel or the page below can send the page a size event, which leads back here
    // through onPageSize. The flag makes that inner call a plain layout instead of a second
    // fitting inside the first.
    if (page == nullptr || m_fitting)
    {
        Layout();
        return;
    }
    m_fitting = true;
    // Depends on the rows alone and not on the page, so one measurement serves both passes.
    const int narrowest = narrowestWidth(m_mainSizer);
    // A scroll bar that comes or goes with the new height changes the width shown.
    for (int pass = 0; pass < 2; ++pass)
    {
        // With 800 pixels shown, the new height may bring up a scroll bar that leaves 785; the
        // second pass then fits the rows to 785. It stops at two passes, because a bar that is
        // needed at one width and not at the other would keep the loop going.
        const int shown = page->GetClientSize().x;
        const int width = std::max(shown, narrowest);
        // The height follows from the width, as a narrower panel wraps its rows onto more lines.
        const wxSize size(width, heightAtWidth(m_mainSizer, width));
        SetSize(size);
        Layout();
        // The page scrolls over its virtual size, so this is what makes a scroll bar come or go;
        // the width is compared only afterwards.
        page->SetVirtualSize(size);
        if (page->GetClientSize().x == shown)
            break;
    }
    m_fitting = false;
}

void LoadSimulationPanel::onPageSize(wxSizeEvent& event)
{
    // Lets the page's own handling of the event run as well, which the binding would otherwise cut
    // off.
    event.Skip();
    // At once, while GTK allocates the page: the controls take their places in
    // the same pass, not a frame later.
    relayout();
}
