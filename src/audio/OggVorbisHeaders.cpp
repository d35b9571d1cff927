/*
 * Checks the first two packets of an Ogg file against the bytes really present, before a decoder
 * allocates by the counts they state. OggPacketReader walks the pages and joins their segments
 * into packets; the first packet has to pass checkIdentification and the second checkComments. The
 * reader keeps its place between calls, so the packets must be asked for in this order. Nothing
 * after the second packet is looked at.
 */
#include "audio/OggVorbisHeaders.h"

#include <cstring>
#include <vector>

namespace
{
// An Ogg page: "OggS", version, header type, granule position (8), serial number (4),
// page sequence (4), checksum (4), segment count, then one lacing value per segment.
constexpr uint32_t kPageHeaderSize = 27;
// Type and "vorbis" take 7 bytes, version 4, channels 1, rate 4, three bit rates 12, block sizes 1
// and the framing byte 1.
constexpr uint32_t kIdentificationSize = 30;
constexpr uint8_t kIdentificationType = 1;
constexpr uint8_t kCommentType = 3;
// Block sizes are stored as powers of two, so these bounds stand for 64 and 8192 samples.
constexpr uint8_t kBlockSizeMinExponent = 6;
constexpr uint8_t kBlockSizeMaxExponent = 13;

uint32_t readLe32(const uint8_t* p)
{
    // Put together byte by byte, the value depends neither on the host's byte order nor on the
    // alignment of p.
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// The packets of the file's first logical stream, in order, put together from the
// segments of its pages. A packet cut short by the end of the file ends there.
class OggPacketReader
{
public:
    OggPacketReader(const uint8_t* bytes, uint32_t size) : m_bytes(bytes), m_size(size) {}

    bool next(std::vector<uint8_t>& packet)
    {
        packet.clear();
        for (;;)
        {
            // Reached again when a page runs out in the middle of a packet, which then goes on in
            // the stream's next page. With no page left, whatever was gathered is returned, and
            // false if that is nothing.
            if (m_segment == m_segmentCount && !nextPage())
                return !packet.empty();
            while (m_segment < m_segmentCount)
            {
                // A 600-byte packet is stored as 255, 255, 90; one of 510 bytes needs a closing 0
                // after its two 255s.
                const uint8_t lacing = m_bytes[m_lacing + m_segment];
                ++m_segment;
                const uint32_t available = m_size - m_body;
                // The page may claim more than the file holds. Cutting the length here keeps
                // m_body from passing m_size, so the subtraction above cannot wrap.
                const uint32_t length = lacing < available ? lacing : available;
                packet.insert(packet.end(), m_bytes + m_body, m_bytes + m_body + length);
                m_body += length;
                // A lacing value below 255 ends the packet.
                if (lacing < 255)
                    return true;
            }
        }
    }

private:
    bool nextPage()
    {
        for (;;)
        {
            const uint32_t start = m_nextPage;
            // Comparing what is left, rather than adding to start, avoids a 32-bit overflow.
            if (start > m_size || m_size - start < kPageHeaderSize)
                return false;
            const uint8_t* page = m_bytes + start;
            if (std::memcmp(page, "OggS", 4) != 0 || page[4] != 0)
                return false;
            const uint32_t segments = page[26];
            if (m_size - start - kPageHeaderSize < segments)
                return false;
            uint32_t bodySize = 0;
            for (uint32_t i = 0; i < segments; ++i)
                bodySize += page[kPageHeaderSize + i];
            const uint32_t serial = readLe32(page + 14);
            // Set before the serial number is compared, so that a page passed over below still
            // moves the reader forward.
            m_nextPage = start + kPageHeaderSize + segments + bodySize;
            if (m_nextPage > m_size)
                m_nextPage = m_size;
            if (!m_haveSerial)
            {
                // The first page decides which stream is followed.
                m_serial = serial;
                m_haveSerial = true;
            }
            // Pages of other streams interleaved with this one are passed over.
            if (serial != m_serial)
                continue;
            m_lacing = start + kPageHeaderSize;
            m_segmentCount = segments;
            m_segment = 0;
            // Still within the file, because the segment table was checked to fit above.
            m_body = m_lacing + segments;
            return true;
        }
    }

    const uint8_t* m_bytes;
    uint32_t m_size;
    uint32_t m_nextPage = 0;
    uint32_t m_lacing = 0;
    uint32_t m_segmentCount = 0;
    uint32_t m_segment = 0;
    uint32_t m_body = 0;
    uint32_t m_serial = 0;
    bool m_haveSerial = false;
};

bool isVorbisHeader(const std::vector<uint8_t>& packet, uint8_t type)
{
    return packet.size() >= 7 && packet[0] == type && std::memcmp(packet.data() + 1, "vorbis", 6) == 0;
}

bool checkIdentification(const std::vector<uint8_t>& packet)
{
    if (packet.size() < kIdentificationSize || !isVorbisHeader(packet, kIdentificationType))
        return false;
    const uint8_t* p = packet.data();
    const uint32_t version = readLe32(p + 7);
    const uint8_t channels = p[11];
    const uint32_t rate = readLe32(p + 12);
    // One byte holds both exponents, the short block in the low half: 0xB8 gives 8 and 11, blocks
    // of 256 and 2048 samples.
    const uint8_t shortExponent = p[28] & 0x0F;
    const uint8_t longExponent = p[28] >> 4;
    const bool blockSizesValid = shortExponent >= kBlockSizeMinExponent && longExponent <= kBlockSizeMaxExponent &&
                                 shortExponent <= longExponent;
    return version == 0 && channels > 0 && rate > 0 && blockSizesValid && (p[29] & 1) != 0;
}

// Vendor string, comment count and every comment: each a 32-bit length and that many bytes.
bool checkComments(const std::vector<uint8_t>& packet)
{
    if (!isVorbisHeader(packet, kCommentType))
        return false;
    uint64_t position = 7;
    const uint64_t size = packet.size();
    // Steps over bytes only if the packet has them. position starts at 7, which isVorbisHeader has
    // shown to be present, and cannot pass size, so size - position does not wrap.
    auto take = [&](uint64_t bytes) {
        if (bytes > size - position)
            return false;
        position += bytes;
        return true;
    };
    if (!take(4))
        return false;
    // take has already moved past the length field, hence the step back by 4 to read it.
    if (!take(readLe32(packet.data() + position - 4)))
        return false;
    if (!take(4))
        return false;
    const uint32_t count = readLe32(packet.data() + position - 4);
    // Each comment needs its length field at least.
    if (count > (size - position) / 4)
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The order matters: the length is read only once the first take has shown its four bytes
        // to exist. A 12-byte comment moves position by 16.
        if (!take(4) || !take(readLe32(packet.data() + position - 4)))
            return false;
    }
    return true;
}
}

bool checkOggVorbisHeaders(const uint8_t* bytes, uint32_t size)
{
    if (bytes == nullptr)
        return false;
    OggPacketReader reader(bytes, size);
    std::vector<uint8_t> packet;
    if (!reader.next(packet) || !checkIdentification(packet))
        return false;
    // next clears the packet first, so the same vector serves for both headers.
    return reader.next(packet) && checkComments(packet);
}
