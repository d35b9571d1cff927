/*
 * Writes audio to a WAV file that is opened only when the first supported format arrives, and that
 * format then holds for the whole file. Each append puts its bytes after the existing data and
 * then rewrites the two size fields in the header. A failed open or write sets m_failed, after
 * which every append returns false without touching the file.
 */
#include "platform/VirtualWavFile.h"

#include <cstring>

namespace
{
constexpr uint32_t kHeaderBytes = 44;
// RIFF sizes are 32-bit: the data chunk stops growing before it would overflow them.
constexpr uint64_t kMaxDataBytes = 0xFFFFFFFFull - kHeaderBytes;

// Stores the low byte first, as WAV requires, whatever the byte order of the host.
void put16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void put32(uint8_t* at, uint32_t value)
{
    put16(at, static_cast<uint16_t>(value));
    put16(at + 2, static_cast<uint16_t>(value >> 16));
}
}

VirtualWavFile::~VirtualWavFile()
{
    if (m_handle != kInvalidPlatformFileHandle)
        platformCloseFile(m_handle);
}

bool VirtualWavFile::writeAt(uint64_t position, const void* bytes, uint32_t size)
{
    if (platformSeekFile(m_handle, position) != static_cast<int64_t>(position))
        return false;
    return platformWriteFile(m_handle, bytes, size, nullptr) == static_cast<int64_t>(size);
}

bool VirtualWavFile::append(const AudioStreamFormat& format, const uint8_t* bytes, uint32_t size)
{
    if (m_failed)
        return false;
    AudioSampleType type = audioSampleType(format);
    if (m_handle == kInvalidPlatformFileHandle)
    {
        // Counts as success and leaves the file unopened, so a later append in a supported format
        // can still create it.
        if (type == AudioSampleType::Unsupported)
            return true;
        m_handle = platformOpenFile(m_path.c_str(), PlatformOpenKind::WriteTruncate, nullptr);
        if (m_handle == kInvalidPlatformFileHandle)
        {
            m_failed = true;
            return false;
        }
        m_format = format;
        uint8_t header[kHeaderBytes] = {};
        std::memcpy(header, "RIFF", 4);
        put32(header + 4, kHeaderBytes - 8);
        std::memcpy(header + 8, "WAVEfmt ", 8);
        put32(header + 16, 16);
        put16(header + 20, type == AudioSampleType::Float32 ? kAudioFormatIeeeFloat : kAudioFormatPcm);
        put16(header + 22, format.channels);
        put32(header + 24, format.samplesPerSec);
        put32(header + 28, format.samplesPerSec * format.blockAlign);
        put16(header + 32, format.blockAlign);
        put16(header + 34, format.bitsPerSample);
        std::memcpy(header + 36, "data", 4);
        if (!writeAt(0, header, kHeaderBytes))
        {
            m_failed = true;
            return false;
        }
    }
    if (!sameAudioEncoding(format, m_format) || size == 0)
        return true;
    // A block that would pass the limit is dropped whole and still reported as success.
    if (m_dataBytes + size > kMaxDataBytes)
        return true;

    uint8_t riffSize[4];
    uint8_t dataSize[4];
    put32(riffSize, static_cast<uint32_t>(kHeaderBytes - 8 + m_dataBytes + size));
    put32(dataSize, static_cast<uint32_t>(m_dataBytes + size));
    // Samples go before the sizes, so the header never counts bytes not yet written. With 400 data
    // bytes present, appending 80 writes them at 444, then stores 516 at offset 4 and 480 at
    // offset 40.
    if (!writeAt(kHeaderBytes + m_dataBytes, bytes, size) || !writeAt(4, riffSize, 4) || !writeAt(40, dataSize, 4))
    {
        m_failed = true;
        return false;
    }
    m_dataBytes += size;
    return true;
}
