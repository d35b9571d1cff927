/*
 * Describes a sound by its format figures while leaving its sample bytes alone. The streamed kind
 * first builds the same description, then replaces size and length with those of one stream block.
 */
#include "audio/NullAudioBuffer.h"

#include "audio/AudioFormat.h"
#include "audio/IStreamedAudioData.h"

NullAudioBuffer::NullAudioBuffer(const AudioFileInfo& info)
    : m_format(info.format),
      m_interleaved(info.interleaved),
      m_sampleRate(info.sampleRate),
      m_frames(info.frames),
      m_channels(info.channels),
      m_name(info.name)
{
    // Compressed data has no fixed size per frame, so it is described as 16-bit PCM; a channel
    // count other than 2 is taken as mono.
    if (m_format == AudioFormatOggVorbis)
    {
        const bool stereo = info.channels == 2;
        m_format = stereo ? AudioFormatPcm16Stereo : AudioFormatPcm16Mono;
        m_bytesPerFrame = stereo ? 4 : 2;
        m_channels = stereo ? 2 : 1;
    }
    else
    {
        m_bytesPerFrame = audioFormatBytesPerFrame(m_format);
        m_channels = audioFormatChannels(m_format);
    }
    m_sizeBytes = m_bytesPerFrame * m_frames;
}

float NullAudioBuffer::getDurationMs() const
{
    if (m_sampleRate == 0)
        return 0.0f;
    return static_cast<float>(m_frames) / static_cast<float>(m_sampleRate) * 1000.0f;
}

NullAudioStreamedBuffer::NullAudioStreamedBuffer(const AudioFileInfo& info)
    : NullAudioBuffer(info), m_stream(info.stream)
{
    m_streamed = true;
    m_sizeBytes = m_stream->getBlockSize();
    // Relies on the base constructor having set m_bytesPerFrame: a 4096-byte block of 16-bit
    // stereo gives 1024 frames.
    m_frames = m_sizeBytes / m_bytesPerFrame;
}
