#pragma once

#include "synthesis/FFTUtil.h"
#include "synthesis/GrainSpans.h"

#include <string>
#include <unordered_map>
#include <vector>

class GranularSynthesisRuntimeSettings;

// Cuts a ramp into contiguous grains from its base-frequency tags (sample
// position -> Hz), read in ascending position order. Each grain is
// floor(44100 / f) samples long, f being the frequency at its start; the
// frequency recorded for it is the one interpolated at its end. spans and
// frequencies are expected empty. A single tag gives no grains and true.
// Fails (and leaves both maps empty) without tags or when a tag or an
// interpolated frequency gives no whole period: not above 0 Hz, not finite, or
// above 44100 Hz.
bool extractGrainsAndSave(const std::unordered_map<int, float>& tags, GrainSpanMap& spans,
                          GrainFrequencyMap& frequencies);

// The base frequency at the end of each span (at the sample after its last), interpolated
// between the tags as extraction labels its own grains; so for extracted spans it gives
// exactly the extraction's frequencies. Refined grains drift away from the extracted
// ones' indices (on a steep ramp by several grains), so they are handed over with these
// frequencies rather than the extraction's. False, with frequencies left empty, without tags.
bool frequenciesAtGrainEnds(const std::unordered_map<int, float>& tags, const GrainSpanMap& spans,
                            GrainFrequencyMap& frequencies);

// Refines the boundaries of extracted grains so that each grain starts one
// measured period (found by cross-correlation with its predecessor) after the
// one before. Made for one extraction: all correlations share one FFT plan cache.
class GrainsExtractor
{
public:
    // settings holds the ramp's samples and its extracted grains (in order of
    // wavEndIndex); fileName only has to be non-empty. spans (expected empty)
    // receives the refined grains; lags, when given, one lag per aligned grain
    // pair, accepted or not; a grain is recorded only once measured against a
    // successor that lies wholly inside the recording, so every refined grain does
    // too. Fewer than three grains refine to none, with true.
    // On failure spans is left empty; lags keeps the pairs aligned before it.
    bool refineGrains(const GranularSynthesisRuntimeSettings& settings, const std::string& fileName,
                      GrainSpanMap& spans, std::vector<int>* lags = nullptr);

private:
    // Lag of current against previous within +-previous.size() / 4 samples of
    // the zero lag, over a correlation of count samples. lag is set even when
    // the lag is refused; false also when no correlation could be computed.
    bool alignGrainByCrossCorrelation(int count, const std::vector<float>& previous,
                                      const std::vector<float>& current, int& lag);

    FFTUtil m_fft;
    std::vector<float> m_correlation;
};
