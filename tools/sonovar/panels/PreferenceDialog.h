#pragma once

#include "sonovar/panels/Preferences.h"

#include <wx/frame.h>

#include <string>

class wxCheckBox;
class wxTextCtrl;

// The "Preferences" window. The main frame makes it hidden at start, shows it
// on request and reads the values directly. Check boxes and Enter in the
// seconds field take effect at once; the file is written when the window closes,
// which only hides it.
class PreferenceDialog : public wxFrame, public Preferences
{
public:
    static constexpr int kSecondsFieldId = 6999;

    PreferenceDialog(wxWindow* parent, const std::string& path);

    const std::string& getFilePath() const { return filePath; }

private:
    void createControls();
    void onAutoSaveCheck(wxCommandEvent& event);
    void onUpdateNotificationCheck(wxCommandEvent& event);
    void onAutoSaveTime(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    std::string filePath;
    wxCheckBox* m_autoSaveCheck = nullptr;
    wxCheckBox* m_updateNotificationCheck = nullptr;
    wxTextCtrl* m_secondsText = nullptr;

    wxDECLARE_EVENT_TABLE();
};
