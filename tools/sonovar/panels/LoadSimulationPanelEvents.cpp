/*
 * Turns the events of the panel's controls into calls on m_editor, then brings the controls back
 * in line with the editor's state. A handler finds its control from the event's object or window
 * id, reads the value and passes it on. Where an edit can change other controls, showEditor
 * follows; plain sliders, flag boxes and choices skip it, as they already show their value. Texts
 * are taken over when they lose the focus, and those handlers stop early once m_detached is set.
 * Pasting the equalizer and saving a preset first ask through m_prompts.
 */
#include "sonovar/panels/LoadSimulationPanel.h"

#include "base/Logger.h"
#include "sonovar/panels/NumberText.h"
#include "sonovar/prompts/IUserPrompts.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <cstdlib>

// What the controls' events do: each handler hands its control's value to the editor and
// shows what changed.

namespace
{
using Band = LoadSimulationEditor::DistortionBand;
using Fade = LoadSimulationEditor::Fade;

// A crossover frequency text: a number not at or above 0 becomes 0 (and so does its
// text); an empty text counts as 0.
// The value of the slider or box that sent an event.
int sliderValue(const wxCommandEvent& event)
{
    // The cast gives null when the sender is no slider, and the number carried by the event is
    // used instead.
    const wxSlider* slider = dynamic_cast<const wxSlider*>(event.GetEventObject());
    return slider != nullptr ? slider->GetValue() : event.GetInt();
}

bool boxTicked(const wxCommandEvent& event)
{
    const wxCheckBox* box = dynamic_cast<const wxCheckBox*>(event.GetEventObject());
    return box != nullptr ? box->GetValue() : event.IsChecked();
}

float crossoverFrequency(wxTextCtrl* text)
{
    const std::string value = text->GetValue().utf8_string();
    if (value.empty())
        return 0.0f;
    const float hertz = std::strtof(value.c_str(), nullptr);
    // NaN fails this comparison too, so it ends as 0 like a negative number: -5 gives 0 and
    // rewrites the text, 250 is returned as it stands.
    if (hertz >= 0.0f)
        return hertz;
    // ChangeValue, unlike SetValue, sends no text event, so the correction does not look like
    // another edit.
    text->ChangeValue("0");
    return 0.0f;
}
}

void LoadSimulationPanel::copyEqualizer()
{
    m_editor->copyEqualizer();
}

void LoadSimulationPanel::pasteEqualizer()
{
    int from = 0;
    int to = 0;
    // Fills in the two load points named in the question; on false there is nothing to ask and
    // nothing is pasted.
    if (!m_editor->preparePaste(from, to))
        return;
    const int answer =
        m_prompts.askQuestion(wxString::Format("Do you want to copy the EQ from load point %d to %d ?", from, to),
                              "Message", wxOK | wxCANCEL | wxICON_EXCLAMATION, this);
    // The answer is a window id, wxID_OK, not the style flag wxOK passed in the call; the two
    // constants differ.
    if (answer != wxID_OK)
        return;
    m_editor->pasteEqualizer();
    showEditor();
}

void LoadSimulationPanel::onMute(wxCommandEvent& event)
{
    m_editor->setPanelMute(boxTicked(event));
    showEditor();
}

void LoadSimulationPanel::onGainSlider(wxCommandEvent& event)
{
    if (event.GetEventObject() == m_inputGain)
        m_editor->setInputGainDb(sliderValue(event));
    else if (event.GetEventObject() == m_outputGain)
        m_editor->setOutputGainDb(sliderValue(event));
}

void LoadSimulationPanel::onFlagBox(wxCommandEvent& event)
{
    if (event.GetEventObject() == m_invertWet)
        m_editor->setInvertWet(boxTicked(event));
    else if (event.GetEventObject() == m_distortionBefore)
        m_editor->setDistortionBeforeEqualizer(boxTicked(event));
}

void LoadSimulationPanel::onBandType(wxCommandEvent& event)
{
    for (int band = 0; band < 3; ++band)
    {
        wxChoice* choice = m_bandTypes[band];
        if (event.GetEventObject() != choice)
            continue;
        const int selection = choice->GetSelection();
        // GetString may only be asked for a valid index, so the test for wxNOT_FOUND has to come
        // first.
        const bool named = selection != wxNOT_FOUND && !choice->GetString(selection).empty();
        // Type 0 stands in for no selection, an entry with an empty name and an index above 8:
        // selection 8 is passed on, 9 becomes 0.
        m_editor->setBandType(static_cast<Band>(band), named && selection < 9 ? selection : 0);
    }
}

void LoadSimulationPanel::onWaveform(wxCommandEvent&)
{
    const int selection = m_waveform->GetSelection();
    if (selection != wxNOT_FOUND)
        m_editor->setWaveform(selection);
}

void LoadSimulationPanel::onTextEntry(wxFocusEvent& event)
{
    // wxWidgets needs focus events skipped so that the native control can finish losing the focus;
    // this comes before every early return.
    event.Skip();
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (m_detached || text == nullptr)
        return;
    const std::string value = text->GetValue().utf8_string();
    if (value.empty())
        return;
    if (!isInteger(value))
    {
        Logger::instance()->error("LoadSimulationPanel: Invalid entry: %s\n", value.c_str());
        text->ChangeValue("0");
        return;
    }
    if (text == m_crossoverTexts[0] || text == m_crossoverTexts[1])
    {
        // The editor takes both frequencies in one call, so the text that was not edited is read
        // again as well; left empty, it counts as 0.
        const float lowMid = crossoverFrequency(m_crossoverTexts[0]);
        const float midHigh = crossoverFrequency(m_crossoverTexts[1]);
        m_editor->setCrossovers(lowMid, midHigh);
        return;
    }
    for (int field = 0; field < 3; ++field)
    {
        // Base 10 is fixed, so 010 is read as 10 and not as octal 8.
        if (text == m_fadeTexts[field])
            m_editor->setFade(static_cast<Fade>(field), std::strtol(value.c_str(), nullptr, 10));
    }
}

void LoadSimulationPanel::onLoadPointText(wxFocusEvent& event)
{
    event.Skip();
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (m_detached || text == nullptr)
        return;
    // The ids run in row order: 16007 - 16005 gives row 2. The range test must precede the array
    // access, and the pointer comparison turns away a different text whose id falls in the range.
    const int row = text->GetId() - kFirstLoadTextId;
    if (row < 0 || row >= rowCount || m_loadTexts[row] != text)
        return;
    m_editor->onLoadPointText(row, text->GetValue().utf8_string());
    showEditor();
}

void LoadSimulationPanel::onSelectLoadPoint(wxCommandEvent& event)
{
    // 16506 is row 0 and 16514 row 8; an id outside that range is ignored.
    const int row = event.GetId() - kFirstRadioId;
    if (row < 0 || row >= rowCount)
        return;
    m_editor->selectLoadPoint(row);
    showEditor();
}

void LoadSimulationPanel::onDriveSlider(wxCommandEvent& event)
{
    for (int band = 0; band < 3; ++band)
    {
        if (event.GetEventObject() == m_driveSliders[band])
            m_editor->setDrive(static_cast<Band>(band), sliderValue(event));
    }
}

void LoadSimulationPanel::onWetDrySlider(wxCommandEvent&)
{
    // Wet and dry go to the editor as a pair, whichever slider moved, so both are read from the
    // controls and the event is not needed.
    m_editor->setWetDry(m_wet->GetValue(), m_dry->GetValue());
}

void LoadSimulationPanel::onVolumeSlider(wxCommandEvent& event)
{
    m_editor->setVolumeDb(sliderValue(event));
}

void LoadSimulationPanel::onDecibelText(wxFocusEvent& event)
{
    event.Skip();
    wxTextCtrl* text = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (m_detached || text == nullptr)
        return;
    const std::string value = text->GetValue().utf8_string();
    if (value.empty())
        return;
    // Any text other than the amplitude is taken as the offset, so this handler may be bound to
    // those two texts only.
    const bool written = text == m_amplitudeText ? m_editor->setLfoAmplitudeText(value)
                                                 : m_editor->setLfoOffsetText(value);
    if (!written)
        text->ChangeValue("0.000000");
}

void LoadSimulationPanel::onBandGain(wxCommandEvent& event)
{
    for (int row = 0; row < bandRowCount; ++row)
    {
        if (event.GetEventObject() != m_bandRows[row].gain)
            continue;
        // The row's gain is stored before applyEqualizer runs, so that the new value is part of
        // what is applied. Only the presets are shown again afterwards, not the whole editor.
        m_editor->setRowGain(row, sliderValue(event));
        m_editor->applyEqualizer();
        showPresets();
        return;
    }
}

void LoadSimulationPanel::onSelectPreset(wxCommandEvent&)
{
    // The busy cursor lasts until the handler returns, when its destructor restores the normal
    // one.
    wxBusyCursor busy;
    m_editor->choosePreset(m_presetCombo->GetValue().utf8_string());
    showEditor();
}

void LoadSimulationPanel::onSavePreset(wxCommandEvent&)
{
    wxBusyCursor busy;
    wxString name;
    // A cancelled prompt and an empty name take the same path: savePreset is still called, with an
    // empty string.
    if (m_prompts.askText("Enter Preset Name", "Input Text", wxEmptyString, name, this) && !name.empty())
        m_editor->savePreset(name.utf8_string());
    else
        m_editor->savePreset(std::string());
    showEditor();
    // Comes after showEditor, so the controls are already up to date while the message is open.
    reportKeptPresetsCopy();
}

void LoadSimulationPanel::onReloadPresets(wxCommandEvent&)
{
    m_editor->reloadPresets();
    showEditor();
    reportKeptPresetsCopy();
}

void LoadSimulationPanel::reportKeptPresetsCopy()
{
    const std::string kept = m_editor->takeKeptPresetsCopy();
    if (kept.empty())
        return;
    // The path and the copy's name are joined as UTF-8 bytes and converted once, which keeps
    // non-ASCII file names readable.
    m_prompts.showMessage(wxString::FromUTF8(m_editor->getPresetsPath() +
                                             "\nThe EQ presets file could not be read. It was kept as:\n" + kept +
                                             "\nbefore the presets were saved."),
                          "Warning", wxOK | wxICON_EXCLAMATION, nullptr);
}

void LoadSimulationPanel::onCopyRows(wxCommandEvent&)
{
    m_editor->copyRows();
}

void LoadSimulationPanel::onPasteRows(wxCommandEvent&)
{
    wxBusyCursor busy;
    m_editor->pasteRows();
    showEditor();
}

void LoadSimulationPanel::onZeroGain(wxCommandEvent&)
{
    wxBusyCursor busy;
    m_editor->zeroGains();
    showEditor();
}

void LoadSimulationPanel::onAuditionBox(wxCommandEvent& event)
{
    const bool ticked = boxTicked(event);
    const wxObject* box = event.GetEventObject();
    if (box == m_equalizerMute)
        m_editor->setEqualizerMute(ticked);
    else if (box == m_distortionMute)
        m_editor->setDistortionMute(ticked);
    else if (box == m_oscillatorMute)
        m_editor->setOscillatorMute(ticked);
    else if (box == m_equalizerSolo)
        m_editor->setEqualizerSolo(ticked);
    else if (box == m_distortionSolo)
        m_editor->setDistortionSolo(ticked);
    else if (box == m_oscillatorSolo)
        m_editor->setOscillatorSolo(ticked);
    // Runs for every box, so that whatever else the editor changed in response to a Solo or Mute
    // is shown too.
    showEditor();
}
