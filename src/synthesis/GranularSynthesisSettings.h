#pragma once

#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/GrainSpans.h"

#include <string>
#include <unordered_map>
#include <vector>

class DomXMLFile;

// A granular ramp as the designer edits it: the runtime ramp plus the
// recording it came from and the analysis settings. Copies copy both parts.
class GranularSynthesisSettings : public GranularSynthesisRuntimeSettings
{
public:
    // rampType 0 acceleration, 1 deceleration; the runtime part gets it too.
    explicit GranularSynthesisSettings(int rampType);

    // Empties the runtime part, the tags, the file names, the format text and
    // the filter list; fftWindowSize and sampleRate stay.
    void clear();

    // Loads a ramp recording and replaces the runtime samples with it; the
    // grains stay, and the ramp no longer misses a recording. On failure
    // nothing changes.
    bool loadSource(const std::string& path);

    // filterGrains becomes the start sample of every disabled grain, in grain order.
    void updateFilterGrains();

    // Enables every grain and empties filterGrains.
    void enableAllGrains();

    // For a runtime file's list of disabled grain indices: entry j disables
    // grain i = indices[j] when 1 <= i < grain count and records its start
    // sample; entries for other indices stay 0.
    void setFilterGrainIndices(const std::vector<int>& indices);

    // Project file (.kvtp): this ramp's element and settings.fftWindowSize.
    // projectPath locates the project folder that file names are relative to.
    // The reader clears the ramp and loads its recording; an element without a
    // file name is an empty ramp; a recording that cannot be read leaves the
    // ramp without samples but with the file's values, missingSourceFileName
    // naming the recording. The writer writes nothing for a ramp that names no
    // recording and returns false.
    bool loadKvtp(const std::string& projectPath, DomXMLFile& document);
    bool writeKvtp(const std::string& projectPath, DomXMLFile& document) const;

    // ---- Grain extraction hand-over ----
    // Replaces the grain list by one grain per span index that has a frequency
    // (rpm = frequency x 120), in order of wavEndIndex, with the length and RPM
    // ranges (RPM by ramp type) and the filter list re-applied. Sets the runtime
    // part's rampType. Without frequencies it logs and changes nothing.
    void setGrainsDataFromGranularSynthesis(int type, const GrainSpanMap& spans,
                                            const GrainFrequencyMap& frequencies);
    // ---- end of grain extraction hand-over ----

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
    // The recording a project named for this ramp when it did not load, and why
    // in words; the ramp keeps the project's tags, filters, crossfade and window
    // size for it. Both empty once a recording is loaded or the ramp cleared.
    std::string missingSourceFileName;
    std::string missingSourceReason;

    // Why the last loadSource refused its file: "<file>: <reason in words>"; empty after a success.
    const std::string& lastRefusal() const { return m_lastRefusal; }

private:
    std::string m_lastRefusal;
};
