/*
 * Loads one sound and creates the readers that play it. Decoded data is converted to planar
 * floats, a streamed sound of a decoded format keeps only its format, and Ogg Vorbis data is
 * copied still encoded, with a pool of decoders opened on the copy. createReader picks the
 * matching reader and, for encoded sounds, takes a decoder out of the pool, which returnDecoder
 * puts back. One mutex guards the pool and the decoder list, since readers may come and go while
 * others are created.
 */
#include "audio/SoftAudioBuffer.h"

#include "audio/AudioFormat.h"
#include "audio/OggVorbisDecoder.h"
#include "audio/SoftAudioDevice.h"
#include "audio/SoftAudioStaticOggReader.h"
#include "audio/SoftAudioStaticReader.h"
#include "audio/SoftAudioStreamedReader.h"
#include "base/Logger.h"

#include <cstring>
#include <new>

namespace
{
constexpr uint32_t kInitialDecoders = 4;
}

SoftAudioBuffer::SoftAudioBuffer(SoftAudioDevice* device) : m_device(device)
{
}

SoftAudioBuffer::~SoftAudioBuffer()
{
    // Non-zero only after a successful fill, which reported the same number, so the device's total
    // stays balanced.
    if (m_memoryBytes != 0)
        m_device->removeAudioMemory(m_memoryBytes);
    m_device->bufferDestroyed(isStreamed());
}

bool SoftAudioBuffer::fill(const AudioFileInfo& info)
{
    m_name = info.name;
    m_interleaved = info.interleaved;
    m_stream = info.stream;
    const bool filled = info.format == AudioFormatOggVorbis ? fillEncoded(info) : fillDecoded(info);
    if (filled && m_memoryBytes != 0)
        m_device->addAudioMemory(m_memoryBytes);
    return filled;
}

bool SoftAudioBuffer::fillEncoded(const AudioFileInfo& info)
{
    const uint32_t size = info.data != nullptr ? info.dataBytes : 0;
    // At least one byte is allocated, so the pointer is set even for empty data and the decoder's
    // open decides whether the content is usable.
    m_encoded.reset(new (std::nothrow) uint8_t[size > 0 ? size : 1]);
    if (!m_encoded)
    {
        Logger::instance()->error("Error: SoftAudioBuffer: Out of memory for '%s'.\n", m_name.c_str());
        return false;
    }
    if (size > 0)
        std::memcpy(m_encoded.get(), info.data, size);
    m_encodedBytes = size;
    if (!openDecoders(kInitialDecoders))
        return false;

    // Locked only now because openDecoders takes the same mutex itself, and std::mutex cannot be
    // locked twice by one thread.
    std::lock_guard<std::mutex> lock(m_poolLock);
    OggVorbisDecoder& first = *m_decoders.front();
    m_frames = first.getLengthFrames();
    first.seekToStart();
    m_sampleRate = first.getSampleRate();
    if (first.getChannels() == 1)
    {
        m_format = AudioFormatPcm16Mono;
        m_channels = 1;
        m_bytesPerFrame = 2;
    }
    else if (first.getChannels() == 2)
    {
        m_format = AudioFormatPcm16Stereo;
        m_channels = 2;
        m_bytesPerFrame = 4;
    }
    else
    {
        // Other layouts have no place in the mix: the sound plays silent.
        m_format = first.getChannels() > 2 ? AudioFormatPcm16Stereo : AudioFormatPcm16Mono;
        // Zero channels is the mark by which createReader returns no reader for this sound.
        m_channels = 0;
        m_bytesPerFrame = 0;
    }
    // Counts the encoded copy only, not what the decoders allocate for themselves.
    m_memoryBytes = m_encodedBytes;
    return true;
}

bool SoftAudioBuffer::fillDecoded(const AudioFileInfo& info)
{
    m_format = info.format;
    m_sampleRate = info.sampleRate;
    m_bytesPerFrame = audioFormatBytesPerFrame(m_format);
    m_channels = audioFormatChannels(m_format);
    if (isStreamed())
        return true;

    // The division drops an incomplete last frame: 1003 bytes at 4 bytes per frame give 250
    // frames.
    m_frames = info.data != nullptr ? info.dataBytes / m_bytesPerFrame : 0;
    if (m_frames == 0)
        return true;
    const size_t count = static_cast<size_t>(m_frames) * m_channels;
    // Zeroed: formats without a conversion (XMA2) are held as silence.
    m_samples.reset(new (std::nothrow) float[count]());
    if (!m_samples)
    {
        Logger::instance()->error("Error: SoftAudioBuffer: Out of memory for '%s'.\n", m_name.c_str());
        m_frames = 0;
        return false;
    }
    // Planar float input already has the layout held here and is copied whole; the conversion
    // below reads its source as interleaved.
    const bool planarFloat =
        (m_format == AudioFormatFloatMono || m_format == AudioFormatFloatStereo) && !m_interleaved;
    if (planarFloat)
        std::memcpy(m_samples.get(), info.data, count * sizeof(float));
    else
        convertToPlanar(m_samples.get(), info.data, m_frames, m_frames);
    m_memoryBytes = static_cast<uint32_t>(count * sizeof(float));
    return true;
}

// Channel c starts at planeStride * c in the destination. For stereo with a stride of 1000, the
// right sample of frame 5 is source sample 11 and goes to index 1005. A format without a case
// leaves the destination untouched.
void SoftAudioBuffer::convertToPlanar(float* destination, const void* source, uint32_t frames,
                                      uint32_t planeStride) const
{
    const uint32_t channels = m_channels;
    switch (m_format)
    {
    case AudioFormatPcm16Mono:
    case AudioFormatPcm16Stereo:
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        for (uint32_t i = 0; i < frames; ++i)
        {
            for (uint32_t c = 0; c < channels; ++c)
            {
                int16_t value;
                // Copied bytewise because the source need not be aligned for int16_t.
                std::memcpy(&value, bytes + (static_cast<size_t>(i) * channels + c) * 2, 2);
                // Maps -32768 to -1 and 32767 to just under 1.
                destination[i + static_cast<size_t>(planeStride) * c] = static_cast<float>(value) / 32768.0f;
            }
        }
        break;
    }
    case AudioFormatFloatMono:
    case AudioFormatFloatStereo:
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        for (uint32_t i = 0; i < frames; ++i)
        {
            for (uint32_t c = 0; c < channels; ++c)
                std::memcpy(&destination[i + static_cast<size_t>(planeStride) * c],
                            bytes + (static_cast<size_t>(i) * channels + c) * 4, 4);
        }
        break;
    }
    case AudioFormatPcm8Mono:
    case AudioFormatPcm8Stereo:
    {
        const uint8_t* bytes = static_cast<const uint8_t*>(source);
        for (uint32_t i = 0; i < frames; ++i)
        {
            // 8-bit samples are unsigned with silence at 128, so 0 becomes -1 and 255 about 0.992.
            for (uint32_t c = 0; c < channels; ++c)
                destination[i + static_cast<size_t>(planeStride) * c] =
                    (static_cast<float>(bytes[static_cast<size_t>(i) * channels + c]) - 128.0f) / 128.0f;
        }
        break;
    }
    default:
        break;
    }
}

bool SoftAudioBuffer::openDecoders(uint32_t count)
{
    std::lock_guard<std::mutex> lock(m_poolLock);
    return openDecodersLocked(count);
}

// The caller must hold m_poolLock. Decoders opened before a failure stay in the pool.
bool SoftAudioBuffer::openDecodersLocked(uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<OggVorbisDecoder> decoder(new (std::nothrow) OggVorbisDecoder);
        if (!decoder || !decoder->open(m_encoded.get(), m_encodedBytes))
        {
            Logger::instance()->error(
                "SoftAudioBuffer: Ogg Vorbis decoder failed to initialize (is the ogg data broken?)");
            return false;
        }
        // Both vectors grow before either is changed, so a failed allocation cannot leave a
        // decoder in one and not the other. The pool gets room for every decoder, so returning one
        // does not need to allocate.
        m_decoders.reserve(m_decoders.size() + 1);
        m_pool.reserve(m_decoders.size() + 1);
        m_pool.push_back(decoder.get());
        m_decoders.push_back(std::move(decoder));
        ++m_decodersOpened;
    }
    return true;
}

void SoftAudioBuffer::returnDecoder(OggVorbisDecoder* decoder)
{
    std::lock_guard<std::mutex> lock(m_poolLock);
    // Accepts only a decoder taken from this buffer, once per loan; a duplicate entry would hand
    // the same decoder to two readers.
    m_pool.push_back(decoder);
}

uint32_t SoftAudioBuffer::getDecodersOpened()
{
    std::lock_guard<std::mutex> lock(m_poolLock);
    return m_decodersOpened;
}

// Returns a new reader, or null when there is nothing to play, such as decoded data without a full
// frame.
ISoftAudioReader* SoftAudioBuffer::createReader()
{
    if (isStreamed())
        return new SoftAudioStreamedReader(this, m_stream, m_bytesPerFrame, m_channels);
    if (m_samples)
        return new SoftAudioStaticReader(m_samples.get(), m_frames, m_channels, static_cast<float>(m_sampleRate));
    // Encoded layouts other than mono and stereo play silent: no voice at all.
    if (!m_encoded || m_channels == 0)
        return nullptr;

    OggVorbisDecoder* decoder = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_poolLock);
        // The result can be ignored, because the pool is still empty if opening failed.
        if (m_pool.empty())
            openDecodersLocked(1);
        if (m_pool.empty())
            return nullptr;
        decoder = m_pool.back();
        m_pool.pop_back();
    }
    // The last user may have left the decoder anywhere in the sound. It is out of the pool by now,
    // so the seek runs without holding the lock.
    decoder->seekToStart();
    return new SoftAudioStaticOggReader(this, decoder, m_channels, m_frames);
}

float SoftAudioBuffer::getDurationMs() const
{
    // No sample rate gives 0 instead of a division by zero; 22050 frames at 44100 Hz give 500 ms.
    if (m_sampleRate == 0)
        return 0.0f;
    return static_cast<float>(m_frames) / static_cast<float>(m_sampleRate) * 1000.0f;
}
