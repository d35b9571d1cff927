#include "audio/OggVorbisDecoder.h"

#include <climits>

// The implementation comes from the packaged stb library.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

bool OggVorbisDecoder::open(const uint8_t* bytes, uint32_t size)
{
    close();
    if (bytes == nullptr || size > static_cast<uint32_t>(INT_MAX))
        return false;
    int error = 0;
    m_handle = stb_vorbis_open_memory(bytes, static_cast<int>(size), &error, nullptr);
    if (m_handle == nullptr)
        return false;
    stb_vorbis_info streamInfo = stb_vorbis_get_info(m_handle);
    m_channels = static_cast<uint32_t>(streamInfo.channels);
    m_sampleRate = streamInfo.sample_rate;
    return true;
}

void OggVorbisDecoder::close()
{
    if (m_handle != nullptr)
        stb_vorbis_close(m_handle);
    m_handle = nullptr;
    m_channels = 0;
    m_sampleRate = 0;
}

uint32_t OggVorbisDecoder::getLengthFrames()
{
    return m_handle != nullptr ? stb_vorbis_stream_length_in_samples(m_handle) : 0;
}

bool OggVorbisDecoder::seekToStart()
{
    return m_handle != nullptr && stb_vorbis_seek_start(m_handle) != 0;
}

bool OggVorbisDecoder::seekToFrame(uint32_t frame)
{
    return m_handle != nullptr && stb_vorbis_seek(m_handle, frame) != 0;
}

uint32_t OggVorbisDecoder::readInterleaved(float* buffer, uint32_t channels, uint32_t frames)
{
    if (m_handle == nullptr || channels == 0 || frames == 0)
        return 0;
    // The decoder counts floats in an int.
    uint64_t floats = static_cast<uint64_t>(frames) * channels;
    if (floats > static_cast<uint64_t>(INT_MAX))
        floats = static_cast<uint64_t>(INT_MAX) / channels * channels;
    int read = stb_vorbis_get_samples_float_interleaved(m_handle, static_cast<int>(channels), buffer,
                                                         static_cast<int>(floats));
    return read > 0 ? static_cast<uint32_t>(read) : 0;
}

uint32_t OggVorbisDecoder::readPlanar(float* const* planes, uint32_t channels, uint32_t frames)
{
    if (m_handle == nullptr || channels == 0 || frames == 0)
        return 0;
    int count = frames > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(frames);
    int read = stb_vorbis_get_samples_float(m_handle, static_cast<int>(channels), const_cast<float**>(planes),
                                            count);
    return read > 0 ? static_cast<uint32_t>(read) : 0;
}
