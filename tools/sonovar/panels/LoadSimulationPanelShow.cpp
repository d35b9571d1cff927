/*
 * Copies the editor's state into the panel's controls, one group at a time. showEditor runs the
 * five group methods, and each compares the version number it stored on its last run with the
 * editor's current one, returning at once when they match, so a call with nothing changed costs
 * little. When they differ, the method stores the new number and brings its controls up to date,
 * leaving values that already match untouched. The row and band groups can also hide or show
 * controls, and then ask for a single new layout at their end.
 */
#include "sonovar/panels/LoadSimulationPanel.h"

#include "sonovar/panels/logic/EqBandLabels.h"

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

// The controls follow the editor's state. Setting a control's value from here raises no
// event, so nothing is written back.

namespace
{
void setText(wxTextCtrl* text, const std::string& value)
{
    // ChangeValue, unlike SetValue, sends no text event. Text that already matches is left alone,
    // since rewriting it would move the caret of someone typing in the field.
    const wxString shown = wxString::FromUTF8(value);
    if (text->GetValue() != shown)
        text->ChangeValue(shown);
}

void setSlider(wxSlider* slider, int value)
{
    if (slider->GetValue() != value)
        slider->SetValue(value);
}

void setLabel(wxStaticText* label, const std::string& value)
{
    const wxString shown = wxString::FromUTF8(value);
    if (label->GetLabel() != shown)
        label->SetLabel(shown);
}
}

void LoadSimulationPanel::showEditor()
{
    showRows();
    showPointControls();
    showBandRows();
    showPresets();
    showBoxes();
}

void LoadSimulationPanel::showRows()
{
    if (m_rowsShown == m_editor->rowsVersion())
        return;
    m_rowsShown = m_editor->rowsVersion();
    const LoadPointRows& rows = m_editor->getRows();
    bool shownChanged = false;
    for (int row = 0; row < rowCount; ++row)
    {
        setText(m_loadTexts[row], rows.texts[row]);
        wxRadioButton* radio = m_loadRadios[row];
        const wxString label = wxString::FromUTF8(rows.labels[row]);
        if (radio->GetLabel() != label)
            radio->SetLabel(label);
        // An empty label marks a row without a load point. Only its radio button is hidden; the
        // text field gets its text but keeps its visibility.
        const bool shown = !rows.labels[row].empty();
        if (radio->IsShown() != shown)
        {
            radio->Show(shown);
            shownChanged = true;
        }
    }
    // A checked row outside 0 to rowCount - 1 leaves the radio buttons as they are. Setting one to
    // true clears the others of its group, so none is unchecked by hand.
    const int checked = m_editor->getCheckedRow();
    if (checked >= 0 && checked < rowCount && !m_loadRadios[checked]->GetValue())
        m_loadRadios[checked]->SetValue(true);
    if (shownChanged)
        relayout();
}

void LoadSimulationPanel::showPointControls()
{
    if (m_pointControlsShown == m_editor->pointControlsVersion())
        return;
    m_pointControlsShown = m_editor->pointControlsVersion();
    const LoadSimulationEditor::PointControls& shown = m_editor->getPointControls();
    setText(m_amplitudeText, shown.amplitudeText);
    setText(m_offsetText, shown.offsetText);
    setSlider(m_driveSliders[0], shown.driveLow);
    setSlider(m_driveSliders[1], shown.driveMid);
    setSlider(m_driveSliders[2], shown.driveHigh);
    setSlider(m_wet, shown.wet);
    setSlider(m_dry, shown.dry);
    setSlider(m_volume, shown.volumeDb);
}

void LoadSimulationPanel::showBandRows()
{
    if (m_bandRowsShown == m_editor->bandRowsVersion())
        return;
    m_bandRowsShown = m_editor->bandRowsVersion();
    const std::vector<EqBand>& bands = m_editor->getBandRows();
    bool shownChanged = false;
    for (int row = 0; row < bandRowCount; ++row)
    {
        BandRow& controls = m_bandRows[row];
        // Bands fill the rows from the top: with three bands, rows 0 to 2 are used and the rest
        // are blanked and hidden.
        const bool used = static_cast<size_t>(row) < bands.size();
        if (used)
        {
            const EqBand& band = bands[static_cast<size_t>(row)];
            setLabel(controls.frequency, eqFrequencyLabel(band.frequency));
            setLabel(controls.quality, eqQualityLabel(band.quality));
            // The slider holds whole numbers, so a fraction in the gain is cut toward zero: -2.7
            // shows as -2.
            setSlider(controls.gain, static_cast<int>(band.gain));
        }
        else
        {
            setLabel(controls.frequency, std::string());
            setLabel(controls.quality, std::string());
            setSlider(controls.gain, 0);
        }
        // The casts give the braced list one element type; three different pointer types would not
        // compile here.
        for (wxWindow* window : {static_cast<wxWindow*>(controls.frequency), static_cast<wxWindow*>(controls.gain),
                                 static_cast<wxWindow*>(controls.quality)})
        {
            if (window->IsShown() != used)
            {
                window->Show(used);
                shownChanged = true;
            }
        }
    }
    if (shownChanged)
        relayout();
}

void LoadSimulationPanel::showPresets()
{
    if (m_presetsShown == m_editor->presetsVersion())
        return;
    m_presetsShown = m_editor->presetsVersion();
    const std::vector<std::string>& items = m_editor->getPresetItems();
    // The list is refilled only when its count or an item differs, because Clear also drops the
    // selection. The loop ends at the first difference.
    bool same = m_presetCombo->GetCount() == items.size();
    for (size_t i = 0; same && i < items.size(); ++i)
        same = m_presetCombo->GetString(static_cast<unsigned int>(i)) == wxString::FromUTF8(items[i]);
    if (!same)
    {
        m_presetCombo->Clear();
        for (const std::string& item : items)
            m_presetCombo->Append(wxString::FromUTF8(item));
    }
    // Looked up after the refill, so the index fits the new items. The match is case-sensitive,
    // and a text that is not in the list gives -1, which clears the selection.
    const int index = m_presetCombo->FindString(wxString::FromUTF8(m_editor->getPresetText()), true);
    if (m_presetCombo->GetSelection() != index)
        m_presetCombo->SetSelection(index);
}

void LoadSimulationPanel::showBoxes()
{
    if (m_boxesShown == m_editor->boxesVersion())
        return;
    m_boxesShown = m_editor->boxesVersion();
    const LoadSimulationEditor::Boxes& boxes = m_editor->getBoxes();
    const std::pair<wxCheckBox*, bool> ticks[] = {
        {m_muteBox, boxes.panelMute},           {m_equalizerSolo, boxes.equalizerSolo},
        {m_equalizerMute, boxes.equalizerMute}, {m_distortionSolo, boxes.distortionSolo},
        {m_distortionMute, boxes.distortionMute}, {m_oscillatorSolo, boxes.oscillatorSolo},
        {m_oscillatorMute, boxes.oscillatorMute},
    };
    for (const auto& tick : ticks)
    {
        if (tick.first->GetValue() != tick.second)
            tick.first->SetValue(tick.second);
    }
    // A muted stage cannot be edited.
    for (BandRow& row : m_bandRows)
        row.gain->Enable(!boxes.equalizerMute);
    // The preset list is locked together with the band gains. The solo boxes and the panel's own
    // mute disable nothing here.
    m_presetCombo->Enable(!boxes.equalizerMute);
    for (wxSlider* slider : m_driveSliders)
        slider->Enable(!boxes.distortionMute);
    m_amplitudeText->Enable(!boxes.oscillatorMute);
    m_offsetText->Enable(!boxes.oscillatorMute);
}
