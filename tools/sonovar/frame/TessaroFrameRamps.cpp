/*
 * Fills the central and bottom views from a ramp's settings, and carries base frequencies the
 * other way, from the spectrum view's points into the settings. showRamp redraws everything for a
 * ramp, while updateGrainFeedback replaces the feedback points alone. setRampType only records the
 * type: showRamp passes it on to the spectrum view, and prepareSave uses it to choose the ramp
 * that takes the view's points.
 */
#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"
#include "sonovar/views/BottomPanel.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/logic/SpectrumPoints.h"
#include "sonovar/views/WavePanel.h"
#include "sonovar/views/logic/GrainFrequencies.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <map>
#include <unordered_map>
#include <utility>

// The frame's side of showing a ramp: the views, the grain feedback, and the
// hand-over between the spectrum view's points and the ramps' tags.

namespace
{
// The grain frequencies of the ramp as the spectrum view's feedback points
// (one per enabled grain, at its start sample and its frequency's bin).
void setFeedbackFromGrains(FrequencyPanel& spectrumView, const GranularSynthesisSettings& settings)
{
    std::map<int, float> frequencies;
    computeGrainFrequencies(settings.grains, frequencies);
    // Settings without grains leave the earlier feedback points standing. Grains that yield no
    // frequency still clear them below.
    if (settings.grains.empty())
        return;
    spectrumView.m_feedbackPoints.clear();
    if (frequencies.empty())
    {
        Logger::instance()->log("FrequencyPanel::setFeebackBaseFrequencies: Error input empty.\n");
        return;
    }
    SpectrumPoints& points = *spectrumView.m_points;
    const wxSize size = spectrumView.GetClientSize();
    points.viewWidth = size.x;
    points.viewHeight = size.y;
    // The frequency is the key and also gives the bin: a grain at sample 44100 with 430 Hz, at 10
    // Hz per bin, is filed under 430 as the point (44100, 43). Grains of equal frequency share one
    // list.
    for (const auto& grain : frequencies)
        spectrumView.m_feedbackPoints[grain.second].push_back(
            PointPos{static_cast<double>(grain.first), grain.second / points.hzPerBin});
}
}

void TessaroFrame::showRamp(GranularSynthesisSettings* settings)
{
    if (settings == nullptr)
        return;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    spectrumView->m_rampType = m_rampType;
    m_centralPanel->showRampWave(settings);
    m_centralPanel->updateSpectrum();
    setFeedbackFromGrains(*spectrumView, *settings);
    // The view's reset dropped the marks of the grains disabled on it.
    spectrumView->markDisabledGrains(settings);

    // Refresh only queues a repaint, so the flag has to be set before the paint handler runs.
    m_centralPanel->m_waveView->m_fullRedraw = true;
    m_centralPanel->m_waveView->Refresh();
    spectrumView->Refresh();
    m_bottomPanel->m_grainWaveView->Refresh();
    m_bottomPanel->m_grainSpectrumView->m_drawState = FrequencyPanel::DRAW_GRAIN_PLOT;
    m_bottomPanel->m_grainSpectrumView->Refresh();
}

void TessaroFrame::updateGrainFeedback(GranularSynthesisSettings* settings)
{
    if (settings == nullptr)
        return;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    setFeedbackFromGrains(*spectrumView, *settings);
    spectrumView->m_showPlayWindow = true;
    spectrumView->m_drawState = FrequencyPanel::DRAW_RECOMPUTE;
    spectrumView->Refresh();
}

void TessaroFrame::loadBaseFrequenciesFromSpectrumView(int rampType)
{
    // 0 is the acceleration ramp and 1 the deceleration ramp; for another type nothing is loaded.
    GranularSynthesisSettings* ramp =
        rampType == 0 ? m_accSettings.get() : rampType == 1 ? m_decSettings.get() : nullptr;
    if (ramp == nullptr)
        return;
    std::unordered_map<int, float> tags;
    size_t count = 0;
    for (const auto& group : m_centralPanel->m_spectrumView->m_points->points)
    {
        for (const PointPos& point : group.second)
        {
            if (point.sample == -1.0)
                Logger::instance()->warning("TessaroFrame::loadBaseFrequenciesFromSpectrumView: Warning: wrong value "
                                            "in base frequency data.\n");
            // The sample is cut to a whole number, so points at 1000.2 and 1000.9 share the tag
            // 1000 and the later one wins. The count is then 2 against one tag, which the check
            // after the loop logs.
            tags[static_cast<int>(point.sample)] = group.first;
            ++count;
        }
    }
    if (count != tags.size())
        Logger::instance()->error(
            "TessaroFrame::loadBaseFrequenciesFromSpectrumView: Error loading base frequencies in memory.\n");
    // A view without points leaves the ramp's tags as they were, so a save before anything is
    // drawn does not erase them.
    if (!tags.empty())
        ramp->baseFrequencyTags = std::move(tags);
}

void TessaroFrame::setRampType(int rampType)
{
    m_previousRampType = m_rampType;
    m_rampType = rampType;
}
