#pragma once

#include "sonovar/panels/LoopRowWidgets.h"

#include <wx/scrolwin.h>

#include <map>
#include <string>
#include <vector>

class CentralPanel;
class IUserPrompts;
class PlayPanelLight;
class SteadyLoopRuntimeSettings;
class SteadyLoopSettings;
class wxBoxSizer;
class wxButton;
class wxFileDirPickerEvent;
class wxFocusEvent;
class wxStaticText;
class wxToggleButton;

// "Sources Engine" in steady-loop mode: the engine's steady loops, one row
// per recording (file, volume, RPM Root, Min and Max, crossfade shape), the
// estimate of each loop's fundamental, the row preview, solo, "Preset RPMs"
// and "Add Multiple Audio Files". Row r of the process-wide row table
// (loopRowWidgets) is loop r of the engine loop list. Every accepted change
// rebuilds the whole list from the rows.
//
// Threads: the engine and preview voices read the list while they play.
// Rebuilds, volume and crossfade edits stop playback first and wait until the
// render loop is done with the list; Solo and Bypass Solo change the gains of
// a playing list while the render loop is held off.
class SettingsPanelLoop : public wxScrolledWindow
{
public:
    // Ids of the controls: the RPM texts of row r are kRpmMinId + r,
    // kRpmMaxId + r and kRpmRootId + r.
    static constexpr int kRpmMinId = 9000;
    static constexpr int kRpmMaxId = 9010;
    static constexpr int kRpmRootId = 9020;
    static constexpr int kFilePickerId = 9040;
    static constexpr int kVolumeId = 9050;
    static constexpr int kCrossPointId = 9060;
    static constexpr int kAddFilesId = 9062;

    // playPanel: where playback is stopped, the RPM range set and a row
    // previewed (may be null). engineLoops: the frame's engine loop list (not
    // owned). prompts: where the panel's message boxes and file dialog go.
    SettingsPanelLoop(wxWindow* parent, PlayPanelLight* playPanel, SteadyLoopSettings* engineLoops,
                      IUserPrompts& prompts);
    ~SettingsPanelLoop() override;

    void setCentralPanel(CentralPanel* centralPanel) { m_centralPanel = centralPanel; }

    // After a project load: rows from the loops (at most six; more stay in the
    // list without a row), their estimates, the loop chart and the RPM range.
    void refreshFromSettings(const SteadyLoopSettings& loops);
    // Empties the rows; the loop list is the frame's to empty.
    void reset();

    // Rebuilds the loop list from the six rows.
    void applyLoopRows();
    // Every row's RPM range from the roots, then the list rebuilt.
    void presetRpmLoops();
    // Up to six files at once, each in the row of the RPM its name carries.
    void addMultipleFiles();
    // The estimated fundamental of every loop that has a row, in its row.
    void findFundamentalFrequencySteadySound();
    // The loop chart of the list in the spectrum view.
    void showLoopsInSpectrumView();

    // Writes the gains the designer set into loops, a copy of the engine loop
    // list about to be saved or exported: while Solo or Bypass Solo is in
    // effect those from before it, else the list's own.
    void writeDesignerGains(SteadyLoopRuntimeSettings& loops) const;
    bool isSoloInEffect() const { return m_soloInEffect; }

    LoopRowWidgets& getRow(int row) const { return loopRowWidgets()[row]; }
    wxToggleButton* getPlayButton(int row) const { return m_playButtons[row]; }
    wxButton* getPresetButton() const { return m_presetButton; }
    wxRadioButton* getBypassSoloRadio() const { return m_bypassSoloRadio; }
    wxButton* getAddFilesButton() const { return m_addFilesButton; }
    // The line under row r that names its recording when it did not load.
    wxStaticText* getMissingRecordingLabel(int row) const { return m_missingLabels[row]; }
    const std::map<int, std::string>& getImportedFiles() const { return m_importedFiles; }

    // The row whose file was last previewed.
    int previewRow = 0;

private:
    void createControls();
    void createRows(wxSizer* sizer);

    void onPresetRPMLoops(wxCommandEvent& event);
    void onBypassSolo(wxCommandEvent& event);
    void onSolo(wxCommandEvent& event);
    void onPlayToggle(wxCommandEvent& event);
    void onFileChanged(wxFileDirPickerEvent& event);
    void onVolume(wxCommandEvent& event);
    void onTextEntry(wxFocusEvent& event);
    void onCrossPoint(wxCommandEvent& event);
    void onAddMultipleFiles(wxCommandEvent& event);
    void applyCrossPoints();
    // The row preview: the first pressed Play toggle with a file sounds.
    void setSoundFile();

    // Solo and Bypass Solo: the gains before the first click are kept.
    void keepDesignerGains();
    void forgetDesignerGains();
    void warn(const wxString& text);
    std::string rowPath(int row) const;

    // The rows as they were when they and the loop list last agreed: a
    // rebuild that fails puts them back, and the list stays as it was.
    struct RowValues
    {
        wxString path, rpmMin, rpmMax, rpmRoot;
        int volume = 0;
        int crossPoint = 0;
    };
    std::vector<RowValues> rowValues() const;
    // rowsInList: which rows' loops the list now holds; empty when the rows
    // show the list as it is (reset, project load). A row with a file that is
    // not in the list (its RPMs are not all given yet) has not been accepted:
    // it is kept as it was agreed before that file.
    void keepAgreedRows(const std::vector<bool>& rowsInList = {});
    void restoreAgreedRows();
    // The list becomes built's loops, then the estimates, chart and RPM range follow.
    void takeLoops(SteadyLoopSettings& built, const std::vector<bool>& rowsInList);
    // Under each row whose loop has no sound: the recording that did not load;
    // null hides every such line.
    void showMissingRecordings(const SteadyLoopSettings* loops);

    // ---- What the panel asks of the play panel ----
    // Stops engine and preview playback; returns once the render loop no
    // longer reads the loop list.
    void stopPlayback();
    // The RPM slider's range from the list's first rpmMin to its last rpmMax.
    void setPlayRange();
    bool isPreviewPlaying();
    void stopPreview();
    // Loads path into the preview at gainDb and starts it; true when it sounds.
    bool startPreview(const std::string& path, float gainDb);

    wxBoxSizer* m_sizer = nullptr;
    std::vector<wxToggleButton*> m_playButtons;
    std::vector<wxStaticText*> m_missingLabels;
    wxButton* m_presetButton = nullptr;
    wxRadioButton* m_bypassSoloRadio = nullptr;
    wxButton* m_addFilesButton = nullptr;
    std::map<int, std::string> m_importedFiles;
    PlayPanelLight* m_playPanel = nullptr;
    SteadyLoopSettings* m_loops = nullptr;
    CentralPanel* m_centralPanel = nullptr;
    IUserPrompts& m_prompts;
    // While Solo or Bypass Solo is in effect: every loop's gain from before.
    bool m_soloInEffect = false;
    std::vector<float> m_designerGains;
    std::vector<RowValues> m_agreedRows;

    wxDECLARE_EVENT_TABLE();
};
