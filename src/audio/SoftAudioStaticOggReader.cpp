/*
 * Plays a compressed sound by decoding short runs of frames into one planar block, which the next
 * read overwrites. Seeks from outside wait in an atomic until readBlock applies them, and
 * readBlock also counts finished plays and restarts the decoder between them.
 */
#include "audio/SoftAudioStaticOggReader.h"

#include "audio/OggVorbisDecoder.h"
#include "audio/ReaderSeek.h"
#include "audio/SoftAudioBuffer.h"
#include "audio/SoftAudioDevice.h"

#include <algorithm>

SoftAudioStaticOggReader::SoftAudioStaticOggReader(SoftAudioBuffer* buffer, OggVorbisDecoder* decoder,
                                                   uint32_t channels, uint32_t lengthFrames)
    : m_buffer(buffer),
      m_decoder(decoder),
      m_channels(std::min<uint32_t>(channels, 2)),
      m_block(new float[static_cast<size_t>(m_channels) * kBlockFrames]()),
      m_lengthFrames(lengthFrames),
      m_memoryBytes(m_channels * kBlockFrames * 4)
{
    for (uint32_t c = 0; c < m_channels; ++c)
        m_planes[c] = m_block.get() + static_cast<size_t>(c) * kBlockFrames;
    m_buffer->getDevice()->addAudioMemory(m_memoryBytes);
}

SoftAudioStaticOggReader::~SoftAudioStaticOggReader()
{
    m_buffer->getDevice()->removeAudioMemory(m_memoryBytes);
    // Decoders are taken from the pool standing at the start of the sound, so this one is rewound
    // before it goes back.
    m_decoder->seekToStart();
    m_buffer->returnDecoder(m_decoder);
}

uint32_t SoftAudioStaticOggReader::decode()
{
    if (m_atEnd)
        return 0;
    return m_decoder->readPlanar(m_planes, m_channels, kDecodeFrames);
}

bool SoftAudioStaticOggReader::readBlock(ReaderBlock& out, uint32_t& playsDone, uint32_t playCount)
{
    const int seek = m_pendingSeek.exchange(-1, std::memory_order_acq_rel);
    if (seek >= 0)
    {
        m_position = std::min(static_cast<uint32_t>(seek), m_lengthFrames);
        // A target at the length, or a seek that fails, makes decode() give 0, so this same read
        // finishes the current play.
        m_atEnd = m_position >= m_lengthFrames || !m_decoder->seekToFrame(m_position);
        m_ended = false;
    }
    if (m_ended)
        return false;

    uint32_t frames = decode();
    if (frames == 0)
    {
        ++playsDone;
        if (playCount != 0 && playsDone == playCount)
        {
            m_ended = true;
            return false;
        }
        m_decoder->seekToStart();
        m_atEnd = false;
        m_position = 0;
        frames = decode();
        // Nothing decoded straight after a restart ends the reader even for endless play, which
        // would otherwise restart without sound forever.
        if (frames == 0)
        {
            m_ended = true;
            return false;
        }
    }
    // The capacity is the distance between channels, so the second channel starts at float 4096
    // however few frames were decoded.
    out = {m_block.get(), kBlockFrames, frames, m_position};
    m_position += frames;
    return true;
}

void SoftAudioStaticOggReader::seek(float seconds)
{
    m_pendingSeek.store(secondsToFrame(seconds, static_cast<float>(m_decoder->getSampleRate())),
                        std::memory_order_release);
}
