#pragma once

#include "sonovar/panels/logic/LoadSimulationEditor.h"

#include <wx/panel.h>

#include <array>
#include <memory>
#include <string>

class IUserPrompts;
class LoadSimulationProcessor;
class LoadSimulationRuntimeSettings;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxFocusEvent;
class wxRadioButton;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

// The editor of one source's load simulation (engine or exhaust): general settings, the
// volume oscillator, the three-band distortion, the load rows, and per load point the
// oscillator depth, the equalizer with its presets, the band drives, wet, dry and volume;
// each stage with its Solo and Mute boxes. Every edit is handed to the source's processor
// at once, so that it is heard while the engine plays. What the controls do to the
// settings is LoadSimulationEditor's; this class shows its state and hands it the events.
class LoadSimulationPanel : public wxPanel
{
public:
    static constexpr int rowCount = LoadSimulationEditor::rowCount;
    static constexpr int defaultRow = LoadSimulationEditor::defaultRow;
    static constexpr int bandRowCount = LoadSimulationEditor::maxBandRows;

    // Window ids.
    static constexpr int kLowMidTextId = 16001;
    static constexpr int kMidHighTextId = 16002;
    static constexpr int kLowBandSliderId = 16003;
    static constexpr int kMidBandSliderId = 16004;
    static constexpr int kFirstLoadTextId = 16005;  // to 16013, one per row
    static constexpr int kWetSliderId = 16105;
    static constexpr int kDrySliderId = 16205;
    static constexpr int kVolumeSliderId = 16305;
    static constexpr int kAmplitudeTextId = 16405;
    static constexpr int kOffsetTextId = 16505;
    static constexpr int kFirstRadioId = 16506;  // to 16514, one per row
    // Clear of the load texts' ids, which the High Band slider and the fade texts would
    // otherwise share.
    static constexpr int kHighBandSliderId = 16015;
    static constexpr int kFadeStartTextId = 16016;
    static constexpr int kFadeEndTextId = 16017;
    static constexpr int kFadeMinScaleTextId = 16018;

    // live: the model object that processor plays (neither owned). The presets are read
    // from presetsPath, or while it does not exist from shippedPresetsPath; prompts asks
    // for a preset's name and confirms a paste.
    LoadSimulationPanel(wxWindow* parent, LoadSimulationRuntimeSettings* live, LoadSimulationProcessor* processor,
                        IUserPrompts& prompts, const std::string& presetsPath, const std::string& shippedPresetsPath);
    // Writes the presets file. Touches neither live nor the processor: the frame may have
    // deleted them already.
    ~LoadSimulationPanel() override;

    // New project, and before a project is loaded: the controls to their initial values,
    // "Flat" with a new layout, the default row selected; every audition box unticked.
    void reset();
    // After a project was loaded into live.
    void refreshFromSettings();
    // Before the project is saved or exported: no auditioned value may reach the file.
    void resetAudition();
    // The settings and the processor are about to be deleted (the frame's destruction,
    // which its child windows outlive): events do nothing from now on.
    void detach() { m_detached = true; }
    // The frame's Copy EQ and Paste EQ.
    void copyEqualizer();
    void pasteEqualizer();

    const LoadSimulationEditor& getEditor() const { return *m_editor; }

    // ---- The controls, for the window tests ----
    wxCheckBox* getMuteBox() const { return m_muteBox; }
    wxSlider* getInputGainSlider() const { return m_inputGain; }
    wxSlider* getOutputGainSlider() const { return m_outputGain; }
    wxCheckBox* getInvertWetBox() const { return m_invertWet; }
    wxChoice* getWaveformChoice() const { return m_waveform; }
    wxTextCtrl* getFadeText(LoadSimulationEditor::Fade field) const { return m_fadeTexts[static_cast<int>(field)]; }
    wxTextCtrl* getCrossoverText(int index) const { return m_crossoverTexts[index]; }
    wxChoice* getBandTypeChoice(LoadSimulationEditor::DistortionBand band) const
    {
        return m_bandTypes[static_cast<int>(band)];
    }
    wxCheckBox* getDistortionBeforeBox() const { return m_distortionBefore; }
    wxTextCtrl* getLoadText(int row) const { return m_loadTexts[row]; }
    wxRadioButton* getLoadRadio(int row) const { return m_loadRadios[row]; }
    wxTextCtrl* getAmplitudeText() const { return m_amplitudeText; }
    wxTextCtrl* getOffsetText() const { return m_offsetText; }
    wxSlider* getDriveSlider(LoadSimulationEditor::DistortionBand band) const
    {
        return m_driveSliders[static_cast<int>(band)];
    }
    wxSlider* getWetSlider() const { return m_wet; }
    wxSlider* getDrySlider() const { return m_dry; }
    wxSlider* getVolumeSlider() const { return m_volume; }
    wxStaticText* getBandFrequencyLabel(int row) const { return m_bandRows[row].frequency; }
    wxSlider* getBandGainSlider(int row) const { return m_bandRows[row].gain; }
    wxStaticText* getBandQualityLabel(int row) const { return m_bandRows[row].quality; }
    wxComboBox* getPresetCombo() const { return m_presetCombo; }
    wxButton* getSaveButton() const { return m_saveButton; }
    wxButton* getCopyButton() const { return m_copyButton; }
    wxButton* getPasteButton() const { return m_pasteButton; }
    wxButton* getReloadButton() const { return m_reloadButton; }
    wxButton* getZeroGainButton() const { return m_zeroGainButton; }
    wxCheckBox* getEqualizerSoloBox() const { return m_equalizerSolo; }
    wxCheckBox* getEqualizerMuteBox() const { return m_equalizerMute; }
    wxCheckBox* getDistortionSoloBox() const { return m_distortionSolo; }
    wxCheckBox* getDistortionMuteBox() const { return m_distortionMute; }
    wxCheckBox* getOscillatorSoloBox() const { return m_oscillatorSolo; }
    wxCheckBox* getOscillatorMuteBox() const { return m_oscillatorMute; }

private:
    struct BandRow
    {
        wxStaticText* frequency = nullptr;
        wxSlider* gain = nullptr;
        wxStaticText* quality = nullptr;
    };

    // Construction, top to bottom.
    void createGeneralSection();
    void createOscillatorFadeSection();
    void createDistortionSettingsSection();
    void createLoadPointSection();
    void createVolumeOscillatorSection();
    void createEqualizerSection();
    void createPointDistortionSection();
    void bindControls();

    // The general controls to their initial values.
    void resetControls();
    // The controls from the editor: only what changed since the last call.
    void showEditor();
    void showRows();
    void showPointControls();
    void showBandRows();
    void showPresets();
    void showBoxes();
    // Layout after rows or radios were shown or hidden, and after the scrolled page
    // changed its size: the panel fits the page's width, the page's area the panel.
    void relayout();
    void onPageSize(wxSizeEvent& event);

    // Handlers; each takes its control from the event.
    void onMute(wxCommandEvent& event);
    void onGainSlider(wxCommandEvent& event);
    void onFlagBox(wxCommandEvent& event);
    void onBandType(wxCommandEvent& event);
    void onWaveform(wxCommandEvent& event);
    void onTextEntry(wxFocusEvent& event);
    void onLoadPointText(wxFocusEvent& event);
    void onSelectLoadPoint(wxCommandEvent& event);
    void onDriveSlider(wxCommandEvent& event);
    void onWetDrySlider(wxCommandEvent& event);
    void onVolumeSlider(wxCommandEvent& event);
    void onDecibelText(wxFocusEvent& event);
    void onBandGain(wxCommandEvent& event);
    void onSelectPreset(wxCommandEvent& event);
    void onSavePreset(wxCommandEvent& event);
    void onReloadPresets(wxCommandEvent& event);
    // A box naming the copy kept of a presets file that did not parse, when a write kept one.
    void reportKeptPresetsCopy();
    void onCopyRows(wxCommandEvent& event);
    void onPasteRows(wxCommandEvent& event);
    void onZeroGain(wxCommandEvent& event);
    void onAuditionBox(wxCommandEvent& event);

    std::unique_ptr<LoadSimulationEditor> m_editor;
    IUserPrompts& m_prompts;
    // Set by detach and while the panel is destroyed: a text losing the keyboard as the
    // windows go does nothing.
    bool m_detached = false;
    // Inside relayout: the panel's own resizing does not start another.
    bool m_fitting = false;

    wxBoxSizer* m_mainSizer = nullptr;
    wxCheckBox* m_muteBox = nullptr;
    wxSlider* m_inputGain = nullptr;
    wxSlider* m_outputGain = nullptr;
    wxCheckBox* m_invertWet = nullptr;
    wxChoice* m_waveform = nullptr;
    std::array<wxTextCtrl*, 3> m_fadeTexts{};
    std::array<wxTextCtrl*, 2> m_crossoverTexts{};
    std::array<wxChoice*, 3> m_bandTypes{};
    wxCheckBox* m_distortionBefore = nullptr;
    std::array<wxTextCtrl*, rowCount> m_loadTexts{};
    std::array<wxRadioButton*, rowCount> m_loadRadios{};
    wxTextCtrl* m_amplitudeText = nullptr;
    wxTextCtrl* m_offsetText = nullptr;
    wxCheckBox* m_oscillatorSolo = nullptr;
    wxCheckBox* m_oscillatorMute = nullptr;
    std::array<BandRow, bandRowCount> m_bandRows{};
    wxCheckBox* m_equalizerSolo = nullptr;
    wxCheckBox* m_equalizerMute = nullptr;
    wxComboBox* m_presetCombo = nullptr;
    wxButton* m_saveButton = nullptr;
    wxButton* m_copyButton = nullptr;
    wxButton* m_pasteButton = nullptr;
    wxButton* m_reloadButton = nullptr;
    wxButton* m_zeroGainButton = nullptr;
    wxCheckBox* m_distortionSolo = nullptr;
    wxCheckBox* m_distortionMute = nullptr;
    std::array<wxSlider*, 3> m_driveSliders{};
    wxSlider* m_wet = nullptr;
    wxSlider* m_dry = nullptr;
    wxSlider* m_volume = nullptr;

    // The editor's versions last shown.
    uint32_t m_rowsShown = ~0u;
    uint32_t m_pointControlsShown = ~0u;
    uint32_t m_bandRowsShown = ~0u;
    uint32_t m_presetsShown = ~0u;
    uint32_t m_boxesShown = ~0u;
};
