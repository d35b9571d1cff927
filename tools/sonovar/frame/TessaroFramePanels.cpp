/*
 * Creates the frame's views and editor panels and links them to each other. createPanels runs the
 * single create methods in a fixed order and then hands the panels the pointers they need to one
 * another. The panels get plain pointers to settings that the frame owns, so the play panel and
 * the editors work on the same objects. The play panel comes first because the settings and
 * start/stop panels take it in their constructors, and the links come last because they need both
 * ends to exist.
 */
#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/PreprocessingPanel.h"
#include "sonovar/panels/SettingsExhaustPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/SettingsPanelLoop.h"
#include "sonovar/panels/StartStopPanel.h"
#include "sonovar/panels/WheelScrollsPage.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/LoadEqualizerPresetsManager.h"
#include "synthesis/LoadSimulationSettings.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/panel.h>
#include <wx/scrolwin.h>

#include <initializer_list>

// The views and editor panels under their window names; each notebook page
// starts hidden until the layout puts it in a notebook.

void TessaroFrame::createPanels()
{
    // The settings panels and the start/stop panel below take m_playPanel, so this call stays
    // first.
    createPlayPanel();
    createLoadPanel();
    createLoadExhaustPanel();
    createExhaustSettingsPanel();
    createSettingsPanel();
    // Owned by the frame through a smart pointer, unlike the panels created with the frame as
    // parent, which wxWidgets deletes with their parent. It places its panes through the layout
    // manager it is given.
    m_bottomPanel.reset(new BottomPanel(m_accSettings.get(), m_decSettings.get(), &m_auiManager));
    m_bottomPanel->createPanes();
    m_centralPanel = new CentralPanel(this, m_accSettings.get(), m_decSettings.get(), m_prompts);
    createPreprocessingPanel();
    m_startStopPanel = new StartStopPanel(this, m_playPanel, m_startSound.get(), m_startAlternativeSound.get(),
                                          m_stopSound.get(), m_prompts);
    m_startStopPanel->SetName("start_stop_panel");
    m_startStopPanel->Hide();

    // Links between the panels.
    if (m_loopPanel != nullptr)
        m_loopPanel->setCentralPanel(m_centralPanel);
    // The spectrum view belongs to the central panel. The pointers set on it here are borrowed:
    // the grain views, the maximum frequency text and the window controls all have to outlive
    // their use there.
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    spectrumView->m_grainViews = m_bottomPanel.get();
    m_preprocessingPanel->setCentralPanel(m_centralPanel);
    spectrumView->m_maxFrequencyText = m_preprocessingPanel->m_maxFrequencyText;
    m_playPanel->setCentralPanel(m_centralPanel);
    // createSettingsPanel can return without creating the granular and loop panels, hence the
    // check here and on the loop panel above.
    if (m_granularPanel != nullptr)
    {
        m_granularPanel->setCentralPanel(m_centralPanel);
        // The grain tail and the play window follow the row of the ramp shown.
        for (int rampType : {SettingsPanelGranular::kAcc, SettingsPanelGranular::kDec})
        {
            // The ramp type is the index into both control arrays, so kAcc and kDec must stay
            // valid indices for them.
            m_bottomPanel->m_grainWaveView->m_fadeSamplesControls[rampType] =
                m_granularPanel->getFadeSamplesControl(rampType);
            spectrumView->m_windowGrainsControls[rampType] = m_granularPanel->getWindowGrainsControl(rampType);
        }
    }
    // Scrolling a page with the wheel leaves its values alone.
    for (wxWindow* page : std::initializer_list<wxWindow*>{m_granularPanel, m_loopPanel, m_exhaustPanel,
                                                           m_startStopPanel, m_engineLoadScroll, m_exhaustLoadScroll,
                                                           m_preprocessingPanel})
    {
        // The load pages are listed by their scrolled windows, which are the pages, and not by the
        // panels inside.
        if (page != nullptr)
            letWheelScrollPages(page);
    }
}

void TessaroFrame::createPreprocessingPanel()
{
    m_preprocessingPanel = new PreprocessingPanel(this, m_accSettings.get(), m_decSettings.get(), m_prompts);
    m_preprocessingPanel->SetName("display_options_panel");
    m_preprocessingPanel->Hide();
}

// Fills the model with borrowed pointers. A project load copies into these same objects through
// projectModel(), so they stay valid; replacing one of the frame's smart pointers would leave the
// play panel with a dangling one. This panel is not hidden here, unlike the notebook pages.
void TessaroFrame::createPlayPanel()
{
    PlayPanelModel model;
    model.accSettings = m_accSettings.get();
    model.decSettings = m_decSettings.get();
    model.engineLoops = m_engineLoops.get();
    model.startSound = m_startSound.get();
    model.startAlternativeSound = m_startAlternativeSound.get();
    model.stopSound = m_stopSound.get();
    model.engineLoad = m_engineLoad.get();
    model.exhaustLoad = m_exhaustLoad.get();
    model.exhaustLoops = m_exhaustLoops.get();
    model.fadeMaxTimeMs = m_fadeMaxTimeMs.get();
    model.mixer = m_mixer.get();
    // The model is complete by now: a field set after this line might not reach the panel.
    m_playPanel = new PlayPanelLight(this, model, m_prompts);
    m_playPanel->createControls();
    m_playPanel->takeFrameMode(m_mode);
    m_playPanel->SetName("play_panel");
    m_playPanel->setAudioDevice(m_audioDevice);
}

// Makes the empty page for a load panel. The caller creates the panel with this window as its
// parent, so the page has to exist first and the panel is deleted with it.
wxScrolledWindow* TessaroFrame::createLoadScroll(const wxString& scrollName)
{
    wxScrolledWindow* scroll = new wxScrolledWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                                    wxHSCROLL | wxVSCROLL, "panel");
    // 50 pixels a horizontal step, 15 a vertical one, over the area of the load
    // panel inside, which fits itself to the page's width.
    scroll->SetScrollRate(50, 15);
    scroll->SetName(scrollName);
    scroll->Hide();
    return scroll;
}

namespace
{
// Shared by the engine and exhaust load panels, which differ in page, name, settings and
// processor. Both get the same two preset paths, one from the user's folder and one for the
// shipped presets.
LoadSimulationPanel* createLoadSimulationPanel(wxScrolledWindow* scroll, const wxString& name,
                                               LoadSimulationSettings* settings, LoadSimulationProcessor* processor,
                                               IUserPrompts& prompts, const std::string& userFolder)
{
    std::string presetsPath;
    getLoadEqPresetsFilePath(userFolder, presetsPath);
    std::string shippedPath;
    getShippedLoadEqPresetsFilePath(shippedPath);
    LoadSimulationPanel* panel =
        new LoadSimulationPanel(scroll, settings, processor, prompts, presetsPath, shippedPath);
    panel->SetName(name);
    return panel;
}
}

// Needs m_mixer, since the panel gets the mixer's engine load processor as well as the settings
// the play panel holds.
void TessaroFrame::createLoadPanel()
{
    m_engineLoadScroll = createLoadScroll("scrolled_load_panel");
    m_engineLoadPanel = createLoadSimulationPanel(m_engineLoadScroll, "load_panel", m_engineLoad.get(),
                                                  m_mixer->getEngineLoadProcessor(), m_prompts, m_userFolder);
}

// The same steps with the exhaust's settings and processor. The page and the panel have window
// names of their own, different from the engine's.
void TessaroFrame::createLoadExhaustPanel()
{
    m_exhaustLoadScroll = createLoadScroll("scrolled_load_exhaust_panel");
    m_exhaustLoadPanel = createLoadSimulationPanel(m_exhaustLoadScroll, "load_panel_exhaust", m_exhaustLoad.get(),
                                                   m_mixer->getExhaustLoadProcessor(), m_prompts, m_userFolder);
}

// Takes no play panel, so it needs no check for one. It edits the same m_exhaustLoops object that
// the play panel's model points to.
void TessaroFrame::createExhaustSettingsPanel()
{
    m_exhaustPanel = new SettingsExhaustPanel(this, m_exhaustLoops.get(), m_prompts);
    m_exhaustPanel->SetName("settings_panel_exhaust");
    m_exhaustPanel->Hide();
}

void TessaroFrame::createSettingsPanel()
{
    // Both panels below take the play panel. Without it the error is logged and neither is
    // created, and createPanels goes on with the rest.
    if (m_playPanel == nullptr)
    {
        Logger::instance()->log(
            "Error: TessaroFrame::createSettingsPanel: Cannot set the Settings Panel, Play Panel does not exist.\n");
        return;
    }
    m_granularPanel =
        new SettingsPanelGranular(this, m_playPanel, m_accSettings.get(), m_decSettings.get(), m_prompts);
    // The fade and window controls that createPanels fetches for its links are requested only
    // after this call.
    m_granularPanel->createControls();
    m_granularPanel->SetName("settings_granular");
    m_granularPanel->Hide();
    // Edits m_engineLoops, the object the play panel also holds. Its central panel is set later in
    // createPanels, as that does not exist yet.
    m_loopPanel = new SettingsPanelLoop(this, m_playPanel, m_engineLoops.get(), m_prompts);
    m_loopPanel->SetName("settings_loop");
    m_loopPanel->Hide();
}
