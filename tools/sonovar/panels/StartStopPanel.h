#pragma once

#include <wx/scrolwin.h>

#include <cstdint>
#include <string>

class IUserPrompts;
class PlayPanelLight;
class StaticSoundSettings;
class wxCheckBox;
class wxCommandEvent;
class wxFileDirPickerEvent;
class wxFilePickerCtrl;
class wxFocusEvent;
class wxSlider;
class wxSizer;
class wxTextCtrl;

// "Start/Stop": the start, alternative start and stop sounds of the project.
// Per sound a file with its description, the crossfade time to the engine,
// the RPM at which the engine takes over (start sounds), the volume in dB and
// the equal-power fade. Edits go straight into the frame's records; the mixer
// takes them at its next configure, except the volume and the fade shape,
// which the render loop reads and which are written under its lock. It
// scrolls: the notebook page may be narrower than its rows.
class StartStopPanel : public wxScrolledWindow
{
public:
    enum SectionIndex
    {
        kStart = 0,
        kStartAlternative = 1,
        kStop = 2,
    };

    struct Section
    {
        StaticSoundSettings* record = nullptr;
        wxFilePickerCtrl* filePicker = nullptr;
        wxTextCtrl* infoText = nullptr;
        wxTextCtrl* fadeText = nullptr;
        wxTextCtrl* rpmText = nullptr;  // start sections only
        wxSlider* volumeSlider = nullptr;
        wxCheckBox* equalPowerCheckbox = nullptr;
    };

    // playPanel: whose RPM range bounds the start RPMs, and which stops
    // playback before a sound is replaced. The records are the frame's.
    // prompts: where the box for a refused file goes.
    StartStopPanel(wxWindow* parent, PlayPanelLight* playPanel, StaticSoundSettings* startSound,
                   StaticSoundSettings* startAlternativeSound, StaticSoundSettings* stopSound, IUserPrompts& prompts);
    ~StartStopPanel() override;

    // After a project load: the record's file described in its section; false,
    // with the section emptied, for a record without a file. The record stays.
    bool setStartSound(const StaticSoundSettings& record);
    bool setStartAlternativeSound(const StaticSoundSettings& record);
    bool setStopSound(const StaticSoundSettings& record);
    void setStartFade(uint32_t ms);
    void setStartAlternativeFade(uint32_t ms);
    void setStopFade(uint32_t ms);
    void onSetRpmStart(int32_t rpm);
    void onSetRpmStartAlternative(int32_t rpm);
    // Every section emptied with its record; default texts.
    void reset();

    // The description of the record's file, read again; false (logged) when it
    // cannot be read.
    static bool describeSoundFile(const StaticSoundSettings& record, std::string& text);

    Section& getSection(int index) { return m_sections[index]; }

private:
    void createSection(Section& section, const wxString& title, int pickerId, int fadeId, int rpmId);
    bool showSound(Section& section, const StaticSoundSettings& record);
    void setFade(Section& section, uint32_t ms);
    void soundPicked(Section& section);
    // The record without a sound: no file name, data, format, bytes or samples.
    void clearSound(Section& section);
    void setVolume(Section& section);
    void setEqualPower(Section& section);
    // Before a record's sound is replaced or freed: nothing may play it.
    void stopPlayback();

    void onSelectStartFile(wxFileDirPickerEvent& event);
    void onSelectStartAlternativeFile(wxFileDirPickerEvent& event);
    void onSelectStopFile(wxFileDirPickerEvent& event);
    void onStartVolume(wxCommandEvent& event);
    void onStartAlternativeVolume(wxCommandEvent& event);
    void onStopVolume(wxCommandEvent& event);
    void onStartEqualPower(wxCommandEvent& event);
    void onStartAlternativeEqualPower(wxCommandEvent& event);
    void onStopEqualPower(wxCommandEvent& event);
    void onTextEntry(wxFocusEvent& event);

    PlayPanelLight* m_playPanel;
    IUserPrompts& m_prompts;
    Section m_sections[3];
    wxSizer* m_sizer = nullptr;
};
