#pragma once

#include "sonovar/frame/Timer.h"
#include "platform/PlatformFileSystem.h"
#include "sonovar/frame/logic/ProjectCopy.h"
#include "sonovar/update/UpdateCheckOptions.h"
#include "synthesis/HeldProjectParts.h"

#include <wx/aui/framemanager.h>
#include <wx/frame.h>

#include <cstdint>
#include <memory>
#include <string>

class ApplicationUpdateNotification;
class BottomPanel;
class CentralPanel;
class EngineSoundMixer;
class FileLogSink;
class GranularSynthesisSettings;
class IAudioDevice;
class IUserPrompts;
class LoadSimulationPanel;
class LoadSimulationSettings;
class PlayPanelLight;
class PreferenceDialog;
class PreprocessingPanel;
class ProjectData;
class SettingsExhaustPanel;
class SettingsPanelGranular;
class SettingsPanelLoop;
class StartStopPanel;
class StaticSoundSettings;
class SteadyLoopSettings;
class ToolLogger;
class wxAuiNotebook;
class wxFileConfig;
class wxFileHistory;
class wxMenu;
class wxPanel;
class wxScrolledWindow;

// The one main window: owns the project model (settings objects and the
// engine-sound mixer), the docked views and editor panels, the menus, tool bar
// and keys, the recent files, the log view and log file, the preferences
// window and the auto-save timer. Everything here runs on the GUI thread.
//
// The layout has two arrangements, one per mode: mode 1 (granular) shows one
// right-hand notebook with seven pages and the two grain panes; mode 2 (steady
// loop) a right-hand notebook with four pages and a source notebook with two.
// The page windows move between the notebooks and are never destroyed.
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

    // projectPath: the project named on the command line, or null. update: where
    // the update check asks and how it opens the download page.
    TessaroFrame(const char* projectPath, const char* title, const char* versionText, int32_t version,
                 const wxString& fullTitle, IUserPrompts& prompts,
                 const UpdateCheckOptions& update = UpdateCheckOptions());
    ~TessaroFrame() override;

    // The main frame that window belongs to: the first TessaroFrame among it
    // and its ancestors, or null.
    static TessaroFrame* findFrom(wxWindow* window);

    // False for an empty path; otherwise the window title becomes the path,
    // " - " and the full title.
    bool setProjectPath(const std::string& path);

    // ---- The project ----
    // Opens the project at path in the current mode: the panels are reset, the
    // file read and the panels refreshed. The path joins the recent files even
    // when it fails; on failure the frame is untitled with the reset model.
    bool loadProject(const std::string& path);
    // Playback stopped and every panel emptied before a project replaces the model.
    void resetBeforeLoad();
    // The panels from the frame's settings after a load or an import.
    void applySettingsToPanels();
    // The loaded project's start and stop sounds into their panel.
    void applyStartStopSettings();
    // The loaded project's ramp (1) or engine loops (2) into the mode's page and views.
    void showLoadedModePage(int mode);
    // The granular row of rampType (0 or 1) from its ramp.
    void applyRuntimeSettingsToPanel(GranularSynthesisSettings* settings, int rampType);
    // The ramp of rampType in the preprocessing panel, the views and the preview;
    // false without a ramp recording.
    bool applySourceParameters(int rampType);
    // True while a project command runs: the auto-save tick then waits.
    bool isProjectCommandRunning() const { return m_projectCommandDepth > 0; }
    // True once the file was changed by another program: only an explicit
    // save writes the file again.
    bool isAutoSaveHeld() const { return m_autoSaveHeld; }
    // Whether what a save would write differs from the project file (or, for an
    // untitled project, whether it holds any recording).
    bool hasUnsavedChanges();
    // Before changes would be lost (close, New, Open, Import): saved as the
    // auto-save would when it is on, otherwise the designer chooses Save, Don't
    // Save or Cancel (asked only when canCancel). False: keep the project.
    bool mayAbandonProject(bool canCancel = true);
    // Whether the project file is no longer the one last loaded or saved
    // (another file, another size or time, or gone).
    bool diskStateChanged() const;

    // Empties the whole model and every panel; the mode stays.
    void resetAll();
    // Brings the views in line with the mode and resets the play panel.
    void refreshModeView();
    // Fills the notebooks of mode (1 granular, 2 steady loop), writes the
    // status bar and loads the mode's saved layout.
    void updateModeView(int mode);
    // After a mode switch the keyboard may be left on a page that is gone: it
    // goes to the tab of the page the mode shows, where no key edits anything,
    // so that the frame's keys (Space) work at once.
    void focusShownPage();

    // ---- The ramps in the views ----
    // A ramp in the wave and spectrum views with its grain feedback.
    void showRamp(GranularSynthesisSettings* settings);
    // The spectrum view's grain feedback recomputed from the ramp's grains.
    void updateGrainFeedback(GranularSynthesisSettings* settings);
    // The spectrum view's points become the base-frequency tags of ramp
    // rampType (0 acceleration, 1 deceleration); no points leave them as they are.
    void loadBaseFrequenciesFromSpectrumView(int rampType);
    // The edited ramp; the one edited so far becomes the previous one.
    void setRampType(int rampType);

    // ---- Grain extraction ----
    // Both ramps: extraction, refinement, statistics, feedback; a failing ramp
    // is reported in a box and the other one still runs.
    void extractGrains(int rampType);
    // One ramp; true when it has grains and at least 60 % of them are active.
    bool extractAndRefineGrains(int rampType, GranularSynthesisSettings* settings);

    // ---- Harmonics of the spectrum views ----
    // Harmonic index the selected and only visible one in both point models
    // (centre spectrum view and grain plot), the menus checked to match.
    void selectHarmonic(int index);
    // The selected harmonic's points relabelled as harmonic index, which
    // then becomes the selected one; the grain feedback and filters go.
    void moveHarmonicTo(int index);

    IUserPrompts& getUserPrompts() { return m_prompts; }
    // The folder of the log, the preferences and the EQ presets, ending in '/'.
    const std::string& getUserFolder() const { return m_userFolder; }
    const std::string& getTitleText() const { return m_title; }
    const std::string& getProjectPath() const { return m_projectPath; }
    const char* getVersionText() const { return m_versionText; }
    int32_t getVersion() const { return m_version; }
    int getMode() const { return m_mode; }
    int getRampType() const { return m_rampType; }
    int getPreviousRampType() const { return m_previousRampType; }
    CentralPanel* getCentralPanel() const { return m_centralPanel; }
    BottomPanel* getBottomPanel() const { return m_bottomPanel.get(); }
    SettingsPanelGranular* getGranularPanel() const { return m_granularPanel; }
    SettingsPanelLoop* getLoopPanel() const { return m_loopPanel; }
    SettingsExhaustPanel* getExhaustPanel() const { return m_exhaustPanel; }
    PreprocessingPanel* getPreprocessingPanel() const { return m_preprocessingPanel; }
    LoadSimulationPanel* getEngineLoadPanel() const { return m_engineLoadPanel; }
    LoadSimulationPanel* getExhaustLoadPanel() const { return m_exhaustLoadPanel; }
    PlayPanelLight* getPlayPanel() const { return m_playPanel; }
    StartStopPanel* getStartStopPanel() const { return m_startStopPanel; }
    IAudioDevice* getAudioDevice() const { return m_audioDevice; }
    Timer* getAutoSaveTimer() const { return m_autoSaveTimer.get(); }
    PreferenceDialog* getPreferences() const { return m_preferences; }
    ApplicationUpdateNotification* getUpdateNotification() const { return m_updateNotification.get(); }
    ToolLogger* getLogView() const { return m_logView; }
    EngineSoundMixer* getMixer() const { return m_mixer.get(); }
    GranularSynthesisSettings* getAccSettings() const { return m_accSettings.get(); }
    GranularSynthesisSettings* getDecSettings() const { return m_decSettings.get(); }
    SteadyLoopSettings* getEngineLoops() const { return m_engineLoops.get(); }
    SteadyLoopSettings* getExhaustLoops() const { return m_exhaustLoops.get(); }
    LoadSimulationSettings* getEngineLoad() const { return m_engineLoad.get(); }
    LoadSimulationSettings* getExhaustLoad() const { return m_exhaustLoad.get(); }
    StaticSoundSettings* getStartSound() const { return m_startSound.get(); }
    StaticSoundSettings* getStartAlternativeSound() const { return m_startAlternativeSound.get(); }
    StaticSoundSettings* getStopSound() const { return m_stopSound.get(); }
    uint32_t* getFadeMaxTimeMs() const { return m_fadeMaxTimeMs.get(); }
    wxFileConfig* getConfig() const { return m_config.get(); }
    wxFileHistory* getFileHistory() const { return m_fileHistory.get(); }
    wxAuiManager& getAuiManager() { return m_auiManager; }
    wxAuiNotebook* getGranularNotebook() const { return m_granularNotebook; }
    wxAuiNotebook* getSteadySettingsNotebook() const { return m_steadySettingsNotebook; }
    wxAuiNotebook* getSteadyRightNotebook() const { return m_steadyRightNotebook; }
    const wxString& getGranularPerspective() const { return m_granularPerspective; }
    const wxString& getSteadyLoopPerspective() const { return m_steadyLoopPerspective; }

private:
    void createSettingsObjects();
    void deleteSettingsObjects();

    // The panels, each under its window name; the frame's children until the
    // layout places them.
    void createPanels();
    void createPlayPanel();
    void createLoadPanel();
    void createLoadExhaustPanel();
    void createExhaustSettingsPanel();
    void createSettingsPanel();
    void createPreprocessingPanel();
    wxScrolledWindow* createLoadScroll(const wxString& scrollName);

    // Menus, tool bar and keys.
    void createMenuBar();
    wxMenu* createViewMenu();
    void createToolBar();

    // The docking layout.
    void addViewPanes();
    void createNotebooks();
    void buildPerspectives();
    bool applyPaneSizes(int mode);
    void loadPerspective(const wxString& perspective, int mode);
    // refreshModeView without the play panel's reset.
    void showModeInViews();
    void fillGranularNotebook();
    void fillSteadyNotebooks();
    void insertPage(wxAuiNotebook* notebook, wxWindow* page, const wxString& title);
    void removeAllPages(wxAuiNotebook* notebook);
    // The play panel's reset, its fade time (the one a save writes) left as it is.
    void resetPlayPanelKeepingFade();

    // The project commands.
    void onNew(wxCommandEvent& event);
    void onOpen(wxCommandEvent& event);
    void onSave(wxCommandEvent& event);
    void onSaveAs(wxCommandEvent& event);
    void onImportRuntimeData(wxCommandEvent& event);
    void onExportForRuntime(wxCommandEvent& event);
    void onSelectRecentFiles(wxCommandEvent& event);
    // Writes the project to its path; without a path asks for one (Save As).
    // explicitSave: the designer's own Save, which shows a failure in a box and
    // lifts the hold on auto-save. False when nothing was written.
    // A save that leaves out part of the project (a loop without a file name)
    // names it in notWritten, logs an error, shows it in a box when explicit,
    // and is false although the file was written.
    bool saveProject(bool explicitSave, std::vector<std::string>* notWritten = nullptr);
    // Asks for a project path and saves there; a cancelled dialog changes nothing.
    bool saveProjectAs();
    // The view's points into the edited ramp and the grain filters updated, as before a save.
    void prepareSave();
    // The number typed into the text or spin field that has the keyboard taken
    // as the field's losing the keyboard would take it.
    void takeTypedText();
    bool hasProjectContent() const;
    // The project file's identity as now on disk, after a load or a save.
    void rememberDiskState();
    // The project has no file of its own (New, import, a failed load): the next
    // save writes a new document, whatever file stands at its path.
    void forgetDiskState();
    // The auto-save stops for a file another program changed; said once.
    void holdAutoSaveForDiskChange();
    // A failed auto-save in a box, once until a save succeeds.
    void reportAutoSaveFailure();
    // True unless the file was changed on disk (not removed) and the designer
    // does not want it replaced.
    bool mayReplaceChangedFile();
    // A save path with ".kvtp" or ".kvt" added when it has no extension; empty
    // when the completed name exists and the designer does not replace it.
    std::string completeSavePath(const std::string& path, const char* extension);
    // Where Export writes the runtime file, from the file dialog: asked again
    // while the name is a project file; empty when cancelled.
    std::string chooseRuntimePath(const std::string& proposed);
    // What the runtime file of the current mode would hold but did not load:
    // each such part, followed by its recordings ("<file>: <reason>").
    std::vector<std::string> partsMissingFromExport() const;
    // For the load box: the parts that did not load which the pages cannot show
    // whole, and the edit that replaces each.
    std::string unshownPartsText() const;
    // The frame's set into project as a save writes it: auditions left out.
    void fillProject(ProjectData& project);
    ProjectModel projectModel() const;
    // The box of a project that did not load.
    void reportLoadFailure(const std::string& path, const char* logFormat);
    // The steady-loop and exhaust pages' part in the project commands.
    void resetEngineLoopPage();
    void refreshEngineLoopPage();
    void resetExhaustPage();
    void refreshExhaustPage();
    // The engine loops' gains as the designer set them, not as a Solo plays them.
    void takeLoopPageGains(ProjectData& project) const;

    void onQuit(wxCommandEvent& event);
    void onClose(wxCloseEvent& event);
    void onSize(wxSizeEvent& event);
    void onMode(wxCommandEvent& event);
    void onCharHook(wxKeyEvent& event);
    void onPlayStop(wxCommandEvent& event);
    void onPlayStopSource(wxCommandEvent& event);
    void onRestoreWindows(wxCommandEvent& event);
    void onClearLog(wxCommandEvent& event);
    void onPreferences(wxCommandEvent& event);
    void onHelp(wxCommandEvent& event);
    void onResetOriginalView(wxCommandEvent& event);
    // Copy EQ and Paste EQ on the selected load page.
    void onCopyLoadPoints(wxCommandEvent& event);
    void onPasteLoadPoints(wxCommandEvent& event);
    LoadSimulationPanel* selectedLoadPanel(bool& exhaust) const;

    // The grain extraction, harmonic, point and grain-filter commands.
    void bindPointCommands();
    // The harmonic menus' checks into the centre point model.
    void takeHarmonicMenuState();
    void onExtractAndRefineGrains(wxCommandEvent& event);
    void onDisplayHarmonicLine(wxCommandEvent& event);
    void onMaxNumHarmonics(wxCommandEvent& event);
    void onSelectHarmonic(wxCommandEvent& event);
    void onMoveHarmonicTo(wxCommandEvent& event);
    void onMoveBaseUp(wxCommandEvent& event);
    void onMoveBaseDown(wxCommandEvent& event);
    void onHideHarmonics(wxCommandEvent& event);
    void onDeleteAllPoints(wxCommandEvent& event);
    void onDeleteFilterGrains(wxCommandEvent& event);

    int32_t m_version;
    const char* m_versionText;
    std::string m_title;
    std::string m_userFolder;
    wxAuiManager m_auiManager;
    std::unique_ptr<wxFileConfig> m_config;
    ToolLogger* m_logView = nullptr;
    wxString m_granularPerspective;
    wxString m_steadyLoopPerspective;
    // The views and editor panels. Those whose own classes have not arrived
    // yet are empty panels under their window names, in their place in the layout.
    CentralPanel* m_centralPanel = nullptr;
    PlayPanelLight* m_playPanel = nullptr;
    SettingsPanelGranular* m_granularPanel = nullptr;
    SettingsPanelLoop* m_loopPanel = nullptr;
    std::unique_ptr<BottomPanel> m_bottomPanel;
    PreprocessingPanel* m_preprocessingPanel = nullptr;
    StartStopPanel* m_startStopPanel = nullptr;
    wxAuiNotebook* m_granularNotebook = nullptr;
    wxAuiNotebook* m_steadySettingsNotebook = nullptr;
    wxAuiNotebook* m_steadyRightNotebook = nullptr;
    wxScrolledWindow* m_engineLoadScroll = nullptr;
    LoadSimulationPanel* m_engineLoadPanel = nullptr;
    wxScrolledWindow* m_exhaustLoadScroll = nullptr;
    LoadSimulationPanel* m_exhaustLoadPanel = nullptr;
    SettingsExhaustPanel* m_exhaustPanel = nullptr;
    std::unique_ptr<wxFileHistory> m_fileHistory;
    wxMenu* m_harmonicLinesMenu = nullptr;
    wxMenu* m_moveHarmonicMenu = nullptr;
    wxMenu* m_selectedHarmonicMenu = nullptr;
    std::unique_ptr<EngineSoundMixer> m_mixer;
    std::string m_projectPath;
    int m_mode = 2;
    int m_rampType = 0;
    int m_previousRampType = 0;
    std::unique_ptr<ApplicationUpdateNotification> m_updateNotification;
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
    IAudioDevice* m_audioDevice = nullptr;
    std::unique_ptr<FileLogSink> m_fileLogSink;
    std::unique_ptr<TimerFrame> m_autoSaveTimer;
    bool m_eqCopySource = false;
    IUserPrompts& m_prompts;
    // Project commands under way (a command may run another: export saves).
    int m_projectCommandDepth = 0;
    bool m_autoSaveHeld = false;
    // The project's own file, as last loaded or saved; empty while it has none.
    // Saves update its document, also when written elsewhere (Save As).
    std::string m_diskPath;
    PlatformFileIdentity m_diskIdentity;
    bool m_hasDiskIdentity = false;
    bool m_diskChangeReported = false;
    // A failed auto-save was shown; cleared by the next save that succeeds.
    bool m_autoSaveFailureReported = false;
    // The mode (1 or 2) whose page has not been filled from the loaded project
    // yet, 0 when none: it is filled when that mode is shown.
    int m_staleModePage = 0;
    // The recordings the last project load refused, "<file>: <reason>" each.
    std::vector<std::string> m_loadRefusals;
    // The parts of the loaded project that did not load, written back as the
    // file had them until the designer replaces them; empty after New and Import.
    HeldProjectParts m_heldParts;

    friend class ProjectCommandScope;

    wxDECLARE_EVENT_TABLE();
};
