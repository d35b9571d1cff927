#include "sonovar/frame/TessaroFrame.h"

#include "base/Logger.h"
#include "sonovar/panels/PlayPanelLight.h"
#include "sonovar/panels/SettingsPanelGranular.h"
#include "sonovar/prompts/IUserPrompts.h"
#include "sonovar/views/CentralPanel.h"
#include "sonovar/views/FrequencyPanel.h"
#include "sonovar/views/WavePanel.h"
#include "synthesis/EngineSoundMixer.h"
#include "synthesis/GrainLagStatistics.h"
#include "synthesis/GrainsExtractor.h"
#include "synthesis/GranularSynthesisSettings.h"

#include <wx/checkbox.h>
#include <wx/spinctrl.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include <mutex>
#include <string>
#include <utility>

// "Start Granular Synthesis": the base-frequency points become each ramp's
// tags, the ramps are cut into grains and refined, judged by a few statistics
// and shown with their grain feedback.

namespace
{
// The runtime defaults the generator starts from after an extraction.
constexpr int kExtractedWindowSize = 3;
constexpr int kExtractedCrossfade = 20;
// Milliseconds per sample at 44100 Hz.
constexpr double kMsPerSample = 0.022675738;
// Least share of active grains, in percent, for a ramp to pass.
constexpr int kLeastActivePercent = 60;

// Hands spans and frequencies over into the ramp (the grain list, its RPM and
// length ranges, the filter list re-applied). The list is made aside and
// swapped in while the render loop is held off.
void handOverGrains(GranularSynthesisSettings& ramp, int rampType, const GrainSpanMap& spans,
                    const GrainFrequencyMap& frequencies, EngineSoundMixer& mixer)
{
    if (frequencies.empty())
    {
        // Logged there; the ramp keeps its grains.
        ramp.setGrainsDataFromGranularSynthesis(rampType, spans, frequencies);
        return;
    }
    GranularSynthesisSettings handed(ramp.rampType);
    handed.filterGrains = ramp.filterGrains;
    handed.setGrainsDataFromGranularSynthesis(rampType, spans, frequencies);
    std::unique_lock<std::mutex> lock = mixer.lockRender();
    ramp.grains.swap(handed.grains);
    ramp.rpmMin = handed.rpmMin;
    ramp.rpmMax = handed.rpmMax;
    ramp.grainLengthMin = handed.grainLengthMin;
    ramp.grainLengthMax = handed.grainLengthMax;
    static_cast<GranularSynthesisRuntimeSettings&>(ramp).rampType =
        static_cast<const GranularSynthesisRuntimeSettings&>(handed).rampType;
}
}

void TessaroFrame::onExtractAndRefineGrains(wxCommandEvent&)
{
    if (m_mode != 1)
        return;
    // Nothing may render from the grain lists while they change.
    m_playPanel->stopAndWait();
    if (!m_centralPanel->m_spectrumComputed)
    {
        Logger::instance()->log("> TessaroFrame::onExtractAndRefineGrains: Spectrum not computed.\n");
        return;
    }
    wxBusyCursor busy;
    SetStatusText(_("Grains Extracting..."), 1);
    GetStatusBar()->Update();

    m_previousRampType = m_rampType;
    extractGrains(0);
    extractGrains(1);
    loadBaseFrequenciesFromSpectrumView(m_rampType);

    GranularSynthesisSettings* current =
        m_rampType == 0 ? m_accSettings.get() : m_rampType == 1 ? m_decSettings.get() : nullptr;
    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    spectrumView->markDisabledGrains(current);
    for (int index : spectrumView->m_filteredGrains)
        Logger::instance()->log("Add filter grain: RPM=%.2f\n", current->grains[static_cast<size_t>(index)].rpm);
    m_centralPanel->m_waveView->m_fullRedraw = true;
    m_centralPanel->m_waveView->Refresh();
    spectrumView->Refresh();
    updateGrainFeedback(current);

    if (current != nullptr)
    {
        {
            std::unique_lock<std::mutex> lock = m_mixer->lockRender();
            current->windowSize = kExtractedWindowSize;
            current->crossfade = kExtractedCrossfade;
        }
        // The ramp's row shows what plays and what is saved.
        if (m_granularPanel != nullptr)
        {
            m_granularPanel->getWindowGrainsControl(m_rampType)->SetValue(kExtractedWindowSize);
            m_granularPanel->getFadeSamplesControl(m_rampType)->SetValue(kExtractedCrossfade);
        }
    }
    // The mixer takes the new grains; the designer starts playback again.
    m_playPanel->stopAndWait();
    if (current != nullptr)
        m_playPanel->initPlay(m_mode, m_rampType, current->rpmMin, current->rpmMax, true);

    SetStatusText("Ready", 1);
    GetStatusBar()->Update();
}

void TessaroFrame::extractGrains(int rampType)
{
    wxBusyCursor busy;
    SetStatusText(_("Grains Extracting..."), 1);
    GetStatusBar()->Update();

    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    // The view's points belong to the ramp it shows; the other ramp keeps the
    // tags it took when the view last switched away from it.
    if (rampType == spectrumView->m_rampType)
        loadBaseFrequenciesFromSpectrumView(rampType);
    GranularSynthesisSettings* settings =
        rampType == 0 ? m_accSettings.get() : rampType == 1 ? m_decSettings.get() : nullptr;
    if (!extractAndRefineGrains(rampType, settings))
    {
        m_prompts.showMessage("Error in grains extraction.", "Warning", wxOK | wxICON_EXCLAMATION, this);
        spectrumView->m_feedbackPoints.clear();
        spectrumView->m_drawState = FrequencyPanel::DRAW_LAYERS;
        spectrumView->Refresh();
        SetStatusText("Ready", 1);
        GetStatusBar()->Update();
    }
}

bool TessaroFrame::extractAndRefineGrains(int rampType, GranularSynthesisSettings* settings)
{
    const std::string prefixText =
        std::string("TessaroFrame::extractAndRefineGrains: ") + (rampType == 0 ? "ACC " : "DEC ");
    const char* prefix = prefixText.c_str();
    Logger& logger = *Logger::instance();
    if (settings == nullptr)
        return false;
    if (settings->baseFrequencyTags.empty())
    {
        logger.error("Error:%s: No input base frequencies.\n", prefix);
        return false;
    }
    if (settings->sourceFileName.empty() || settings->samples.empty())
    {
        logger.error("Error:%s: No ramp data set.\n", prefix);
        return false;
    }

    GrainsExtractor extractor;
    GrainSpanMap spans;
    GrainFrequencyMap frequencies;
    if (!extractGrainsAndSave(settings->baseFrequencyTags, spans, frequencies))
    {
        logger.error("Error:%s: Extract grains.\n", prefix);
        return false;
    }
    if (spans.empty())
    {
        logger.error("Error:%s: Extract grains. No grains data.\n", prefix);
        return false;
    }
    handOverGrains(*settings, rampType, spans, frequencies, *m_mixer);

    FrequencyPanel* spectrumView = m_centralPanel->m_spectrumView;
    // The view's grain marks belong to the ramp it shows.
    const bool shown = rampType == spectrumView->m_rampType;
    const bool refine =
        m_granularPanel == nullptr || !m_granularPanel->getDisableAutoFeedback(rampType)->GetValue();
    const bool autoFilter = m_granularPanel == nullptr || m_granularPanel->getAutoFilterGrains()->GetValue();
    if (refine)
    {
        std::vector<int> lags;
        spans.clear();
        if (!autoFilter)
        {
            if (shown)
                spectrumView->m_autoFilteredGrains.clear();
            if (!extractor.refineGrains(*settings, settings->sourceFileName, spans))
            {
                logger.error("Error:%s: Refine grains.\n", prefix);
                return false;
            }
        }
        else if (!extractor.refineGrains(*settings, settings->sourceFileName, spans, &lags))
        {
            logger.error("TessaroFrame::extractAndRefineGrains: Error: Refine grains check.\n");
            return false;
        }
        if (spans.empty())
        {
            logger.error("Error:%s: Refine grains. No grains data.\n", prefix);
            return false;
        }
        // Refined grains drift from the extracted indices: each is labelled
        // with the base frequency at its own end.
        GrainFrequencyMap refinedFrequencies;
        frequenciesAtGrainEnds(settings->baseFrequencyTags, spans, refinedFrequencies);
        handOverGrains(*settings, rampType, spans, refinedFrequencies, *m_mixer);

        if (autoFilter)
        {
            logger.log("---- Grains auto-correlation ----\n");
            const GrainLagJudgement judgement = judgeGrainLags(lags);
            for (int j : judgement.bad)
                logger.log("----> delay=%.2f ms at %d\n", lags[static_cast<size_t>(j)] * kMsPerSample, j);
            logger.log("---> Number grains above %dms error = %d\n", 2, static_cast<int>(judgement.bad.size()));
            logger.log("---> Grains auto-correlation (error<0.5ms delay) = %d %%\n",
                       static_cast<int>(judgement.good * 100 / static_cast<int>(spans.size())));
            if (shown)
                spectrumView->m_autoFilteredGrains = judgement.bad;

            // The statistics decide alone which grains play: the enable flags
            // the filter list gave are replaced (the list itself stays).
            std::vector<GrainData> judged = settings->grains;
            for (GrainData& grain : judged)
                grain.enable = true;
            for (int j : judgement.bad)
            {
                if (static_cast<size_t>(j) < judged.size())
                    judged[static_cast<size_t>(j)].enable = false;
            }
            std::unique_lock<std::mutex> lock = m_mixer->lockRender();
            settings->grains.swap(judged);
        }
    }

    const size_t grainCount = settings->grains.size();
    const size_t disabledCount = settings->filterGrains.size();
    const int active = activeGrainPercent(grainCount, disabledCount);
    logger.error("%s: Number of grains extracted=%d / Number of disabled grains=%d / %d %% active grains.\n", prefix,
                 static_cast<int>(grainCount), static_cast<int>(disabledCount), active);
    if (active < kLeastActivePercent)
    {
        logger.error("%s: Baseline frequency is too erroneous. Number of active grains < 60 %%\n", prefix);
        return false;
    }
    return true;
}
