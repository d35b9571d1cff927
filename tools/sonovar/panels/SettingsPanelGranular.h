#pragma once

#include <wx/scrolwin.h>

#include <string>

class CentralPanel;
class GranularSynthesisSettings;
class IUserPrompts;
class PlayPanelLight;
class TessaroFrame;
class wxBoxSizer;
class wxCheckBox;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxRadioButton;
class wxSpinCtrl;
class wxSpinEvent;
class wxTextCtrl;

// "Sources Engine" in granular mode: the acceleration and deceleration ramp
// recordings, per ramp the generator's window of grains and crossfade and
// whether refinement runs, the automatic grain filter, and which ramp the
// views show and edit ("Edit Ramp Type"). It scrolls: the notebook page that
// holds it may be narrower and lower than its rows.
class SettingsPanelGranular : public wxScrolledWindow
{
public:
    // Ramp row indices, as the ramp types.
    static constexpr int kAcc = 0;
    static constexpr int kDec = 1;

    // playPanel: stops playback before a ramp is replaced and previews the
    // ramp shown (may be null). prompts: where a ramp file that does not load
    // is reported.
    SettingsPanelGranular(wxWindow* parent, PlayPanelLight* playPanel, GranularSynthesisSettings* accSettings,
                          GranularSynthesisSettings* decSettings, IUserPrompts& prompts);
    ~SettingsPanelGranular() override;

    void createControls();
    void setCentralPanel(CentralPanel* centralPanel) { m_centralPanel = centralPanel; }

    // Frame reset and project load: empties the edited ramp's grains, the
    // views, both file rows.
    void resetGranular();
    // The frame edits rampType now (a project load starts on the acceleration
    // ramp): the radio buttons and the views follow, without taking the
    // spectrum view's points into any ramp.
    void followRampType(int rampType);
    // After a project load: the ramp's file and format text without loading.
    bool showRampFile(int rampType, const std::string& path, const std::string& formatText);
    // A ramp of the project whose recording did not load: the row names it and
    // why. Choosing that very recording restores the ramp whole (its tags,
    // filters, crossfade and window size); another recording replaces it.
    void showMissingRampFile(int rampType, const std::string& path, const std::string& reason);
    // Writes the window size and crossfade of the row the two controls belong to.
    void onSetRuntimeValuesAcc(wxSpinCtrl* windowControl, wxSpinCtrl* fadeControl);
    void onEditRampType(wxCommandEvent& event);

    wxFilePickerCtrl* getRampPicker(int rampType) const { return m_rows[rampType].picker; }
    wxTextCtrl* getInfoText(int rampType) const { return m_rows[rampType].info; }
    wxSpinCtrl* getWindowGrainsControl(int rampType) const { return m_rows[rampType].windowGrains; }
    wxSpinCtrl* getFadeSamplesControl(int rampType) const { return m_rows[rampType].fadeSamples; }
    wxCheckBox* getDisableAutoFeedback(int rampType) const { return m_rows[rampType].disableAutoFeedback; }
    wxRadioButton* getRampRadio(int rampType) const { return rampType == kAcc ? m_accRadio : m_decRadio; }
    wxCheckBox* getAutoFilterGrains() const { return m_autoFilterGrains; }
    const std::string& getCurrentFile(int rampType) const { return m_rows[rampType].currentFile; }

    int m_mode = 1;
    int m_rampType = 0;

private:
    struct RampRow
    {
        GranularSynthesisSettings* settings = nullptr;
        wxFilePickerCtrl* picker = nullptr;
        wxTextCtrl* info = nullptr;
        wxSpinCtrl* windowGrains = nullptr;
        wxSpinCtrl* fadeSamples = nullptr;
        wxCheckBox* disableAutoFeedback = nullptr;
        std::string currentFile;
    };

    void createRampRow(RampRow& row);
    void onSelectAccRampFile(wxFileDirPickerEvent& event);
    void onSelectDecRampFile(wxFileDirPickerEvent& event);
    void onAccSpin(wxSpinEvent& event);
    void onDecSpin(wxSpinEvent& event);
    // Loads path into row's ramp; on failure the ramp stays as it was, the
    // user is told and the picker shows the previous file again.
    bool setSoundFile(const std::string& path, RampRow& row);
    // The edited ramp type to the spectrum view, the preprocessing panel and the grain views.
    void showRampTypeInViews();

    bool m_fileJustLoaded = false;
    wxBoxSizer* m_sizer = nullptr;
    TessaroFrame* m_frame = nullptr;
    RampRow m_rows[2];
    wxCheckBox* m_autoFilterGrains = nullptr;
    wxRadioButton* m_accRadio = nullptr;
    wxRadioButton* m_decRadio = nullptr;
    CentralPanel* m_centralPanel = nullptr;
    PlayPanelLight* m_playPanel = nullptr;
    IUserPrompts& m_prompts;
};
