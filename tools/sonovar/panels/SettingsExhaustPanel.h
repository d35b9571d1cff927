#pragma once

#include <wx/scrolwin.h>

#include <map>
#include <string>
#include <vector>

class IUserPrompts;
class SteadyLoopSettings;
class wxButton;
class wxSizer;
class wxFilePickerCtrl;
class wxFileDirPickerEvent;
class wxFocusEvent;
class wxSlider;
class wxStaticText;
class wxTextCtrl;

// The controls of one exhaust loop row; the panel owns them.
struct ExhaustRowWidgets
{
    wxFilePickerCtrl* filePicker = nullptr;
    wxSlider* volumeSlider = nullptr;
    wxTextCtrl* rpmMinText = nullptr;
    wxTextCtrl* rpmMaxText = nullptr;
    wxTextCtrl* rpmRootText = nullptr;
};

// "Sources Exhaust": the exhaust's steady loops, which play beside the engine
// in both modes. Six rows of file, volume and RPM Root, Min and Max, row r for
// loop r of the exhaust loop list; "Preset RPMs" and "Add Multiple Audio
// Files" as on the engine's loop panel. A picked file enters the list only
// when an RPM text is accepted or a preset runs; every accepted change
// rebuilds the whole list from the rows, each loop with curveAlpha 0.5.
//
// Threads: the exhaust generator reads the list whenever the engine sound
// plays. A rebuild runs only once playback has stopped; a volume change
// writes the gains while the render loop is held off.
class SettingsExhaustPanel : public wxScrolledWindow
{
public:
    // Ids of the controls: the RPM texts of row r are kRpmMinId + r,
    // kRpmMaxId + r and kRpmRootId + r.
    static constexpr int kRpmMinId = 9200;
    static constexpr int kRpmMaxId = 9210;
    static constexpr int kRpmRootId = 9220;
    static constexpr int kFilePickerId = 9230;
    static constexpr int kVolumeId = 9250;
    static constexpr int kAddFilesId = 9262;
    static constexpr float kCurveAlpha = 0.5f;

    // exhaustLoops: the frame's exhaust loop list (not owned). prompts: where
    // the panel's message boxes and file dialog go.
    SettingsExhaustPanel(wxWindow* parent, SteadyLoopSettings* exhaustLoops, IUserPrompts& prompts);
    ~SettingsExhaustPanel() override;

    // After a project load: rows from the loops (at most six; more stay in the
    // list without a row). False, with the rows as they were, for no loops.
    bool refreshFromSettings(const SteadyLoopSettings& loops);
    // Empties every row; the loop list is the frame's to empty.
    void reset();

    // Rebuilds the loop list from the six rows.
    void applyLoopRows();
    // Every row's RPM range from the roots, then the list rebuilt.
    void presetRpmLoops();
    // Up to six files at once, each in the row of the RPM its name carries.
    void addMultipleFiles();

    const ExhaustRowWidgets& getRow(int row) const { return m_rows[row]; }
    wxButton* getPresetButton() const { return m_presetButton; }
    wxButton* getAddFilesButton() const { return m_addFilesButton; }
    // The line under row r that names its recording when it did not load.
    wxStaticText* getMissingRecordingLabel(int row) const { return m_missingLabels[row]; }
    const std::map<int, std::string>& getImportedFiles() const { return m_importedFiles; }

private:
    void createControls();
    void createRows(wxSizer* sizer);
    void onPresetRPMLoops(wxCommandEvent& event);
    void onVolume(wxCommandEvent& event);
    void onTextEntry(wxFocusEvent& event);
    void onFileChanged(wxFileDirPickerEvent& event);
    void onAddMultipleFiles(wxCommandEvent& event);
    void stopPlayback();
    void warn(const wxString& text);

    // The rows as they were when they and the loop list last agreed: a
    // rebuild that fails puts them back, and the list stays as it was.
    struct RowValues
    {
        wxString path, rpmMin, rpmMax, rpmRoot;
        int volume = 0;
    };
    // rowsInList: which rows' loops the list now holds; empty when the rows
    // show the list as it is (reset, project load). A row with a file that is
    // not in the list (its RPMs are not all given yet) has not been accepted:
    // it is kept as it was agreed before that file.
    void keepAgreedRows(const std::vector<bool>& rowsInList = {});
    void restoreAgreedRows();
    // The list becomes built's loops, each row naming a recording that did not load.
    void takeLoops(SteadyLoopSettings& built, const std::vector<bool>& rowsInList);
    // Under each row whose loop has no sound: the recording that did not load;
    // null hides every such line.
    void showMissingRecordings(const SteadyLoopSettings* loops);

    ExhaustRowWidgets m_rows[6];
    std::vector<wxStaticText*> m_missingLabels;
    std::vector<RowValues> m_agreedRows;
    SteadyLoopSettings* m_loops = nullptr;
    wxButton* m_presetButton = nullptr;
    wxButton* m_addFilesButton = nullptr;
    std::map<int, std::string> m_importedFiles;
    IUserPrompts& m_prompts;

    wxDECLARE_EVENT_TABLE();
};
