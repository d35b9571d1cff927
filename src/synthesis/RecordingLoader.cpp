#include "synthesis/RecordingLoader.h"

#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"
#include "audio/AudioLoaderTables.h"
#include "audio/IAudioDevice.h"
#include "audio/OggVorbisDecoder.h"
#include "audio/ProcessAudioDevice.h"
#include "base/Logger.h"
#include "base/io/FileUtil.h"
#include "base/io/NativeFile.h"
#include "synthesis/SampleConversion.h"

#include <algorithm>
#include <cctype>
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
std::string lowerExtension(const std::string& path)
{
    const size_t slash = path.find_last_of("/\\");
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string extension = path.substr(dot + 1);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

uint32_t le16(const unsigned char* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8;
}

uint32_t le32(const unsigned char* bytes)
{
    return le16(bytes) | le16(bytes + 2) << 16;
}

// Channels, rate and bits of a WAV file's format chunk, for a file the loader refused.
bool readWavFormat(File& file, uint32_t& channels, uint32_t& rate, uint32_t& bits)
{
    const auto readBytes = [&file](unsigned char* buffer, uint32_t count) {
        return file.read(buffer, count) == static_cast<int>(count);
    };
    unsigned char header[12];
    if (!readBytes(header, sizeof(header)) || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    // The format chunk comes early; a few chunks are enough to find it.
    for (int chunk = 0; chunk < 16; ++chunk)
    {
        unsigned char head[8];
        if (!readBytes(head, sizeof(head)))
            return false;
        const uint32_t size = le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0)
        {
            unsigned char format[16];
            if (size < sizeof(format) || !readBytes(format, sizeof(format)))
                return false;
            channels = le16(format + 2);
            rate = le32(format + 4);
            bits = le16(format + 14);
            return true;
        }
        const int64_t position = file.tell();
        if (position < 0 || !file.seek(static_cast<uint64_t>(position) + size + (size & 1)))
            return false;
    }
    return false;
}

void addReason(std::string& reasons, const std::string& reason)
{
    if (!reasons.empty())
        reasons += ", ";
    reasons += reason;
}

std::string channelWords(uint32_t channels)
{
    return channels == 2 ? "stereo" : "not mono";
}

std::string rateWords(uint32_t rate)
{
    return std::to_string(rate) + " Hz (44100 Hz needed)";
}

// Why the loader could not read the file, as far as the file tells.
std::string loaderRefusal(const std::string& path)
{
    const std::string extension = lowerExtension(path);
    if (extension == "mp3")
        return "MP3 not supported";
    // Opened as the loaders open files: a pipe, a device or a socket is refused
    // without waiting on it, and a folder is no file either.
    NativeFile file;
    if (!file.open(path.c_str(), FileOpenRead, false))
    {
        if (file.getOpenError() == PlatformError::NotRegularFile || getPathType(path.c_str()) == 2)
            return "not a regular file";
        return "file not found";
    }
    uint32_t channels = 0, rate = 0, bits = 0;
    if (!readWavFormat(file, channels, rate, bits))
        return "not a readable WAV or Ogg Vorbis file";
    std::string reasons;
    if (bits != 16)
        addReason(reasons, std::to_string(bits) + "-bit (16-bit needed)");
    if (channels != 1)
        addReason(reasons, channelWords(channels));
    if (rate != kRecordingSampleRate)
        addReason(reasons, rateWords(rate));
    return reasons.empty() ? "not a readable WAV file" : reasons;
}

// Why a loaded recording is refused.
std::string formatRefusal(const std::string& path, const AudioFileInfo& info)
{
    std::string reasons;
    const bool floatSamples = info.format == AudioFormatFloatMono || info.format == AudioFormatFloatStereo;
    if (lowerExtension(path) == "mp3")
        addReason(reasons, "MP3 not supported");
    else if (floatSamples)
        addReason(reasons, "32-bit float (16-bit needed)");
    else if (info.format == AudioFormatPcm8Mono || info.format == AudioFormatPcm8Stereo)
        addReason(reasons, "8-bit (16-bit needed)");
    else if (info.format != AudioFormatOggVorbis && info.format != AudioFormatPcm16Mono &&
             info.format != AudioFormatPcm16Stereo)
        addReason(reasons, std::string("format ") + formatName(info.format) + " not supported");
    if (info.channels != 1)
        addReason(reasons, channelWords(info.channels));
    if (info.sampleRate != kRecordingSampleRate)
        addReason(reasons, rateWords(info.sampleRate));
    if (info.frames > kMaxRecordingFrames)
    {
        char text[128];
        const double seconds = info.sampleRate != 0 ? static_cast<double>(info.frames) / info.sampleRate : 0.0;
        std::snprintf(text, sizeof(text), "too long: %.2f s (%u samples), the limit is %.2f s (%u samples)", seconds,
                      info.frames, static_cast<double>(kMaxRecordingFrames) / kRecordingSampleRate,
                      kMaxRecordingFrames);
        addReason(reasons, text);
    }
    return reasons.empty() ? "format not supported" : reasons;
}

void refuse(const std::string& path, const std::string& reason, std::string* refusal)
{
    Logger::instance()->error("Error: '%s' refused: %s.\n", path.c_str(), reason.c_str());
    if (refusal != nullptr)
        *refusal = reason;
}
} // namespace

bool loadAnalysisAudio(const char* path, AudioFileInfo& info, std::string* refusal)
{
    // A copy: the caller may pass info.name itself, which the loader overwrites.
    const std::string requested = path;
    const AudioLoaderEntry* table = currentLoaderTable();
    if (refusal != nullptr)
        refusal->clear();

    if (!loadAudioFile(requested.c_str(), table, info))
    {
        Logger::instance()->error("Error: Failed to load '%s'.\n", requested.c_str());
        refuse(requested, loaderRefusal(requested), refusal);
        return false;
    }

    if (!isAcceptedRecording(info))
    {
        const float maxDuration = static_cast<float>(kMaxRecordingFrames) / static_cast<float>(kRecordingSampleRate);
        Logger::instance()->error(
            "Error: Invalid format=%s. Format supported: 16bit mono or ogg mono @ 44.1khz. Max duration=%.2fs\n",
            describeAudioFormat(info).c_str(), static_cast<double>(maxDuration));
        refuse(requested, formatRefusal(requested, info), refusal);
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
