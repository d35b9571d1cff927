// PlayPanelLight: starting, stopping and the engine stream.

#include "sonovar/panels/PlayPanelLight.h"

#include "audio/AudioFileInfo.h"
#include "audio/IAudioBuffer.h"
#include "audio/IAudioDevice.h"
#include "audio/IAudioSource.h"
#include "base/Logger.h"
#include "sonovar/panels/LoadSettingsCheck.h"
#include "sonovar/panels/PlaybackValues.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/GranularSynthesisSoundGenerator.h"
#include "synthesis/ISoundGenerator.h"
#include "synthesis/LoadSimulationProcessor.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/StaticSoundStreamSource.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <wx/msgdlg.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

bool PlayPanelLight::initPlay(int newMode, int newRampType, float rpmMin, float rpmMax, bool restart)
{
    mode = newMode;
    rampType = newRampType;
    currentRpm = playRpmInRange(currentRpm, rpmMin, rpmMax, rampType, restart);
    setRpmRange(currentRpm, static_cast<uint32_t>(rpmMin), static_cast<uint32_t>(rpmMax), rampType == 0);

    EngineSoundMixer* mixer = model.mixer;
    // A restart while the engine sounds (a ramp chosen while playing): what plays fades
    // out instead of being cut in one sample.
    if (mixer != nullptr && engineVoice != nullptr && engineVoice->isPlaying())
        mixer->fadeOutForRestart();
    if (mixer == nullptr ||
        !mixer->configure(mode, model.accSettings, model.decSettings, model.engineLoops, model.startSound,
                          model.startAlternativeSound, model.stopSound, model.engineLoad, model.exhaustLoad,
                          model.exhaustLoops, model.fadeMaxTimeMs))
    {
        Logger::instance()->error("Error: Sonovar generator: Invalid settings.\n");
        return false;
    }
    mixer->setMode(mode);
    mixer->setUseMainGenerator(useMainGenerator());
    mixer->setRpm(currentRpm);
    // The load the slider shows, not 0: a ramp switch while playing keeps the
    // load simulation where the designer has put it.
    mixer->setTargetLoad(loadFactorSlider != nullptr ? loadFromSliderValue(loadFactorSlider->GetValue()) : 0.0f);
    mixer->startPlay();

    if (!createStream())
    {
        Logger::instance()->error("initPlay: Error\n");
        return false;
    }
    return true;
}

bool PlayPanelLight::createStream()
{
    if (engineStreamReady)
        return true;
    if (audioDevice == nullptr || model.mixer == nullptr)
        return false;
    dropEngineStream();
    streamSource.reset(new SonovarToolStreamSource(model.mixer));
    AudioFileInfo info;
    streamSource->describe(info);
    engineBuffer.reset(audioDevice->createBuffer(info));
    if (engineBuffer != nullptr)
        engineVoice.reset(createVoice(engineBuffer.get()));
    engineStreamReady = engineBuffer != nullptr && engineVoice != nullptr;
    return engineStreamReady;
}

IAudioSource* PlayPanelLight::createVoice(IAudioBuffer* buffer)
{
    if (audioDevice == nullptr || buffer == nullptr)
        return nullptr;
    AudioSourceDesc desc;
    desc.buffer = buffer;
    return audioDevice->createSource(desc);
}

void PlayPanelLight::dropEngineStream()
{
    // Deleting the source ends every voice it has and releases their readers on
    // every device, so the stream is no longer held when it goes.
    engineVoice.reset();
    engineBuffer.reset();
    streamSource.reset();
    engineStreamReady = false;
}

bool PlayPanelLight::startPlaying()
{
    float rpmMin = 0.0f;
    float rpmMax = 0.0f;
    if (mode == 1)
    {
        GranularSynthesisRuntimeSettings* ramp = rampType == 0 ? model.accSettings : model.decSettings;
        if (ramp == nullptr || !ramp->checkGrains())
        {
            engineStreamReady = false;
            return false;
        }
        if (centralPanel != nullptr)
            centralPanel->m_spectrumView->m_showPlayWindow = true;
        rpmMin = ramp->rpmMin;
        rpmMax = ramp->rpmMax;
    }
    else if (mode == 2)
    {
        if (model.engineLoops == nullptr || model.engineLoops->loops.empty())
        {
            engineStreamReady = false;
            return false;
        }
        rpmMin = model.engineLoops->loops.front().rpmMin;
        rpmMax = model.engineLoops->loops.back().rpmMax;
    }
    else
    {
        return false;
    }
    if (!initPlay(mode, rampType, rpmMin, rpmMax, false) || !validateLoadSettings() || engineVoice == nullptr)
        return false;

    EngineSoundMixer* mixer = model.mixer;
    mixer->setUseMainGenerator(useMainGenerator());
    const int rpm = rpmSlider->GetValue();
    if (rpm > 0)
    {
        previousRpm = currentRpm;
        currentRpm = static_cast<float>(rpm);
        mixer->setRpm(currentRpm);
        if (mode == 1)
        {
            if (rampType == loadRampType)
                showGrainForRpm(currentRpm);
        }
        else
        {
            showActiveLoops();
        }
    }
    applyLoadFactor();
    if (engineVoice == nullptr)
        return false;
    // An end of an earlier playback that the timer did not see (the voice ended
    // on its own first) must not stop this one.
    streamSource->clearEnded();
    engineVoice->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
    if (timer != nullptr)
        timer->startTimer();
    return true;
}

void PlayPanelLight::showGrainForRpm(float rpm)
{
    GranularSynthesisRuntimeSettings* ramp = rampType == 0 ? model.accSettings : model.decSettings;
    if (ramp == nullptr)
        return;
    previousGrain = currentGrain;
    currentGrain = findGrainForRpm(ramp->grains, rampType, rpm);
    // Grain 0 is not shown: it stands for "no grain found" as well.
    if (engineStreamReady && currentGrain > 0 && currentGrain < static_cast<int>(ramp->grains.size()) &&
        centralPanel != nullptr)
    {
        centralPanel->m_spectrumView->setCurrentGrain(currentGrain);
        setPlayCursor(ramp->grains[static_cast<size_t>(currentGrain)].wavStartIndex);
    }
}

bool PlayPanelLight::validateLoadSettings()
{
    ISoundGenerator* generator = model.mixer != nullptr ? model.mixer->getActiveEngineGenerator() : nullptr;
    // The load settings the processors were given; the model's when a processor
    // is missing (no exhaust loops yet).
    LoadSimulationRuntimeSettings* engineLoad = model.engineLoad;
    LoadSimulationRuntimeSettings* exhaustLoad = model.exhaustLoad;
    if (model.mixer != nullptr && model.mixer->getEngineLoadProcessor() != nullptr &&
        model.mixer->getEngineLoadProcessor()->getSettings() != nullptr)
        engineLoad = model.mixer->getEngineLoadProcessor()->getSettings();
    if (model.mixer != nullptr && model.mixer->getExhaustLoadProcessor() != nullptr &&
        model.mixer->getExhaustLoadProcessor()->getSettings() != nullptr)
        exhaustLoad = model.mixer->getExhaustLoadProcessor()->getSettings();
    const std::string problem =
        checkLoadSettings(generator != nullptr, generator != nullptr ? generator->getMinRpm() : 0.0f,
                          generator != nullptr ? generator->getMaxRpm() : 0.0f, engineLoad, exhaustLoad);
    if (problem.empty())
        return true;
    m_prompts.showMessage(wxString::FromUTF8(problem), "Warning", wxOK | wxICON_WARNING, this);
    return false;
}

bool PlayPanelLight::hasEngineSound() const
{
    if (mode == 1)
    {
        const GranularSynthesisRuntimeSettings* ramp = rampType == 0 ? model.accSettings : model.decSettings;
        return ramp != nullptr && !ramp->grains.empty() && !ramp->samples.empty();
    }
    return mode == 2 && model.engineLoops != nullptr && !model.engineLoops->loops.empty();
}

std::string PlayPanelLight::nothingToPlayMessage() const
{
    std::string text = "PlayPanel: Nothing to play, no grains data.";
    // A ramp recording without grains (a reopened project): the grains are made by
    // the extraction, named as the window shows it.
    const GranularSynthesisRuntimeSettings* ramp = rampType == 0 ? model.accSettings : model.decSettings;
    if (mode == 1 && ramp != nullptr && !ramp->samples.empty() && ramp->grains.empty())
        text += "\nExtract the grains first: Edit > Start Granular Synthesis (Ctrl+Shift+E), or the tool bar's "
                "\"Start Granular Synthesis...\" button.";
    return text;
}

void PlayPanelLight::togglePlay()
{
    // Before the first Play the stream is not made yet: Space then starts as the
    // button does, when there is something to play; when there is nothing, it
    // says so, whether a stream was made earlier or not.
    const bool playing = engineStreamReady && engineVoice != nullptr && engineVoice->isPlaying();
    if (!playing && !hasEngineSound())
    {
        m_prompts.showMessage(wxString::FromUTF8(nothingToPlayMessage()), "Warning", wxOK | wxICON_WARNING, this);
        return;
    }
    if (playing)
    {
        model.mixer->requestStop();
        playToggle->SetValue(false);
        playToggle->SetLabel("Play");
    }
    else if (!startPlaying())
    {
        playToggle->SetValue(false);
    }
    else
    {
        playToggle->SetValue(true);
        playToggle->SetLabel("Stop");
    }
}

void PlayPanelLight::stop()
{
    if (staticVoice != nullptr && staticVoice->isPlaying())
        staticVoice->stop(1.0f, 1.0f);
    if (engineVoice != nullptr)
        engineVoice->stop(1.0f, 1.0f);
    showStopped();
}

void PlayPanelLight::showStopped()
{
    if (playToggle != nullptr)
    {
        playToggle->SetValue(false);
        playToggle->SetLabel("Play");
    }
    for (wxTextCtrl* text : {levelText, integratedText, momentaryText, momentaryMaxText})
        clearReadout(text);
    if (streamSource != nullptr)
        streamSource->setMetering(false);
}

void PlayPanelLight::stopAndWait()
{
    // Without a fade: a fading voice would go on reading until the output thread
    // has played its fade, which this must not wait for.
    endVoiceNow(staticVoice, staticBuffer.get(),
                [this] { return staticStreamSource != nullptr && staticStreamSource->isHeld(); });
    staticVoiceReady = staticVoice != nullptr;
    endVoiceNow(engineVoice, engineBuffer.get(), [this] { return streamSource != nullptr && streamSource->isHeld(); });
    if (engineVoice == nullptr)
        engineStreamReady = false;
    stop();
}

void PlayPanelLight::endVoiceNow(std::unique_ptr<IAudioSource>& voice, IAudioBuffer* buffer,
                                 const std::function<bool()>& streamHeld)
{
    if (voice == nullptr)
        return;
    voice->stop(0.0f, 0.0f);
    if (!streamHeld())
        return;
    // The source takes every voice it still has with it, at once, whatever the
    // output thread is doing.
    voice.reset();
    voice.reset(createVoice(buffer));
}

void PlayPanelLight::reset()
{
    stopAndWait();
    forgetPlayback();
}

void PlayPanelLight::fadeOutAndReset()
{
    // The engine voice is not stopped: a stop with a fade this short may end it within
    // the output's next pass, in one sample. The mixer plays the sound on into its
    // fade and then ends the stream, and the voice ends with it; the next start
    // builds a new stream.
    if (engineVoice != nullptr && engineVoice->isPlaying() && model.mixer != nullptr)
        model.mixer->fadeOutAndEnd();
    // The preview ends at once, as in reset: the reset below rewinds its player.
    endVoiceNow(staticVoice, staticBuffer.get(),
                [this] { return staticStreamSource != nullptr && staticStreamSource->isHeld(); });
    staticVoiceReady = staticVoice != nullptr;
    showStopped();
    forgetPlayback();
}

void PlayPanelLight::forgetPlayback()
{
    if (staticStreamSource != nullptr)
    {
        staticStreamSource->clearEnded();
        staticStreamSource->rewind();
    }
    engineStreamReady = false;
    if (streamSource != nullptr)
        streamSource->clearEnded();
    if (minText == nullptr)
        return;
    minText->Clear();
    maxText->Clear();
    showRpmSlider(0, 0, 10000, rpmSlider->HasFlag(wxSL_INVERSE));
    loadFactorSlider->SetValue(0);
    fadeText->SetValue("3000");
}

void PlayPanelLight::releaseStreams()
{
    staticVoice.reset();
    staticBuffer.reset();
    staticStreamSource.reset();
    staticVoiceReady = false;
    dropEngineStream();
}
