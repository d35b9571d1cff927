/*
 * Passes loop data on for display: estimates made from the spectrum view's FFT become row texts,
 * and the loop list goes to the central panel's chart.
 */
#include "sonovar/panels/SettingsPanelLoop.h"

#include "sonovar/panels/logic/LoopEstimate.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/textctrl.h>

// The estimate of each loop's fundamental and the loop chart.

void SettingsPanelLoop::findFundamentalFrequencySteadySound()
{
    if (m_centralPanel == nullptr || m_loops == nullptr || m_loops->loops.empty())
        return;
    std::vector<LoopRowWidgets>& table = loopRowWidgets();
    const std::vector<std::string> texts =
        estimateLoopFundamentals(m_centralPanel->m_spectrumView->m_fft, m_loops->loops, table.size());
    // An empty text leaves that row's field as it was. ChangeValue(), unlike SetValue(), sends no
    // text event, so showing an estimate is not taken for an edit.
    for (size_t i = 0; i < texts.size(); ++i)
    {
        if (!texts[i].empty())
            table[i].estimateText->ChangeValue(wxString::FromUTF8(texts[i]));
    }
}

void SettingsPanelLoop::showLoopsInSpectrumView()
{
    if (m_centralPanel == nullptr || m_loops == nullptr)
        return;
    m_centralPanel->showLoopChart(m_loops->loops);
}
