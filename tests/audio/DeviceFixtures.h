#pragma once

#include "audio/AudioFileInfo.h"
#include "audio/AudioFormat.h"
#include "audio/IAudioBuffer.h"
#include "audio/IAudioSource.h"
#include "audio/IStreamedAudioData.h"
#include "audio/SoftAudioDevice.h"
#include "audio/core/Core.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// An AudioFileInfo that owns a copy of the bytes.
inline AudioFileInfo soundInfo(uint32_t format, const void* bytes, size_t size, uint32_t sampleRate,
                               bool interleaved = true, const std::string& name = "sounds/test.wav")
{
    AudioFileInfo info;
    info.format = format;
    info.interleaved = interleaved;
    info.sampleRate = sampleRate;
    info.channels = audioFormatChannels(format);
    info.name = name;
    info.data = new uint8_t[size > 0 ? size : 1];
    if (size > 0)
        std::memcpy(info.data, bytes, size);
    info.dataBytes = static_cast<uint32_t>(size);
    info.frames = static_cast<uint32_t>(size / audioFormatBytesPerFrame(format));
    return info;
}

// Float samples, interleaved when the format has two channels.
inline AudioFileInfo floatInfo(const std::vector<float>& samples, uint32_t channels = 1, uint32_t sampleRate = 44100,
                               const std::string& name = "sounds/test.wav")
{
    return soundInfo(channels == 2 ? AudioFormatFloatStereo : AudioFormatFloatMono, samples.data(),
                     samples.size() * sizeof(float), sampleRate, true, name);
}

inline AudioFileInfo oggInfo(const std::string& ogg, const std::string& name = "sounds/test.ogg")
{
    AudioFileInfo info = soundInfo(AudioFormatOggVorbis, ogg.data(), ogg.size(), 0, false, name);
    info.frames = 0;
    return info;
}

// A stream that writes float mono samples counting up from 1 (the n-th sample since the
// last reset is n), follows a script of reads and counts every call. Reads allocate
// nothing; the counters may be read from another thread.
class CountingStream : public IStreamedAudioData
{
public:
    struct Step
    {
        uint32_t frames;  // frames written by this read
        bool ended;
    };

    explicit CountingStream(uint32_t blockSize = 4096) : m_blockSize(blockSize) {}

    // Reads take the steps in order, then full blocks; reset does not restart the script.
    void setScript(std::vector<Step> steps) { m_script = std::move(steps); }
    // Every read after `frames` samples since the last reset ends the stream there.
    void setLength(uint32_t frames) { m_length = frames; }

    uint32_t getBlockSize() override { return m_blockSize; }
    void start() override { starts.fetch_add(1); }
    void stop() override { stops.fetch_add(1); }
    uint32_t read(uint32_t bytes, void* buffer, bool* ended) override
    {
        reads.fetch_add(1);
        uint32_t frames = bytes / 4;
        bool done = false;
        if (m_next < m_script.size())
        {
            frames = m_script[m_next].frames;
            done = m_script[m_next].ended;
            ++m_next;
        }
        if (m_length > 0 && m_position + frames >= m_length)
        {
            frames = m_length - m_position;
            done = true;
        }
        float* samples = static_cast<float*>(buffer);
        for (uint32_t i = 0; i < frames; ++i)
            samples[i] = static_cast<float>(++m_position);
        *ended = done;
        return frames * 4;
    }
    void reset() override
    {
        resets.fetch_add(1);
        m_position = 0;
    }

    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<int> reads{0};
    std::atomic<int> resets{0};

private:
    uint32_t m_blockSize;
    std::vector<Step> m_script;
    size_t m_next = 0;
    uint32_t m_length = 0;
    uint32_t m_position = 0;
};

inline AudioFileInfo streamInfo(IStreamedAudioData* stream, const std::string& name = "Test Stream")
{
    AudioFileInfo info;
    info.format = AudioFormatFloatMono;
    info.interleaved = true;
    info.sampleRate = 44100;
    info.channels = 1;
    info.name = name;
    info.stream = stream;
    return info;
}

// A software device whose core the test mixes itself: 44100 Hz stereo, as the output
// thread would, one block at a time.
struct MixedDevice
{
    explicit MixedDevice(uint32_t rate = 44100, uint32_t framesPerMix = 441)
    {
        device.initWithoutOutput(rate, framesPerMix, SpeakerModeStereo);
    }

    SoLoud::Core& core() { return *device.getCore(); }

    // One block, planar (channel c at c * frames), clipped.
    std::vector<float> mix(uint32_t frames)
    {
        core().mix(frames);
        return std::vector<float>(core().mScratch.mData, core().mScratch.mData + static_cast<size_t>(frames) * 2);
    }

    // Left channel of several blocks, before clipping and the global volume.
    std::vector<float> mixLeft(uint32_t frames, uint32_t blockFrames = 441)
    {
        std::vector<float> left;
        while (left.size() < frames)
        {
            const uint32_t n = std::min<uint32_t>(blockFrames, frames - static_cast<uint32_t>(left.size()));
            core().mix(n);
            left.insert(left.end(), core().mOutputScratch.mData, core().mOutputScratch.mData + n);
        }
        return left;
    }

    IAudioBuffer* buffer(const AudioFileInfo& info) { return device.createBuffer(info); }
    IAudioSource* source(IAudioBuffer* buffer, bool positional = false)
    {
        AudioSourceDesc desc;
        desc.buffer = buffer;
        desc.positional = positional;
        return device.createSource(desc);
    }

    SoftAudioDevice device;
};

// Gain of a centred mono voice on each stereo channel.
constexpr float kCentrePan = 0.70710677f;
