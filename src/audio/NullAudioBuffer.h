#pragma once

#include "audio/AudioFileInfo.h"
#include "audio/IAudioBuffer.h"

#include <cstdint>
#include <string>

class IStreamedAudioData;

// A buffer of the null device: the sound's description without its samples.
class NullAudioBuffer : public IAudioBuffer
{
public:
    explicit NullAudioBuffer(const AudioFileInfo& info);

    uint32_t getFormat() const override { return m_format; }
    bool isInterleaved() const override { return m_interleaved; }
    uint32_t getBytesPerFrame() const override { return m_bytesPerFrame; }
    uint32_t getSampleRate() const override { return m_sampleRate; }
    float getDurationMs() const override;
    uint32_t getSizeBytes() const override { return m_sizeBytes; }
    const char* getName() const override { return m_name.c_str(); }

    uint32_t getFrames() const { return m_frames; }
    uint32_t getChannels() const { return m_channels; }
    bool isStreamed() const { return m_streamed; }

protected:
    uint32_t m_format;
    bool m_interleaved;
    uint32_t m_sampleRate;
    uint32_t m_frames;
    uint32_t m_channels;
    uint32_t m_bytesPerFrame;
    uint32_t m_sizeBytes;
    bool m_streamed = false;
    std::string m_name;
};

// A stream's buffer on the null device: one block of the stream counts as its length.
class NullAudioStreamedBuffer : public NullAudioBuffer
{
public:
    explicit NullAudioStreamedBuffer(const AudioFileInfo& info);

    IStreamedAudioData* getStream() const { return m_stream; }

private:
    IStreamedAudioData* m_stream;
};
