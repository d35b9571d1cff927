#include "audio/OggVorbisDecoder.h"

#include "audio/OggVorbisHeaders.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <new>

// The implementation comes from the packaged stb library.
#define STB_VORBIS_HEADER_ONLY
#include <stb/stb_vorbis.h>

namespace
{
// All the memory the decoder may take while it reads the headers. The files this
// system plays need a few hundred kB; the bound keeps a hostile setup header from
// making the decoder allocate without limit.
constexpr int kMaxDecoderMemory = 16 << 20;

stb_vorbis* openInto(const uint8_t* bytes, uint32_t size, char* memory, int memoryBytes)
{
    stb_vorbis_alloc alloc;
    alloc.alloc_buffer = memory;
    alloc.alloc_buffer_length_in_bytes = memoryBytes;
    int error = 0;
    return stb_vorbis_open_memory(bytes, static_cast<int>(size), &error, &alloc);
}
}

bool OggVorbisDecoder::open(const uint8_t* bytes, uint32_t size)
{
    close();
    if (bytes == nullptr || size > static_cast<uint32_t>(INT_MAX))
        return false;
    // The decoder trusts the headers' counts when it allocates; a hostile file must be
    // turned away before it gets there.
    if (!checkOggVorbisHeaders(bytes, size))
        return false;

    // The decoder works in memory it is given rather than its own: nothing it takes
    // can outgrow the bound or be left behind when it gives up on a broken file. A
    // first open in bounded memory measures what the stream needs; the decoder kept
    // then gets exactly that.
    stb_vorbis_info streamInfo;
    {
        std::unique_ptr<char[]> probe(new (std::nothrow) char[kMaxDecoderMemory]);
        if (!probe)
            return false;
        stb_vorbis* measured = openInto(bytes, size, probe.get(), kMaxDecoderMemory);
        if (measured == nullptr)
            return false;
        streamInfo = stb_vorbis_get_info(measured);
        stb_vorbis_close(measured);
    }
    const uint64_t needed = uint64_t{streamInfo.setup_memory_required} +
                            std::max(streamInfo.setup_temp_memory_required, streamInfo.temp_memory_required);
    if (needed > static_cast<uint64_t>(kMaxDecoderMemory))
        return false;
    m_memory.reset(new (std::nothrow) char[needed]);
    if (!m_memory)
        return false;
    m_handle = openInto(bytes, size, m_memory.get(), static_cast<int>(needed));
    if (m_handle == nullptr)
    {
        m_memory.reset();
        return false;
    }
    m_channels = static_cast<uint32_t>(streamInfo.channels);
    m_sampleRate = streamInfo.sample_rate;
    return true;
}

void OggVorbisDecoder::close()
{
    if (m_handle != nullptr)
        stb_vorbis_close(m_handle);
    m_handle = nullptr;
    m_memory.reset();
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
