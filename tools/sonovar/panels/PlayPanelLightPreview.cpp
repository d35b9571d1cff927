// PlayPanelLight: the preview of a single sound file.

#include "sonovar/panels/PlayPanelLight.h"

#include "audio/AudioFileInfo.h"
#include "audio/IAudioBuffer.h"
#include "audio/IAudioDevice.h"
#include "audio/IAudioSource.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/StaticSoundPlayer.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/StaticSoundStreamSource.h"

#include <cmath>

bool PlayPanelLight::prepareStaticSound(const std::string& path, float gainDb)
{
    // The player and its sound change below: no reader may be on them.
    endVoiceNow(staticVoice, staticBuffer.get(),
                [this] { return staticStreamSource != nullptr && staticStreamSource->isHeld(); });
    staticVoiceReady = staticVoice != nullptr;

    previewSound->readSoundFile(path);
    previewSound->gain = std::pow(10.0f, gainDb * 0.05f);
    previewPlayer->setSound(previewSound.get());

    if (staticStreamSource != nullptr)
    {
        if (staticVoice == nullptr)
        {
            staticVoice.reset(createVoice(staticBuffer.get()));
            staticVoiceReady = staticVoice != nullptr;
        }
        return true;
    }
    if (audioDevice == nullptr)
        return false;
    staticStreamSource.reset(new StaticSoundStreamSource(previewPlayer.get()));
    AudioFileInfo info;
    staticStreamSource->describe(info);
    staticBuffer.reset(audioDevice->createBuffer(info));
    staticVoice.reset(createVoice(staticBuffer.get()));
    staticVoiceReady = staticVoice != nullptr;
    return staticVoiceReady;
}

bool PlayPanelLight::restartStaticSound()
{
    if (staticStreamSource == nullptr)
        return false;
    // Both are carried out by the stream's next read, before it reads the player.
    staticStreamSource->clearEnded();
    staticStreamSource->rewind();
    if (staticVoice != nullptr && staticVoiceReady && !staticVoice->isPlaying())
    {
        staticVoice->play(1.0f, 1.0f, 0, 0.0f, 0.0f, nullptr);
        if (timer != nullptr)
            timer->startTimer();
        return true;
    }
    return false;
}

void PlayPanelLight::togglePreview()
{
    if (staticVoice != nullptr && staticVoice->isPlaying())
    {
        if (staticVoiceReady)
            staticVoice->stop(1.0f, 1.0f);
        return;
    }
    restartStaticSound();
}

bool PlayPanelLight::needsRefresh() const
{
    return (engineVoice != nullptr && engineVoice->isPlaying()) || (staticVoice != nullptr && staticVoice->isPlaying());
}

void PlayPanelLight::updatePreviewDisplay()
{
    if (!staticVoiceReady || staticVoice == nullptr || !staticVoice->isPlaying() || audioDevice == nullptr)
        return;
    audioDevice->update();
    if (mode == 1 && centralPanel != nullptr)
    {
        centralPanel->m_spectrumView->m_showPlayWindow = false;
        // Where the voice plays: the player's own position runs ahead by what the
        // device has read but not yet played, and the output thread writes it.
        setPlayCursor(static_cast<int>(staticVoice->getPosition()));
    }
    if (staticStreamSource->isEnded())
    {
        staticVoice->stop(1.0f, 1.0f);
        if (mode == 1)
            setPlayCursor(0);
    }
}
