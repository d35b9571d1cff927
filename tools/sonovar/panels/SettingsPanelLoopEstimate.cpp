#include "sonovar/panels/SettingsPanelLoop.h"

#include "base/Logger.h"
#include "sonovar/panels/LoopEstimate.h"
#include "sonovar/panels/LoopRowRules.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "synthesis/SteadyLoopSettings.h"

#include <wx/textctrl.h>

// The estimate of each loop's fundamental and the loop chart.

void SettingsPanelLoop::findFundamentalFrequencySteadySound()
{
    if (m_centralPanel == nullptr || m_loops == nullptr || m_loops->loops.empty())
        return;
    FFTUtil& fft = m_centralPanel->m_spectrumView->m_fft;
    std::vector<float> samples;
    std::vector<float> magnitudes;
    const std::vector<LoopRowWidgets>& table = loopRowWidgets();
    for (size_t i = 0; i < m_loops->loops.size() && i < table.size(); ++i)
    {
        const LoopData& loop = m_loops->loops[i];
        if (!loopSamplesForEstimate(loop, samples))
            continue;
        if (samples.empty())
        {
            Logger::instance()->log("FFTUtil::findFundamentalFrequencySteadySound: Empty input\n");
            continue;
        }
        const HarmonicChoice choice = chooseHarmonicOrder(loopPeakFrequency(fft, samples, magnitudes), loop.rpmRoot);
        if (loop.rpmMin <= static_cast<float>(choice.rpm) && static_cast<float>(choice.rpm) <= loop.rpmMax)
            table[i].estimateText->ChangeValue(formatEstimate(choice.f0, choice.rpm));
    }
}

void SettingsPanelLoop::showLoopsInSpectrumView()
{
    if (m_centralPanel == nullptr || m_loops == nullptr)
        return;
    m_centralPanel->showLoopChart(m_loops->loops);
}
