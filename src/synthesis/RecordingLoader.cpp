#include "synthesis/RecordingLoader.h"

#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"
#include "audio/AudioLoaderTables.h"
#include "audio/IAudioDevice.h"
#include "audio/OggVorbisDecoder.h"
#include "audio/ProcessAudioDevice.h"
#include "base/Logger.h"
#include "synthesis/SampleConversion.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
// The loader table recordings are read with: the process-wide audio device's, or
// the software device's while there is none (as in unit tests).
const AudioLoaderEntry* currentLoaderTable()
{
    IAudioDevice* device = ProcessAudioDevice::instance().get();
    return device != nullptr ? device->getLoaderTable() : kSoftAudioLoaderTable;
}

const char* formatName(uint32_t format)
{
    switch (format)
    {
    case AudioFormatPcm8Mono:
        return "8bit mono";
    case AudioFormatPcm8Stereo:
        return "8bit stereo";
    case AudioFormatPcm16Mono:
        return "16bit mono";
    case AudioFormatPcm16Stereo:
        return "16bit stereo";
    case AudioFormatFloatMono:
        return "32bit mono";
    case AudioFormatFloatStereo:
        return "32bit stereo";
    case AudioFormatXma2:
        return "wma2";
    case AudioFormatOggVorbis:
        return "ogg";
    default:
        return "unknown";
    }
}

bool isAcceptedRecording(const AudioFileInfo& info)
{
    // Exactly one channel: the Ogg measure reports 0 channels for streams of more than two.
    return info.channels == 1 && (info.format == AudioFormatOggVorbis || info.format == AudioFormatPcm16Mono) &&
           info.sampleRate == kRecordingSampleRate && info.frames <= kMaxRecordingFrames;
}

// Decodes the Ogg file held by info into samples; samples stays silent when
// the data does not open.
void decodeOggSamples(const AudioFileInfo& info, std::vector<float>& samples)
{
    OggVorbisDecoder decoder;
    if (!decoder.open(info.data, info.dataBytes))
    {
        Logger::instance()->error("Ogg Vorbis decoder failed to initialize (is the ogg data broken?)");
        return;
    }
    // The array holds one float per frame; never read more than fits.
    const uint32_t channels = info.channels;
    uint32_t frames = info.frames;
    if (channels > 1)
        frames = static_cast<uint32_t>(samples.size() / channels);
    decoder.readInterleaved(samples.data(), channels, frames);
}

void convertPcmSamples(const AudioFileInfo& info, std::vector<float>& samples)
{
    const uint32_t format = info.format;
    const uint32_t bytesPerSample = format == AudioFormatPcm8Mono ? 1 : format == AudioFormatFloatMono ? 4 : 2;
    // The array was sized by the frame count; data of more samples is cut there.
    const uint32_t count =
        static_cast<uint32_t>(std::min<size_t>(info.dataBytes / bytesPerSample, samples.size()));
    if (info.data == nullptr || count == 0)
        return;

    if (format == AudioFormatPcm8Mono || format == AudioFormatPcm8Stereo)
    {
        convertPcm8ToFloat(samples.data(), info.data, count);
    }
    else if (format == AudioFormatPcm16Mono || format == AudioFormatPcm16Stereo)
    {
        // The bytes are copied into samples of their own type rather than read through a cast pointer.
        std::vector<int16_t> pcm(count);
        memcpy(pcm.data(), info.data, static_cast<size_t>(count) * sizeof(int16_t));
        convertPcm16ToFloat(samples.data(), pcm.data(), count);
    }
}
} // namespace

bool loadAnalysisAudio(const char* path, AudioFileInfo& info)
{
    // A copy: the caller may pass info.name itself, which the loader overwrites.
    const std::string requested = path;
    const AudioLoaderEntry* table = currentLoaderTable();

    if (!loadAudioFile(requested.c_str(), table, info))
    {
        Logger::instance()->error("Error: Failed to load '%s'.\n", requested.c_str());
        return false;
    }

    if (!isAcceptedRecording(info))
    {
        const float maxDuration = static_cast<float>(kMaxRecordingFrames) / static_cast<float>(kRecordingSampleRate);
        Logger::instance()->error(
            "Error: Invalid format=%s. Format supported: 16bit mono or ogg mono @ 44.1khz. Max duration=%.2fs\n",
            describeAudioFormat(info).c_str(), static_cast<double>(maxDuration));
        return false;
    }

    // The loader may have taken a same-named file with another extension.
    const AudioLoaderEntry* entry = nullptr;
    std::string loadedPath;
    if (!resolveAudioLoader(requested.c_str(), table, entry, loadedPath))
        loadedPath = requested;
    Logger::instance()->log("File loaded '%s' %s.\n", loadedPath.c_str(), describeAudioFormat(info).c_str());
    return true;
}

std::string describeAudioFormat(const AudioFileInfo& info)
{
    const uint32_t seconds = info.sampleRate != 0 ? info.frames / info.sampleRate : 0;
    char text[160];
    snprintf(text, sizeof(text), "%s (%u sec, %u samples @ %uhz)", formatName(info.format), seconds, info.frames,
             info.sampleRate);
    return text;
}

bool loadAudioSamples(const char* path, std::vector<float>& samples)
{
    AudioFileInfo info;
    info.format = AudioFormatPcm16Mono;
    info.interleaved = true;
    info.name = "<unnamed>";
    if (!loadAnalysisAudio(path, info))
        return false;

    // Every element is set: what the array held before must not show through.
    samples.assign(info.frames, 0.0f);
    if (info.format == AudioFormatOggVorbis)
        decodeOggSamples(info, samples);
    else
        convertPcmSamples(info, samples);
    return true;
}
