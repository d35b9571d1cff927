#pragma once

#include "sonovar/frame/Timer.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <string>

class EngineSoundMixer;
class FileLogSink;
class GranularSynthesisSettings;
class IUserPrompts;
class LoadSimulationSettings;
class PreferenceDialog;
class StaticSoundSettings;
class SteadyLoopSettings;
class ToolLogger;
class wxFileConfig;

// The one main window: owns the project model (settings objects and the
// engine-sound mixer), the log view and log file, the preferences window and
// the auto-save timer. Everything here runs on the GUI thread.
class TessaroFrame : public wxFrame
{
public:
    // The auto-save timer: ticks every interval and saves only when auto-save is
    // on and the project has a path.
    class TimerFrame : public Timer
    {
    public:
        TimerFrame(TessaroFrame* owner, float intervalMs);
        ~TimerFrame() override;
        void Notify() override;
        // Continuous, at the interval truncated to whole milliseconds.
        void startTimer() override;
    };

    // projectPath: the project named on the command line, or null.
    TessaroFrame(const char* projectPath, const char* title, const char* versionText, int32_t version,
                 const wxString& fullTitle, IUserPrompts& prompts);
    ~TessaroFrame() override;

    // The main frame that window belongs to: the first TessaroFrame among it
    // and its ancestors, or null.
    static TessaroFrame* findFrom(wxWindow* window);

    // False for an empty path; otherwise the window title becomes the path,
    // " - " and the full title.
    bool setProjectPath(const std::string& path);

    IUserPrompts& getUserPrompts() { return m_prompts; }
    const std::string& getTitleText() const { return m_title; }
    const std::string& getProjectPath() const { return m_projectPath; }
    const char* getVersionText() const { return m_versionText; }
    int32_t getVersion() const { return m_version; }
    int getMode() const { return m_mode; }
    Timer* getAutoSaveTimer() const { return m_autoSaveTimer.get(); }
    PreferenceDialog* getPreferences() const { return m_preferences; }
    ToolLogger* getLogView() const { return m_logView; }
    EngineSoundMixer* getMixer() const { return m_mixer.get(); }
    wxFileConfig* getConfig() const { return m_config.get(); }

private:
    void createSettingsObjects();
    void deleteSettingsObjects();
    void onQuit(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);

    int32_t m_version;
    const char* m_versionText;
    std::string m_title;
    wxAuiManager m_auiManager;
    std::unique_ptr<wxFileConfig> m_config;
    ToolLogger* m_logView = nullptr;
    std::unique_ptr<EngineSoundMixer> m_mixer;
    std::string m_projectPath;
    int m_mode = 2;
    int m_rampType = 0;
    int m_previousRampType = 0;
    PreferenceDialog* m_preferences = nullptr;
    std::unique_ptr<StaticSoundSettings> m_startSound;
    std::unique_ptr<StaticSoundSettings> m_stopSound;
    std::unique_ptr<StaticSoundSettings> m_startAlternativeSound;
    std::unique_ptr<GranularSynthesisSettings> m_accSettings;
    std::unique_ptr<GranularSynthesisSettings> m_decSettings;
    std::unique_ptr<SteadyLoopSettings> m_engineLoops;
    std::unique_ptr<LoadSimulationSettings> m_engineLoad;
    std::unique_ptr<SteadyLoopSettings> m_exhaustLoops;
    std::unique_ptr<LoadSimulationSettings> m_exhaustLoad;
    std::unique_ptr<uint32_t> m_fadeMaxTimeMs;
    std::unique_ptr<FileLogSink> m_fileLogSink;
    std::unique_ptr<TimerFrame> m_autoSaveTimer;
    bool m_eqCopySource = false;
    IUserPrompts& m_prompts;

    wxDECLARE_EVENT_TABLE();
};
