// PlayPanelLight: RPM range, cursor, active loops and the read-outs.

#include "sonovar/panels/PlayPanelLight.h"

#include "audio/IAudioDevice.h"
#include "audio/IAudioSource.h"
#include "sonovar/panels/LoopRowWidgets.h"
#include "sonovar/panels/PlaybackValues.h"
#include "sonovar/panels/WheelScrollsPage.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/SonovarToolStreamSource.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"
#include "synthesis/SteadyLoopSoundGenerator.h"

#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

void PlayPanelLight::setRpmRange(float rpm, uint32_t min, uint32_t max, bool acceleration)
{
    if (rpmSlider == nullptr)
        return;
    const int lo = static_cast<int>(std::min<uint32_t>(min, INT_MAX));
    const int hi = static_cast<int>(std::min<uint32_t>(max, INT_MAX));
    const int value = static_cast<int>(rpm);
    // The deceleration ramp runs from high to low RPM: its slider has the high
    // end on the left.
    showRpmSlider(value, lo, hi, !acceleration);
    minText->SetValue(wxString::Format("%d", lo));
    maxText->SetValue(wxString::Format("%d", hi));
    loadFactorSlider->SetRange(-100, loadFactorSlider->GetMax());

    // The project's fade time wins over the text once it is set and differs.
    const int typed = std::max(integerOfText(fadeText->GetValue().utf8_string()), 0);
    const uint32_t shared = model.fadeMaxTimeMs != nullptr ? *model.fadeMaxTimeMs : 0;
    int fade = typed;
    if (shared != 0 && shared != static_cast<uint32_t>(typed))
        fade = static_cast<int>(std::min<uint32_t>(shared, INT_MAX));
    setFadeTime(fade);
}

// The toolkit takes a slider's direction only when it is made. GTK lays the
// value above the knob out once, at the slider's first drawing, as wide as the
// widest value of the range then, and keeps that width: after a change of range
// a wider or narrower value is drawn off its place and cut at the slider's end
// ("550(" for 5500 after 0..10000). A slider made for the range lays it out anew.
void PlayPanelLight::showRpmSlider(int value, int min, int max, bool inverted)
{
    if (rpmSlider->HasFlag(wxSL_INVERSE) != inverted || rpmSlider->GetMin() != min || rpmSlider->GetMax() != max)
    {
        const bool focused = wxWindow::FindFocus() == rpmSlider;
        wxSlider* slider = createRpmSlider(value, min, max, inverted);
        slider->MoveBeforeInTabOrder(playToggle);
        m_rpmRow->Replace(rpmSlider, slider);
        rpmSlider->Destroy();
        rpmSlider = slider;
        letWheelScrollPages(this);
        if (focused)
            slider->SetFocus();
        FitInside();
        Layout();
    }
    rpmSlider->SetValue(value);
}

void PlayPanelLight::setFadeTime(int ms)
{
    if (fadeText != nullptr)
        fadeText->SetValue(wxString::Format("%d", ms));
    if (model.fadeMaxTimeMs != nullptr)
        *model.fadeMaxTimeMs = static_cast<uint32_t>(std::max(ms, 0));
}

uint32_t PlayPanelLight::getFadeMaxTimeMs() const
{
    if (fadeText == nullptr)
        return 0;
    // As atoi reads it, with a number beyond an int held at its limit instead of undefined.
    const long long value = std::strtoll(fadeText->GetValue().utf8_string().c_str(), nullptr, 10);
    const long long held = std::min<long long>(std::max<long long>(value, INT_MIN), INT_MAX);
    return static_cast<uint32_t>(static_cast<int>(held));
}

void PlayPanelLight::setPlayCursor(int position)
{
    if (centralPanel == nullptr)
        return;
    if (mode == 1)
    {
        centralPanel->setCursorPosition(position);
    }
    else if (mode == 2)
    {
        if (model.engineLoops == nullptr || model.engineLoops->loops.empty())
            return;
        FrequencyPanel* view = centralPanel->m_spectrumView;
        const int lo = static_cast<int>(model.engineLoops->loops.front().rpmMin);
        const int hi = static_cast<int>(model.engineLoops->loops.back().rpmMax);
        view->setCursorX(loopChartCursorX(position, lo, hi, view->GetClientSize().x));
        view->Refresh();
    }
}

void PlayPanelLight::showActiveLoops()
{
    if (mode != 2 || model.engineLoops == nullptr || model.engineLoops->loops.empty())
        return;
    std::vector<LoopRowWidgets>& rows = loopRowWidgets();
    for (LoopRowWidgets& row : rows)
    {
        if (row.volumePitchText != nullptr)
            row.volumePitchText->Clear();
    }

    struct Sounding
    {
        int loop = -1;
        float gain = 0.0f;
        float pitch = 0.0f;
    } voices[2];
    SteadyLoopSoundGenerator* generator =
        model.mixer != nullptr ? dynamic_cast<SteadyLoopSoundGenerator*>(model.mixer->getMainGenerator()) : nullptr;
    if (generator != nullptr)
    {
        // The render loop moves the voices; a copy under its lock, the texts after.
        std::unique_lock<std::mutex> lock = model.mixer->lockRender();
        for (int v = 0; v < 2; ++v)
        {
            const LoopVoice& voice = v == 0 ? generator->getVoiceA() : generator->getVoiceB();
            voices[v] = {voice.loopIndex, voice.gain, voice.pitch};
        }
    }
    for (int v = 0; v < 2; ++v)
    {
        const Sounding& sounding = voices[v];
        if (sounding.loop < 0 || (v == 1 && sounding.loop == voices[0].loop))
            continue;
        if (sounding.loop >= static_cast<int>(rows.size()) || rows[sounding.loop].volumePitchText == nullptr)
            continue;
        rows[sounding.loop].volumePitchText->SetValue(activeLoopText(sounding.gain, sounding.pitch));
    }
    setPlayCursor(static_cast<int>(currentRpm));
}

void PlayPanelLight::updateLevelDisplay()
{
    if (engineVoice == nullptr || !engineVoice->isPlaying() || audioDevice == nullptr || streamSource == nullptr)
        return;
    audioDevice->update();
    // After a mode switch the voice plays the fade out without read-outs (the panel is
    // reset), and is stopped below once the stream has ended.
    if (engineStreamReady)
    {
        const uint32_t blocks = streamSource->getLevelBlockCount();
        if (blocks > 5)
        {
            const float level = streamSource->getLevelSumDb() / static_cast<float>(blocks);
            showReadout(levelText, level, level > 0.0f);
            streamSource->clearLevel();
        }
        updateLoudnessDisplay();
    }
    if (streamSource->isEnded())
    {
        // The stop sound, or the fade out of a mode switch, is over.
        engineVoice->stop(1.0f, 1.0f);
        streamSource->clearEnded();
        streamSource->resetMeter();
    }
}

void PlayPanelLight::updateLoudnessDisplay()
{
    if (streamSource == nullptr || !streamSource->isMetering() || streamSource->getMeterBlockCount() <= 5)
        return;
    showReadout(integratedText, streamSource->getIntegratedLoudness(), false);
    showReadout(momentaryText, streamSource->getMomentaryLoudness(), false);
    showReadout(momentaryMaxText, streamSource->getMaxMomentaryLoudness(), false);
    streamSource->clearMeterBlockCount();
}

void PlayPanelLight::resetLoudness()
{
    if (streamSource == nullptr)
        return;
    for (wxTextCtrl* text : {integratedText, momentaryText, momentaryMaxText})
        clearReadout(text);
    streamSource->clearMeterBlockCount();
    streamSource->resetMeter();
    streamSource->setMetering(true);
}

void PlayPanelLight::showReadout(wxTextCtrl* text, float value, bool alarm)
{
    text->Clear();
    text->SetBackgroundColour(alarm ? *wxRED : *wxWHITE);
    text->SetValue(readoutText(value));
    text->Refresh();
}

void PlayPanelLight::clearReadout(wxTextCtrl* text)
{
    if (text == nullptr)
        return;
    text->Clear();
    text->SetBackgroundColour(*wxWHITE);
    text->Refresh();
}
