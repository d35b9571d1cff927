/*
 * Keeps the editable ramp in step with its runtime base: resetting it, loading a recording, and
 * translating between the grains' enable flags and filterGrains. loadSource replaces the samples
 * but leaves the grains and the filter list alone. The flags live in the grains while filterGrains
 * holds start samples, so code that changes a flag directly has to call updateFilterGrains;
 * enableAllGrains and setFilterGrainIndices update both sides.
 */
#include "synthesis/GranularSynthesisSettings.h"

#include "audio/AudioFormat.h"
#include "synthesis/OggDecoding.h"
#include "synthesis/RecordingLoader.h"
#include "synthesis/RecordingStorage.h"

#include <cstring>
#include <utility>

GranularSynthesisSettings::GranularSynthesisSettings(int rampType) : rampType(rampType)
{
    // The qualified name reaches the base's copy, which is the one the sound generator reads.
    GranularSynthesisRuntimeSettings::rampType = rampType;
}

void GranularSynthesisSettings::clear()
{
    // Unqualified, this call would be clear() of this class again and recurse without end.
    GranularSynthesisRuntimeSettings::clear();
    baseFrequencyTags.clear();
    sourceFileName.clear();
    formatText.clear();
    filterGrains.clear();
    missingSourceFileName.clear();
    missingSourceReason.clear();
}

bool GranularSynthesisSettings::loadSource(const std::string& path)
{
    AudioFileInfo info;
    info.format = AudioFormatPcm16Mono;
    info.interleaved = true;
    info.name = "<unnamed>";
    m_lastRefusal.clear();
    std::string reason;
    if (!loadAnalysisAudio(path.c_str(), info, &reason))
    {
        m_lastRefusal = path + ": " + reason;
        return false;
    }

    // Everything is prepared before the first member changes, so a failure
    // leaves the ramp as it was.
    std::vector<int16_t> decoded;
    if (info.format == AudioFormatOggVorbis)
    {
        decoded.resize(static_cast<size_t>(info.frames) * info.channels);
        if (!decodeOggToShort(info.data, info.dataBytes, info.frames, info.channels, decoded.data()))
            return false;
    }
    else
    {
        decoded.resize(pcm16SampleCount(info));
        // data() of an empty vector may be null, which memcpy must not be given even for zero
        // bytes.
        if (!decoded.empty())
            memcpy(decoded.data(), info.data, decoded.size() * sizeof(int16_t));
    }
    std::string text = describeAudioFormat(info);

    formatText = std::move(text);
    sourceFileName = path;
    missingSourceFileName.clear();
    missingSourceReason.clear();
    // An extraction may have set the runtime type to its own argument; loading brings back the
    // editor's choice.
    GranularSynthesisRuntimeSettings::rampType = rampType;
    samples = std::move(decoded);
    return true;
}

void GranularSynthesisSettings::updateFilterGrains()
{
    filterGrains.clear();
    for (const GrainData& grain : grains)
    {
        if (!grain.enable)
            filterGrains.push_back(grain.wavStartIndex);
    }
}

void GranularSynthesisSettings::enableAllGrains()
{
    for (GrainData& grain : grains)
        grain.enable = true;
    filterGrains.clear();
}

void GranularSynthesisSettings::setFilterGrainIndices(const std::vector<int>& indices)
{
    for (GrainData& grain : grains)
        grain.enable = true;
    // Sized up front so that entry j keeps matching indices[j]. With 5 grains, indices {0, 2, 9}
    // give {0, start of grain 2, 0}.
    filterGrains.assign(indices.size(), 0);
    const int count = static_cast<int>(grains.size());
    for (size_t j = 0; j < indices.size(); ++j)
    {
        const int i = indices[j];
        if (i < 1 || i >= count)
            continue;
        GrainData& grain = grains[static_cast<size_t>(i)];
        grain.enable = false;
        filterGrains[j] = grain.wavStartIndex;
    }
}
