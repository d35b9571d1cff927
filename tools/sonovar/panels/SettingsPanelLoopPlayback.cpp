/*
 * Drives the play panel on behalf of the loop rows. The ends of the loop list give the RPM range.
 * A press on a row's play button leads to a pass over all rows, which stops the running preview,
 * may start another and then brings the buttons in line with previewRow.
 */
#include "sonovar/panels/SettingsPanelLoop.h"

#include "audio/IAudioSource.h"
#include "sonovar/panels/logic/LoopRowRules.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/slider.h>
#include <wx/tglbtn.h>

#include <algorithm>

// What the loop panel asks of the play panel: stopping playback, the RPM
// range, and the row preview through the play panel's preview voice.

void SettingsPanelLoop::stopPlayback()
{
    if (m_playPanel != nullptr)
        m_playPanel->stopAndWait();
}

void SettingsPanelLoop::setPlayRange()
{
    if (m_playPanel == nullptr || m_loops == nullptr)
        return;
    if (m_loops->loops.empty())
    {
        m_playPanel->setRpmRange(0.0f, 0, 0, true);
        return;
    }
    const float rpmMin = m_loops->loops.front().rpmMin;
    const float rpmMax = m_loops->loops.back().rpmMax;
    // std::max holds a negative bound at 0, because the cast to uint32_t would wrap it to a huge
    // RPM.
    m_playPanel->setRpmRange(rpmMin, static_cast<uint32_t>(std::max(0, truncateToIntHeld(rpmMin))),
                             static_cast<uint32_t>(std::max(0, truncateToIntHeld(rpmMax))), true);
}

bool SettingsPanelLoop::isPreviewPlaying()
{
    return m_playPanel != nullptr && m_playPanel->staticVoice != nullptr && m_playPanel->staticVoiceReady &&
           m_playPanel->staticVoice->isPlaying();
}

// Uses the panel and its voice without a null check, so call it only after isPreviewPlaying() has
// returned true.
void SettingsPanelLoop::stopPreview()
{
    m_playPanel->staticVoice->stop(1.0f, 1.0f);
}

bool SettingsPanelLoop::startPreview(const std::string& path, float gainDb)
{
    if (m_playPanel == nullptr)
        return false;
    m_playPanel->prepareStaticSound(path, gainDb);
    return m_playPanel->restartStaticSound();
}

void SettingsPanelLoop::onPlayToggle(wxCommandEvent&)
{
    setSoundFile();
}

void SettingsPanelLoop::setSoundFile()
{
    if (isPreviewPlaying())
        stopPreview();
    std::vector<bool> pressed(kLoopRowCount);
    std::vector<bool> hasFile(kLoopRowCount);
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        pressed[r] = m_playButtons[r]->GetValue();
        hasFile[r] = !rowPath(r).empty();
        if (!pressed[r])
            m_playButtons[r]->SetLabel("Play");
    }
    const int started = scanPreviewToggles(pressed, hasFile, [this](int row) {
        return startPreview(rowPath(row), static_cast<float>(getRow(row).volumeSlider->GetValue()));
    });
    // A negative result means that no row started, and previewRow then keeps its value.
    if (started >= 0)
    {
        m_playButtons[started]->SetLabel("Stop");
        previewRow = started;
    }
    // Makes the toggles act as one group. SetValue() on a toggle button sends no event, so
    // releasing the others does not run onPlayToggle() again.
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        if (r == previewRow)
            continue;
        m_playButtons[r]->SetValue(false);
        m_playButtons[r]->SetLabel("Play");
    }
}
