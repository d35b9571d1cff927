#include "audio/AudioFileBytes.h"
#include "audio/AudioFileLoader.h"
#include "audio/AudioFormat.h"

#include "base/Logger.h"
#include "base/io/MemoryBufferedFile.h"

#include <cstring>
#include <new>

namespace
{
// The format record holds the standard WAVE format chunk: u16 formatTag,
// u16 channels, u32 sampleRate, u32 bytesPerSecond, u16 blockAlign,
// u16 bitsPerSample, u16 extra size, then the extra bytes (up to 52 in all,
// the size of the XMA2 format).
constexpr uint32_t kFormatRecordSize = 52;
// Everything up to bitsPerSample.
constexpr uint32_t kMinFormatChunkSize = 16;
// formatTag, subFormat GUID (bytes 24 to 39) of WAVE_FORMAT_EXTENSIBLE.
constexpr uint32_t kExtensibleFormatChunkSize = 40;

constexpr uint16_t kTagPcm = 0x0001;
constexpr uint16_t kTagFloat = 0x0003;
constexpr uint16_t kTagXma2 = 0x0166;
constexpr uint16_t kTagExtensible = 0xFFFE;

// The sub-format GUIDs of WAVE_FORMAT_EXTENSIBLE are a format tag followed by
// these bytes of the fixed GUID tail {xxxxxxxx-0000-0010-8000-00AA00389B71}.
constexpr uint8_t kSubFormatGuidTail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80,
                                            0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};

uint16_t readLe16(const uint8_t* bytes)
{
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t readLe32(const uint8_t* bytes)
{
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

// The tag the samples are coded with: for WAVE_FORMAT_EXTENSIBLE the tag of
// its sub-format, when the chunk holds a well-formed one.
uint16_t effectiveFormatTag(const uint8_t* record, uint32_t chunkSize)
{
    uint16_t tag = readLe16(record);
    if (tag != kTagExtensible)
        return tag;
    if (chunkSize < kExtensibleFormatChunkSize ||
        memcmp(record + 26, kSubFormatGuidTail, sizeof(kSubFormatGuidTail)) != 0)
        return tag;
    return readLe16(record + 24);
}

// Whether the PCM format in record can be loaded; logs why not. Only 16-bit
// PCM of one or two channels is taken: there is no conversion for other
// widths, and passing them on would mislabel the samples.
bool checkPcmFormat(const char* path, const uint8_t* record, uint32_t chunkSize)
{
    uint16_t channels = readLe16(record + 2);
    uint16_t blockAlign = readLe16(record + 12);
    uint16_t bits = readLe16(record + 14);
    if (channels == 0)
    {
        Logger::instance()->error("Error: Could not load %s, the format has no channels.\n", path);
        return false;
    }
    if (channels > 2)
        return false;

    uint16_t tag = effectiveFormatTag(record, chunkSize);
    if (tag == kTagFloat)
    {
        Logger::instance()->error("Error: Could not load %s, float PCM is not supported.\n", path);
        return false;
    }
    if (tag != kTagPcm)
    {
        Logger::instance()->error("Error: Could not load %s, format tag 0x%04X is not supported.\n", path,
                                  static_cast<unsigned>(readLe16(record)));
        return false;
    }
    if (blockAlign == 0)
    {
        Logger::instance()->error("Error: Could not load %s, the format has a block align of 0.\n", path);
        return false;
    }
    if (bits != 16)
    {
        Logger::instance()->error("Error: Could not load %s, %u bit PCM is not supported.\n", path,
                                  static_cast<unsigned>(bits));
        return false;
    }
    return true;
}
} // namespace

bool loadWav(const char* path, AudioFileInfo& info)
{
    info.release();

    uint8_t* bytes = nullptr;
    uint32_t size = 0;
    if (!readAudioFileBytes(path, bytes, size))
        return false;
    MemoryBufferedFile file(bytes, size);

    uint8_t riff[12];
    if (file.read(riff, sizeof(riff)) != static_cast<int>(sizeof(riff)))
        return false;
    if (memcmp(riff, "RIFF", 4) != 0 || memcmp(riff + 8, "WAVE", 4) != 0)
        return false;

    uint8_t record[kFormatRecordSize];
    uint32_t formatChunkSize = 0;
    bool formatSeen = false;

    uint8_t header[8];
    while (file.read(header, sizeof(header)) == static_cast<int>(sizeof(header)))
    {
        uint32_t chunkSize = readLe32(header + 4);
        uint64_t remaining = size - static_cast<uint64_t>(file.tell());

        if (memcmp(header, "fmt ", 4) == 0 && chunkSize <= kFormatRecordSize)
        {
            if (chunkSize < kMinFormatChunkSize)
            {
                info.release();
                Logger::instance()->error("Error: Could not load %s, the format chunk is too short.\n", path);
                return false;
            }
            memset(record, 0, sizeof(record));
            if (file.read(record, chunkSize) != static_cast<int>(chunkSize))
                break;
            if (readLe16(record + 14) == 8)
            {
                info.release();
                Logger::instance()->error("Error: Could not load %s, 8 bit PCM is not supported.\n", path);
                return false;
            }
            formatChunkSize = chunkSize;
            formatSeen = true;
        }
        else if (memcmp(header, "data", 4) == 0)
        {
            info.release();
            // Checked before allocating: the size comes from the file.
            if (chunkSize > remaining)
            {
                Logger::instance()->error(
                    "Error: Could not load %s, the data chunk runs past the end of the file.\n", path);
                return false;
            }
            uint8_t* samples = new (std::nothrow) uint8_t[chunkSize];
            if (samples == nullptr)
                break;
            if (file.read(samples, chunkSize) != static_cast<int>(chunkSize))
            {
                delete[] samples;
                break;
            }
            info.data = samples;
            info.dataBytes = chunkSize;
        }
        else
        {
            file.seek(static_cast<uint64_t>(file.tell()) + chunkSize);
        }

        // Chunks of odd size are followed by one pad byte.
        if ((chunkSize & 1) != 0)
            file.seek(static_cast<uint64_t>(file.tell()) + 1);
    }

    if (!formatSeen || info.data == nullptr)
    {
        info.release();
        return false;
    }

    uint16_t channels = readLe16(record + 2);
    uint32_t sampleRate = readLe32(record + 4);
    if (readLe16(record) == kTagXma2)
    {
        uint8_t* block = new (std::nothrow) uint8_t[kFormatRecordSize];
        if (block == nullptr)
        {
            info.release();
            return false;
        }
        memcpy(block, record, kFormatRecordSize);
        info.format = AudioFormatXma2;
        info.channels = channels;
        info.sampleRate = sampleRate;
        info.frames = readLe32(record + 36);
        info.interleaved = false;
        info.formatBlock = block;
        info.formatBlockSize = kFormatRecordSize;
        return true;
    }

    if (!checkPcmFormat(path, record, formatChunkSize))
    {
        info.release();
        return false;
    }
    info.format = channels == 1 ? AudioFormatPcm16Mono : AudioFormatPcm16Stereo;
    info.channels = channels;
    info.sampleRate = sampleRate;
    info.frames = info.dataBytes / (channels * 2u);
    info.interleaved = false;
    return true;
}
