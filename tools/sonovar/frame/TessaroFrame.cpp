#include "sonovar/frame/TessaroFrame.h"

#include "audio/ProcessAudioDevice.h"
#include "base/FileLogSink.h"
#include "base/Logger.h"
#include "base/io/FileUtil.h"
#include "sonovar/app/AppInfo.h"
#include "sonovar/frame/CommandIds.h"
#include "sonovar/frame/RealizedWindow.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/PreferenceDialog.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/panels/StartStopPanel.h"
#include "sonovar/update/ApplicationUpdateNotification.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/ToolLogger.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/LoadSimulationSettings.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/filehistory.h>
#include <wx/fileconf.h>
#include <wx/filename.h>
#include <wx/icon.h>
#include <wx/stdpaths.h>

#include "sonovar/frame/AppIcon.xpm"

wxBEGIN_EVENT_TABLE(TessaroFrame, wxFrame)
    EVT_MENU_RANGE(CommandId::ModeGranular, CommandId::ModeSteadyLoop, TessaroFrame::onMode)
    EVT_MENU(CommandId::New, TessaroFrame::onNew)
    EVT_MENU(CommandId::Open, TessaroFrame::onOpen)
    EVT_MENU(CommandId::Save, TessaroFrame::onSave)
    EVT_MENU(CommandId::SaveAs, TessaroFrame::onSaveAs)
    EVT_MENU(CommandId::ExportForRuntime, TessaroFrame::onExportForRuntime)
    EVT_MENU(CommandId::ImportRuntimeData, TessaroFrame::onImportRuntimeData)
    EVT_MENU_RANGE(wxID_FILE1, wxID_FILE9, TessaroFrame::onSelectRecentFiles)
    EVT_MENU(CommandId::Exit, TessaroFrame::onQuit)
    EVT_MENU(CommandId::Help, TessaroFrame::onHelp)
    EVT_MENU(CommandId::ClearLog, TessaroFrame::onClearLog)
    EVT_MENU(CommandId::RestoreWindows, TessaroFrame::onRestoreWindows)
    EVT_MENU(CommandId::Preferences, TessaroFrame::onPreferences)
    EVT_MENU(CommandId::ResetOriginalView, TessaroFrame::onResetOriginalView)
    EVT_MENU(CommandId::CopyLoadPoints, TessaroFrame::onCopyLoadPoints)
    EVT_MENU(CommandId::PasteLoadPoints, TessaroFrame::onPasteLoadPoints)
    EVT_MENU(CommandId::PlayStop, TessaroFrame::onPlayStop)
    EVT_MENU(CommandId::PlayStopSource, TessaroFrame::onPlayStopSource)
    EVT_CHAR_HOOK(TessaroFrame::onCharHook)
    EVT_CLOSE(TessaroFrame::onClose)
wxEND_EVENT_TABLE()

namespace
{
// The toolkit's file configuration in its XDG layout, "<title>.conf" in the
// user's configuration folder. The name is given whole: the toolkit would
// take the version's last ".1" for an extension and replace it, and every
// 10.0.x would share one file.
wxFileConfig* createConfig(const wxString& title)
{
    wxStandardPaths& paths = wxStandardPaths::Get();
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    const wxString fileName = title + ".conf";
    return new wxFileConfig(title, wxEmptyString, paths.GetUserConfigDir() + "/" + fileName,
                            paths.GetConfigDir() + "/" + fileName,
                            wxCONFIG_USE_LOCAL_FILE | wxCONFIG_USE_GLOBAL_FILE);
}

// The local application-data folder, the title and a '/'; empty when the
// application-data folder itself is unknown.
std::string makeUserFolder(const std::string& title)
{
    std::string folder;
    if (getLocalAppDataDirectory(folder))
    {
        folder += title;
        if (folder.back() != '/')
            folder += '/';
        createDirectory(folder.c_str());
    }
    if (getPathType(folder.c_str()) != 2)
        createDirectory(folder.c_str());
    return folder;
}
}

TessaroFrame::TessaroFrame(const char* projectPath, const char* /*title*/, const char* versionText,
                           int32_t /*version*/, const wxString& fullTitle, IUserPrompts& prompts,
                           const UpdateCheckOptions& update)
    : wxFrame(nullptr, wxID_ANY, fullTitle, wxDefaultPosition, wxDefaultSize, wxDEFAULT_FRAME_STYLE, "frame"),
      m_version(kPackedVersion),
      m_versionText(versionText),
      m_title(fullTitle.utf8_string()),
      m_auiManager(nullptr, wxAUI_MGR_DEFAULT),
      m_prompts(prompts)
{
    SetName("Main frame");
    SetIcon(wxIcon(sonovar_icon_xpm));
    Maximize();
    Refresh();
    m_auiManager.SetManagedWindow(this);

    m_config.reset(createConfig(fullTitle));

    m_logView = new ToolLogger(this);
    m_logView->SetName("log_panel");
    // A notebook page: shown once the layout puts it in a notebook.
    m_logView->Hide();
    Logger::instance()->addSink(m_logView);

    m_userFolder = makeUserFolder(m_title);
    const std::string& userFolder = m_userFolder;
    m_fileLogSink.reset(new FileLogSink(userFolder + "sonovarTool_log.txt"));
    Logger::instance()->addSink(m_fileLogSink.get());
    if (platformIsLink((userFolder + "sonovarTool_log.txt").c_str()))
        Logger::instance()->warning("Warning: The log file '%ssonovarTool_log.txt' is a link: it is not written.\n",
                                    userFolder.c_str());
    Logger::instance()->log("[%s]\n", m_title.c_str());
    Logger::instance()->log("Log folder: %s\n", userFolder.c_str());

    m_audioDevice = ProcessAudioDevice::instance().get();

    CreateStatusBar(2, wxSTB_DEFAULT_STYLE, 0, "status_line");

    createSettingsObjects();
    createPanels();
    createMenuBar();
    createToolBar();

    addViewPanes();
    createNotebooks();
    buildPerspectives();

    takeHarmonicMenuState();
    bindPointCommands();

    Bind(wxEVT_SIZE, &TessaroFrame::onSize, this);

    resetAll();

    if (projectPath != nullptr && projectPath[0] != '\0')
    {
        setProjectPath(projectPath);
        loadProject(m_projectPath);
    }

    m_preferences = new PreferenceDialog(this, userFolder + "sonovarTool.xml");

    // The request text is built whether or not the check is on.
    m_updateNotification.reset(new ApplicationUpdateNotification(
        this, m_prompts, makeUpdateUrl(update.serverAddress, m_versionText), static_cast<uint32_t>(m_version),
        m_preferences->updateNotificationEnabled, update.wait, update.launcher));

    m_autoSaveTimer.reset(new TimerFrame(this, 60000.0f));
    m_autoSaveTimer->setIntervalMs(static_cast<float>(m_preferences->autoSaveMs));
    m_autoSaveTimer->startTimer();

    updateModeView(m_mode);
    m_playPanel->takeFrameMode(m_mode);

    m_auiManager.Update();
    Refresh();
    realizeBeforeShow(*this);
}

TessaroFrame::~TessaroFrame()
{
    // From here on the windows report IsBeingDeleted(): handlers that the
    // toolkit still calls while it takes them down (a text field losing the
    // keyboard) must not reach the model deleted below.
    SendDestroyEvent();
    Unbind(wxEVT_SIZE, &TessaroFrame::onSize, this);

    // Neither stream may be pulled once the mixer and the model it reads are gone.
    m_playPanel->releaseStreams();
    // The children outlive this destructor; a load panel's text losing the keyboard as
    // the window goes must not reach the settings deleted here.
    m_engineLoadPanel->detach();
    m_exhaustLoadPanel->detach();
    deleteSettingsObjects();

    if (m_autoSaveTimer->IsRunning())
        m_autoSaveTimer->Stop();
    m_autoSaveTimer.reset();

    // Joins the update worker, which logs, before the sinks go below.
    m_updateNotification.reset();
    delete m_preferences;
    m_preferences = nullptr;

    m_auiManager.UnInit();

    // No thread logs any more: remove the sinks before the file sink goes.
    Logger::instance()->removeSink(m_logView);
    Logger::instance()->removeSink(m_fileLogSink.get());
    m_fileLogSink.reset();

    m_config.reset();
}

TessaroFrame* TessaroFrame::findFrom(wxWindow* window)
{
    for (; window != nullptr; window = window->GetParent())
    {
        if (TessaroFrame* frame = dynamic_cast<TessaroFrame*>(window))
            return frame;
    }
    return nullptr;
}

bool TessaroFrame::setProjectPath(const std::string& path)
{
    if (path.empty())
        return false;
    SetTitle(wxString::FromUTF8(path + " - " + m_title));
    m_projectPath = path;
    return true;
}

void TessaroFrame::createSettingsObjects()
{
    m_accSettings.reset(new GranularSynthesisSettings(0));
    m_decSettings.reset(new GranularSynthesisSettings(1));
    m_startSound.reset(new StaticSoundSettings(false, false));
    m_stopSound.reset(new StaticSoundSettings(true, false));
    m_startAlternativeSound.reset(new StaticSoundSettings(false, true));
    m_engineLoops.reset(new SteadyLoopSettings(1));
    m_engineLoad.reset(new LoadSimulationSettings(true));
    m_exhaustLoad.reset(new LoadSimulationSettings(false));
    m_exhaustLoops.reset(new SteadyLoopSettings(0));
    m_fadeMaxTimeMs.reset(new uint32_t(0));
    m_mixer.reset(new EngineSoundMixer());
    // An empty model does not play yet; the result only says so.
    m_mixer->configure(m_mode, m_accSettings.get(), m_decSettings.get(), m_engineLoops.get(), m_startSound.get(),
                       m_startAlternativeSound.get(), m_stopSound.get(), m_engineLoad.get(), m_exhaustLoad.get(),
                       m_exhaustLoops.get(), m_fadeMaxTimeMs.get());
}

void TessaroFrame::deleteSettingsObjects()
{
    m_engineLoops.reset();
    m_exhaustLoops.reset();
    m_accSettings.reset();
    m_decSettings.reset();
    m_stopSound.reset();
    m_startSound.reset();
    m_startAlternativeSound.reset();
    m_fadeMaxTimeMs.reset();
    m_engineLoad.reset();
    m_exhaustLoad.reset();
    m_mixer.reset();
}

void TessaroFrame::resetAll()
{
    // The output thread renders from the model cleared below.
    m_playPanel->stopAndWait();
    m_staleModePage = 0;
    m_heldParts.clear();

    m_centralPanel->clearViews();
    m_centralPanel->clearLoopChart();
    m_centralPanel->m_spectrumView->m_drawState = FrequencyPanel::DRAW_NONE;
    m_centralPanel->m_waveView->m_fullRedraw = true;
    m_centralPanel->m_waveView->Refresh();
    m_centralPanel->m_spectrumView->Refresh();

    m_bottomPanel->clearGrainViews();
    m_bottomPanel->m_grainWaveView->Refresh();
    m_bottomPanel->m_grainSpectrumView->m_drawState = FrequencyPanel::DRAW_GRAIN_PLOT;
    m_bottomPanel->m_grainSpectrumView->Refresh();

    m_startStopPanel->reset();
    // The other editor panels reset here as they arrive.
    if (m_granularPanel != nullptr)
        m_granularPanel->resetGranular();
    if (m_loopPanel != nullptr)
        m_loopPanel->reset();
    if (m_exhaustPanel != nullptr)
        m_exhaustPanel->reset();

    refreshModeView();
    // A new project starts at the play panel's own fade time, not the last
    // project's: the shared value would win once the new project's loops set
    // the RPM range.
    m_playPanel->reset();
    *m_fadeMaxTimeMs = 0;

    m_accSettings->clear();
    m_decSettings->clear();
    m_engineLoops->clear();
    m_exhaustLoops->clear();
    m_exhaustLoad->reset();
    m_engineLoad->reset();
    // After the model: the load panels put their "Flat" points into the fresh settings
    // and keep their own copy equal to them.
    m_engineLoadPanel->reset();
    m_exhaustLoadPanel->reset();
}

void TessaroFrame::onQuit(wxCommandEvent&)
{
    // Not forced: the question about unsaved changes may cancel it.
    Close(false);
}

void TessaroFrame::onClose(wxCloseEvent& event)
{
    if (!mayAbandonProject(event.CanVeto()) && event.CanVeto())
    {
        event.Veto();
        return;
    }
    m_playPanel->stop();
    resetAll();
    // The configuration file's folder may not exist yet on a fresh account;
    // the toolkit writes the file but does not make its folder.
    const wxString configFolder = wxStandardPaths::Get().GetUserConfigDir();
    if (!wxDirExists(configFolder))
        wxFileName::Mkdir(configFolder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
    m_fileHistory->Save(*m_config);
    m_config->Flush();
    event.Skip();
    Destroy();
}
