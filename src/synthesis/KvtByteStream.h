#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Little-endian reading and writing of the runtime file's fields. The reader never
// touches a byte outside its range: every read checks the remaining size in 64-bit
// arithmetic first and, when the field does not fit, fails and stays where it was.
class KvtByteReader
{
public:
    KvtByteReader(const uint8_t* data, uint64_t size) : m_data(data), m_size(size) {}

    uint64_t position() const { return m_position; }
    uint64_t remaining() const { return m_size - m_position; }
    bool fits(uint64_t bytes) const { return bytes <= remaining(); }

    bool readU8(uint8_t& value)
    {
        if (!fits(1))
            return false;
        value = m_data[m_position++];
        return true;
    }

    bool readU32(uint32_t& value)
    {
        if (!fits(4))
            return false;
        const uint8_t* p = m_data + m_position;
        value = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16
            | static_cast<uint32_t>(p[3]) << 24;
        m_position += 4;
        return true;
    }

    bool readI32(int32_t& value)
    {
        uint32_t bits = 0;
        if (!readU32(bits))
            return false;
        value = static_cast<int32_t>(bits);
        return true;
    }

    bool readF32(float& value)
    {
        uint32_t bits = 0;
        if (!readU32(bits))
            return false;
        std::memcpy(&value, &bits, sizeof(value));
        return true;
    }

    // `bytes` raw bytes into `out`, which must hold them.
    bool readBytes(void* out, uint64_t bytes)
    {
        if (!fits(bytes))
            return false;
        if (bytes > 0)
            std::memcpy(out, m_data + m_position, static_cast<size_t>(bytes));
        m_position += bytes;
        return true;
    }

    // `count` 16-bit samples into `out`, which must hold them.
    bool readI16Array(int16_t* out, uint64_t count)
    {
        if (count > remaining() / 2)
            return false;
        const uint8_t* p = m_data + m_position;
        for (uint64_t i = 0; i < count; ++i)
            out[i] = static_cast<int16_t>(static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8));
        m_position += count * 2;
        return true;
    }

private:
    const uint8_t* m_data;
    uint64_t m_size;
    uint64_t m_position = 0;
};

// Appends the runtime file's fields to a byte image in memory, or, made to measure,
// only counts them: the size of an image is known before any of it is built.
class KvtByteWriter
{
public:
    enum Mode
    {
        Build,
        Measure
    };

    explicit KvtByteWriter(Mode mode = Build) : m_measure(mode == Measure) {}

    void writeU8(uint8_t value)
    {
        if (m_measure)
            m_size += 1;
        else
            m_bytes.push_back(value);
    }

    void writeU32(uint32_t value)
    {
        if (m_measure)
        {
            m_size += 4;
            return;
        }
        const uint8_t field[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
        m_bytes.insert(m_bytes.end(), field, field + 4);
    }

    void writeI32(int32_t value) { writeU32(static_cast<uint32_t>(value)); }

    void writeF32(float value)
    {
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof(bits));
        writeU32(bits);
    }

    void writeBytes(const void* data, uint64_t bytes)
    {
        if (m_measure)
        {
            m_size += bytes;
            return;
        }
        const uint8_t* p = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), p, p + bytes);
    }

    void writeI16Array(const int16_t* samples, uint64_t count)
    {
        if (m_measure)
        {
            m_size += count * 2;
            return;
        }
        m_bytes.reserve(m_bytes.size() + count * 2);
        for (uint64_t i = 0; i < count; ++i)
        {
            const uint16_t bits = static_cast<uint16_t>(samples[i]);
            m_bytes.push_back(static_cast<uint8_t>(bits));
            m_bytes.push_back(static_cast<uint8_t>(bits >> 8));
        }
    }

    // Bytes written, or counted when measuring.
    uint64_t size() const { return m_measure ? m_size : m_bytes.size(); }
    const std::vector<uint8_t>& bytes() const { return m_bytes; }
    std::vector<uint8_t>& bytes() { return m_bytes; }

private:
    bool m_measure = false;
    uint64_t m_size = 0;
    std::vector<uint8_t> m_bytes;
};
