#pragma once

#include "synthesis/GranularSynthesisRuntimeSettings.h"

#include <string>
#include <unordered_map>
#include <vector>

// A granular ramp as the designer edits it: the runtime ramp plus the
// recording it came from and the analysis settings. Copies copy both parts.
class GranularSynthesisSettings : public GranularSynthesisRuntimeSettings
{
public:
    // rampType 0 acceleration, 1 deceleration; the runtime part gets it too.
    explicit GranularSynthesisSettings(int rampType);

    // Empties the runtime part, the tags, the file name, the format text and
    // the filter list; fftWindowSize and sampleRate stay.
    void clear();

    // Loads a ramp recording and replaces the runtime samples with it; the
    // grains stay. On failure nothing changes.
    bool loadSource(const std::string& path);

    // filterGrains becomes the start sample of every disabled grain, in grain order.
    void updateFilterGrains();

    // Enables every grain and empties filterGrains.
    void enableAllGrains();

    // For a runtime file's list of disabled grain indices: entry j disables
    // grain i = indices[j] when 1 <= i < grain count and records its start
    // sample; entries for other indices stay 0.
    void setFilterGrainIndices(const std::vector<int>& indices);

    // Hides the runtime part's rampType on purpose: this one is the editor's
    // choice, copied into GranularSynthesisRuntimeSettings::rampType whenever
    // a source is loaded.
    int rampType = 0;
    int fftWindowSize = 16384;
    float sampleRate = 44100.0f;  // converts the crossfade between seconds and samples
    std::unordered_map<int, float> baseFrequencyTags;  // sample position -> base frequency (Hz)
    std::string sourceFileName;  // empty when the ramp has no recording
    std::string formatText;      // describeAudioFormat of the recording
    std::vector<int> filterGrains;  // start samples of the disabled grains
};
