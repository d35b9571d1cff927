#include "sonovar/panels/SettingsPanelLoop.h"

#include "sonovar/panels/logic/LoopRowRules.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/slider.h>
#include <wx/tglbtn.h>

// What the loop panel asks of the play panel: stopping playback, the RPM
// range, and the row preview through the play panel's preview voice.

void SettingsPanelLoop::stopPlayback()
{
    // The play panel stops the engine and the preview here, and waits until
    // the render loop no longer reads the list, once it exists.
}

void SettingsPanelLoop::setPlayRange()
{
    // The play panel's RPM range follows the list here once it exists.
}

bool SettingsPanelLoop::isPreviewPlaying()
{
    return false;
}

void SettingsPanelLoop::stopPreview()
{
}

bool SettingsPanelLoop::startPreview(const std::string&, float)
{
    return false;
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
    if (started >= 0)
    {
        m_playButtons[started]->SetLabel("Stop");
        previewRow = started;
    }
    for (int r = 0; r < kLoopRowCount; ++r)
    {
        if (r == previewRow)
            continue;
        m_playButtons[r]->SetValue(false);
        m_playButtons[r]->SetLabel("Play");
    }
}
