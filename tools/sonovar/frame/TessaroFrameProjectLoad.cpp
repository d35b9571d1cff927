#include "sonovar/frame/TessaroFrame.h"

#include "sonovar/panels/GainSlider.h"
#include "sonovar/panels/LoadSimulationPanel.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/PreprocessingPanel.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/panels/StartStopPanel.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/logic/ViewTransform.h"
#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>

#include <cstdlib>

// The panels around a project load: emptied before it, filled from the
// frame's settings after it.

void TessaroFrame::resetBeforeLoad()
{
    // The output thread renders from the model that the load replaces: reset
    // returns only once no render call can reach it (stopAndWait).
    m_playPanel->stop();
    m_playPanel->reset();

    m_rampType = 0;
    m_previousRampType = 0;
    m_staleModePage = 0;
    m_heldParts.clear();
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    WavePanel* waveView = m_centralPanel->m_waveView;
    // The ramp views and points are the last project's: shown again in granular
    // mode, or saved before the new project's ramp is shown (in steady-loop
    // mode, or with its recording missing), they would pass for the new ramp's.
    // Showing a ramp loads its own.
    m_centralPanel->clearViews();
    if (m_mode == 1)
    {
        m_bottomPanel->clearGrainViews();
        if (m_granularPanel != nullptr)
            m_granularPanel->resetGranular();
    }
    else if (m_mode == 2)
    {
        waveView->m_drawWave = false;
        resetEngineLoopPage();
    }
    // The granular page edits the ramp the frame edits: left on the deceleration
    // ramp, its next switch would give that ramp the acceleration ramp's points.
    if (m_granularPanel != nullptr)
        m_granularPanel->followRampType(m_rampType);
    m_startStopPanel->reset();
    resetExhaustPage();
    m_engineLoadPanel->reset();
    m_exhaustLoadPanel->reset();

    waveView->m_fullRedraw = true;
    waveView->Refresh();
    spectrumView->Refresh();
}

void TessaroFrame::applySettingsToPanels()
{
    // The start RPMs first: they are taken as they are while the play panel has
    // no RPM range yet, and the mode's page then sets the range.
    applyStartStopSettings();
    // The ramp rows whichever mode is shown: what they write back to the ramps
    // (default fade and window) is then the same in both modes.
    applyRuntimeSettingsToPanel(m_accSettings.get(), 0);
    applyRuntimeSettingsToPanel(m_decSettings.get(), 1);
    showLoadedModePage(m_mode);
    // The other mode's page is filled when the designer switches to it.
    m_staleModePage = m_mode == 1 ? 2 : m_mode == 2 ? 1 : 0;

    refreshExhaustPage();
    for (LoadSimulationPanel* panel : {m_engineLoadPanel, m_exhaustLoadPanel})
    {
        panel->refreshFromSettings();
        panel->Refresh();
    }
    m_playPanel->setFadeTime(static_cast<int>(*m_fadeMaxTimeMs));
}

void TessaroFrame::showLoadedModePage(int mode)
{
    if (mode == 1)
    {
        if (m_granularPanel != nullptr)
            applySourceParameters(m_granularPanel->m_rampType);
    }
    else if (mode == 2)
    {
        m_centralPanel->m_spectrumView->m_drawState = FrequencyPanel::DRAW_LOOP_CHART;
        refreshEngineLoopPage();
        m_centralPanel->m_waveView->m_fullRedraw = true;
        m_centralPanel->m_waveView->Refresh();
        m_centralPanel->m_spectrumView->Refresh();
    }
}

void TessaroFrame::applyStartStopSettings()
{
    StaticSoundSettings* records[] = {m_startSound.get(), m_startAlternativeSound.get(), m_stopSound.get()};
    for (int index : {StartStopPanel::kStart, StartStopPanel::kStartAlternative, StartStopPanel::kStop})
    {
        const StaticSoundSettings& record = *records[index];
        StartStopPanel::Section& section = m_startStopPanel->getSection(index);
        switch (index)
        {
        case StartStopPanel::kStart:
            m_startStopPanel->setStartSound(record);
            break;
        case StartStopPanel::kStartAlternative:
            m_startStopPanel->setStartAlternativeSound(record);
            break;
        default:
            m_startStopPanel->setStopSound(record);
            break;
        }
        section.volumeSlider->SetValue(
            gainToSliderDb(record.gain, section.volumeSlider->GetMin(), section.volumeSlider->GetMax()));
        const uint32_t fadeMs = static_cast<uint32_t>(record.fadeMs);
        switch (index)
        {
        case StartStopPanel::kStart:
            m_startStopPanel->setStartFade(fadeMs);
            m_startStopPanel->onSetRpmStart(record.rpm);
            break;
        case StartStopPanel::kStartAlternative:
            m_startStopPanel->setStartAlternativeFade(fadeMs);
            m_startStopPanel->onSetRpmStartAlternative(record.rpm);
            break;
        default:
            m_startStopPanel->setStopFade(fadeMs);
            break;
        }
        if (section.equalPowerCheckbox->GetValue() != record.useEqualPowerFade)
            section.equalPowerCheckbox->SetValue(record.useEqualPowerFade);
    }
    m_startStopPanel->Refresh();
}

void TessaroFrame::applyRuntimeSettingsToPanel(GranularSynthesisSettings* settings, int rampType)
{
    if ((rampType != 0 && rampType != 1) || settings == nullptr || m_granularPanel == nullptr)
        return;
    if (settings->sourceFileName.empty() && !settings->missingSourceFileName.empty())
        m_granularPanel->showMissingRampFile(rampType, settings->missingSourceFileName, settings->missingSourceReason);
    else
        m_granularPanel->showRampFile(rampType, settings->sourceFileName, settings->formatText);
    wxSpinCtrl* window = m_granularPanel->getWindowGrainsControl(rampType);
    wxSpinCtrl* fade = m_granularPanel->getFadeSamplesControl(rampType);
    // Both values are taken from the ramp before either control writes its row
    // back: the write takes both controls, and the window control still shows
    // the previous project's value.
    const int crossfade = settings->crossfade > 0 ? settings->crossfade : 20;
    const int windowSize = settings->windowSize >= 0 ? settings->windowSize : 3;
    fade->SetValue(crossfade);
    window->SetValue(windowSize);
    m_granularPanel->onSetRuntimeValuesAcc(window, fade);
}

bool TessaroFrame::applySourceParameters(int rampType)
{
    GranularSynthesisSettings* ramp =
        rampType == 0 ? m_accSettings.get() : rampType == 1 ? m_decSettings.get() : nullptr;
    if (ramp == nullptr || ramp->sourceFileName.empty())
        return false;

    wxChoice* fftSizes = m_preprocessingPanel->m_fftSizeChoice;
    for (unsigned int i = 0; i < fftSizes->GetCount(); ++i)
    {
        if (std::atoi(fftSizes->GetString(i).utf8_string().c_str()) == ramp->fftWindowSize)
        {
            fftSizes->SetSelection(static_cast<int>(i));
            break;
        }
    }
    m_preprocessingPanel->setFFTParametersAndShow(rampType, false);

    ViewTransform::shared().reset();
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    spectrumView->m_zoomStartX = spectrumView->m_zoomStartY = 0;
    spectrumView->m_zoomLastDx = spectrumView->m_zoomLastDy = 0;
    spectrumView->m_panStartX = spectrumView->m_panStartY = 0;
    spectrumView->m_panBaseX = spectrumView->m_panBaseY = 0;
    spectrumView->m_positionMarker = 0;
    spectrumView->m_cursorX = 0;

    showRamp(ramp);

    // The engine sound is not stopped here: a load has stopped it already, and
    // a mode switch fades it out while this page is filled.
    if (m_granularPanel != nullptr)
    {
        m_playPanel->prepareStaticSound(m_granularPanel->getCurrentFile(m_granularPanel->m_rampType), 0.0f);
    }
    return true;
}
