/*
 * Builds runtime files as byte strings from plain field structs and takes such files apart again,
 * so tests can compare both directions with the real code. Each section has a function that turns
 * its fields into bytes; KvtFileParts keeps the sections apart so a test can alter one before
 * bytes() joins them. KvtWalker goes through the same order with one position and one failure
 * flag, and fills a WalkedFile. Counts in the header decide how many grains and loops are read, so
 * they have to agree with the sections. The writers follow the version they are given, while the
 * walker knows only the version-17 layout.
 */
#pragma once

// Runtime files built byte by byte, and a second reader of the current layout that walks
// the bytes with plain memcpy; both independent of the code under test.

#include "support/SoundFixtures.h"
#include "synthesis/RuntimeData.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

// ---- Writing ----

inline std::string kvtF32(float value)
{
    // Copies the bit pattern rather than converting the number: 1.0f becomes 0x3f800000.
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return le32(bits);
}

inline std::string kvtI32(int32_t value)
{
    // The cast keeps the two's complement bits, so -1 is stored as 0xffffffff.
    return le32(static_cast<uint32_t>(value));
}

inline std::string kvtU8(uint8_t value)
{
    // The count constructor keeps a zero byte, which a C string would end at.
    return std::string(1, static_cast<char>(value));
}

inline KvtHeader kvtHeader(uint32_t version, uint32_t type)
{
    // The grain, sample and loop counts are not set here; the caller sets those that its sections
    // need.
    KvtHeader header;
    header.magic = 0x6b767420;
    header.version = version;
    header.type = type;
    header.sampleRate = 44100;
    return header;
}

inline std::string kvtHeaderBytes(const KvtHeader& h)
{
    std::string out;
    // Listing the fields fixes their order in the file whatever the struct's layout. The 14 values
    // take 56 bytes, and the walker reads them back by index: 4 and 5 are the acceleration grain
    // and sample counts, 8 and 9 those of the deceleration, 12 and 13 the loop counts.
    for (uint32_t value : {h.magic, h.version, h.type, h.sampleRate, h.accGrainCount, h.accSampleCount,
                           h.accWindowSize, h.accCrossfade, h.decGrainCount, h.decSampleCount, h.decWindowSize,
                           h.decCrossfade, h.loopCount, h.exhaustLoopCount})
        out += le32(value);
    return out;
}

// One grain takes 13 bytes in the file, three 4-byte values and one byte, with no padding after
// it.
struct KvtGrainFields
{
    float rpm = 0.0f;
    int32_t start = 0;
    int32_t end = 0;
    uint8_t enable = 1;
};

// Fields of one ramp section. The header's counts are not derived from it, so a test with grains
// sets them as well.
struct KvtRampFields
{
    std::vector<KvtGrainFields> grains;
    int32_t lengthMin = 0;
    int32_t lengthMax = 0;
    float rpmMin = 0.0f;
    float rpmMax = 0.0f;
    std::vector<int16_t> samples;
    std::optional<uint32_t> sampleCount;  // the stored count when it is to lie
};

inline std::string kvtRampSection(const KvtRampFields& ramp)
{
    // The number of grains is not written in the section; a reader has to take it from the header.
    std::string out;
    for (const KvtGrainFields& grain : ramp.grains)
        out += kvtF32(grain.rpm) + kvtI32(grain.start) + kvtI32(grain.end) + kvtU8(grain.enable);
    out += kvtI32(ramp.lengthMin) + kvtI32(ramp.lengthMax) + kvtF32(ramp.rpmMin) + kvtF32(ramp.rpmMax);
    // A set sampleCount replaces only the stored number. Four samples with a count of 1000 still
    // give eight bytes of data, so a reader that believes the count runs past them.
    out += le32(ramp.sampleCount.value_or(static_cast<uint32_t>(ramp.samples.size())));
    return out + pcm16Bytes(ramp.samples);
}

// The defaults agree with each other: 4 samples of 2 bytes make 8 bytes. Nothing is recomputed, so
// a test that changes data also changes numSamples and bytes, unless they are meant to disagree.
struct KvtLoopFields
{
    float gain = 1.0f;
    float rpmMin = 800.0f;
    float rpmMax = 1500.0f;
    float rpmRoot = 1000.0f;
    float curveAlpha = 0.25f;
    uint32_t format = 0;
    uint32_t numSamples = 4;
    uint32_t bytes = 8;
    std::string data = pcm16Bytes({1, -2, 3, -4});
};

// One loop record as a file of the given version holds it.
inline std::string kvtLoopRecord(uint32_t version, const KvtLoopFields& loop)
{
    std::string out;
    // Gain is stored from version 15 and curveAlpha from version 17. Before its data a record thus
    // takes 24 bytes in version 14, 28 in versions 15 and 16, and 32 in version 17.
    if (version >= 15)
        out += kvtF32(loop.gain);
    out += kvtF32(loop.rpmMin) + kvtF32(loop.rpmMax) + kvtF32(loop.rpmRoot);
    if (version >= 17)
        out += kvtF32(loop.curveAlpha);
    return out + le32(loop.format) + le32(loop.numSamples) + le32(loop.bytes) + loop.data;
}

// The defaults describe an absent sound: no data, but the section is still written.
struct KvtSoundFields
{
    uint32_t format = 0;
    uint32_t numSamples = 0;
    uint32_t bytes = 0;
    std::string data;
    float gain = 1.0f;
    int32_t fadeMs = 0;
    int32_t rpm = 0;
    uint8_t equalPower = 0;
};

inline std::string kvtSoundSection(uint32_t version, const KvtSoundFields& sound)
{
    // An absent sound takes 16 bytes before version 16 and 25 from then on, when fade, RPM and the
    // equal-power byte follow the gain.
    std::string out = le32(sound.format) + le32(sound.numSamples) + le32(sound.bytes) + sound.data + kvtF32(sound.gain);
    if (version >= 16)
        out += kvtI32(sound.fadeMs) + kvtI32(sound.rpm) + kvtU8(sound.equalPower);
    return out;
}

struct KvtPointFields
{
    float load = 0.0f;
    float wet = 1.0f;
    float dry = 0.0f;
    float gainDb = 0.0f;
    std::vector<std::array<float, 3>> bands;  // frequency, gain dB, quality
    std::optional<uint32_t> bandCount;        // the stored count when it is to lie
    float drives[3] = {0.0f, 0.0f, 0.0f};
    float lfoAmplitudeDb = 0.0f;
    float lfoOffsetDb = 0.0f;
};

struct KvtLoadFields
{
    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    float lowMaxFrequency = 200.0f;
    float midMaxFrequency = 2000.0f;
    int32_t types[3] = {0, 1, 2};
    uint8_t beforeEqualizer = 0;
    uint8_t invertWet = 0;
    // Two points, at load 0 and load 1; the lambda makes the second from the defaults and changes
    // only its load.
    std::vector<KvtPointFields> points = {KvtPointFields{}, [] {
                                              KvtPointFields top;
                                              top.load = 1.0f;
                                              return top;
                                          }()};
    // When set, stored instead of the number of points, as sampleCount is for a ramp.
    std::optional<uint32_t> pointCount;
    int32_t waveform = 1;
    int32_t harmonic = 6;
    float fadeStartRpm = 0.0f;
    float fadeEndRpm = 0.0f;
    float fadeMinScale = 0.0f;
};

inline std::string kvtLoadSection(const KvtLoadFields& load)
{
    // The part before the points is 30 bytes: four floats, three integers and two single bytes.
    std::string out = kvtF32(load.inputGainDb) + kvtF32(load.outputGainDb) + kvtF32(load.lowMaxFrequency) +
                      kvtF32(load.midMaxFrequency) + kvtI32(load.types[0]) + kvtI32(load.types[1]) +
                      kvtI32(load.types[2]) + kvtU8(load.beforeEqualizer) + kvtU8(load.invertWet);
    out += le32(load.pointCount.value_or(static_cast<uint32_t>(load.points.size())));
    for (const KvtPointFields& point : load.points)
    {
        out += kvtF32(point.load) + kvtF32(point.wet) + kvtF32(point.dry) + kvtF32(point.gainDb);
        // Each point has its own band count, so points may differ in length and can only be read
        // one after another.
        out += le32(point.bandCount.value_or(static_cast<uint32_t>(point.bands.size())));
        for (const auto& band : point.bands)
            out += kvtF32(band[0]) + kvtF32(band[1]) + kvtF32(band[2]);
        out += kvtF32(point.drives[0]) + kvtF32(point.drives[1]) + kvtF32(point.drives[2]);
        out += kvtF32(point.lfoAmplitudeDb) + kvtF32(point.lfoOffsetDb);
    }
    // With the default fields the section is 30 + 4 + 2 * 40 + 20 = 134 bytes, where a point
    // without bands takes 40.
    return out + kvtI32(load.waveform) + kvtI32(load.harmonic) + kvtF32(load.fadeStartRpm) +
           kvtF32(load.fadeEndRpm) + kvtF32(load.fadeMinScale);
}

// The sections of one file in their order; bytes() joins them.
struct KvtFileParts
{
    // Kept as fields until bytes() is called, so a test can still change a count or the version.
    KvtHeader header;
    std::string ramps;
    std::string loops;
    std::string start;
    std::string startAlternative;  // present from version 16
    std::string stop;
    std::string load;
    std::string settings;
    std::string exhaustLoops;
    std::string exhaustLoad;

    std::string bytes() const
    {
        // A section left empty adds nothing, which is how a loop file goes without ramps.
        return kvtHeaderBytes(header) + ramps + loops + start + startAlternative + stop + load + settings +
               exhaustLoops + exhaustLoad;
    }
};

// A valid steady-loop file of the given version: one raw loop, no sounds, default load
// simulations, fade time 3000.
inline KvtFileParts kvtSteadyLoopFile(uint32_t version = 17)
{
    KvtFileParts parts;
    parts.header = kvtHeader(version, 2);
    // Has to match the single record put into loops below.
    parts.header.loopCount = 1;
    parts.loops = kvtLoopRecord(version, KvtLoopFields{});
    parts.start = kvtSoundSection(version, KvtSoundFields{});
    if (version >= 16)
        parts.startAlternative = kvtSoundSection(version, KvtSoundFields{});
    parts.stop = kvtSoundSection(version, KvtSoundFields{});
    parts.load = kvtLoadSection(KvtLoadFields{});
    // Before version 16 four other words stand in front of the fade time, 20 bytes in all instead
    // of 4.
    parts.settings = version >= 16 ? le32(3000) : le32(0) + le32(0) + le32(0) + le32(0) + le32(3000);
    parts.exhaustLoad = kvtLoadSection(KvtLoadFields{});
    // The version-17 file is 443 bytes when the exhaust loop count is zero: header 56, loop 40,
    // three sounds 75, two load simulations 268 and the fade time 4.
    return parts;
}

// ---- Reading: a second, plain reader of the version-17 layout ----

struct WalkedGrain
{
    float rpm;
    int32_t start;
    int32_t end;
    uint8_t enable;
};

// sampleCount is the number stored in the section and samples what was really read, so the two can
// be compared.
struct WalkedRamp
{
    std::vector<WalkedGrain> grains;
    int32_t lengthMin = 0;
    int32_t lengthMax = 0;
    float rpmMin = 0.0f;
    float rpmMax = 0.0f;
    uint32_t sampleCount = 0;
    std::vector<int16_t> samples;
};

// The members have no defaults; the walker assigns each of them, with zeros once the bytes run
// out.
struct WalkedLoop
{
    float gain, rpmMin, rpmMax, rpmRoot, curveAlpha;
    uint32_t format, numSamples, bytes;
    std::string data;
};

struct WalkedSound
{
    uint32_t format = 0, numSamples = 0, bytes = 0;
    std::string data;
    float gain = 0.0f;
    int32_t fadeMs = 0, rpm = 0;
    uint8_t equalPower = 0;
};

struct WalkedPoint
{
    float load, wet, dry, gainDb;
    std::vector<std::array<float, 3>> bands;
    float drives[3];
    float lfoAmplitudeDb, lfoOffsetDb;
};

struct WalkedLoad
{
    float inputGainDb = 0, outputGainDb = 0, lowMaxFrequency = 0, midMaxFrequency = 0;
    int32_t types[3] = {};
    uint8_t beforeEqualizer = 0, invertWet = 0;
    std::vector<WalkedPoint> points;
    int32_t waveform = 0, harmonic = 0;
    float fadeStartRpm = 0, fadeEndRpm = 0, fadeMinScale = 0;
};

// Ramps and loops that the file's type or counts rule out keep their empty defaults.
struct WalkedFile
{
    uint32_t header[14] = {};
    WalkedRamp acceleration, deceleration;
    std::vector<WalkedLoop> loops, exhaustLoops;
    WalkedSound start, startAlternative, stop;
    WalkedLoad load, exhaustLoad;
    uint32_t fadeMaxTimeMs = 0;
    size_t end = 0;     // bytes walked
    bool ok = true;     // false when the walk ran past the end
};

class KvtWalker
{
public:
    // Keeps a reference, so the string has to outlive the walker. The result holds copies and does
    // not depend on it.
    explicit KvtWalker(const std::string& bytes) : m_bytes(bytes) {}

    // Meant for one call per walker, because the position is not set back to the start.
    WalkedFile walk()
    {
        WalkedFile file;
        for (uint32_t& value : file.header)
            value = take<uint32_t>();
        const uint32_t type = file.header[2];
        if (type == 1)
        {
            // A ramp section is expected only when both its grain and its sample count are
            // non-zero; otherwise it takes no bytes and the next section follows directly.
            if (file.header[4] != 0 && file.header[5] != 0)
                file.acceleration = ramp(file.header[4]);
            if (file.header[8] != 0 && file.header[9] != 0)
                file.deceleration = ramp(file.header[8]);
        }
        // Engine loops are read for type 2 only, whereas the exhaust loops further down are read
        // for every type.
        if (type == 2)
            file.loops = loops(file.header[12]);
        file.start = sound();
        file.startAlternative = sound();
        file.stop = sound();
        file.load = load();
        file.fadeMaxTimeMs = take<uint32_t>();
        file.exhaustLoops = loops(file.header[13]);
        file.exhaustLoad = load();
        // The end of the last successful read. A file with nothing left over has ok set and end
        // equal to its size.
        file.end = m_position;
        file.ok = m_ok;
        return file;
    }

private:
    template <typename T>
    T take()
    {
        T value{};
        // The flag is tested first so that a failure lasts. With three bytes left a 4-byte read
        // fails, and without the flag a following 1-byte read would succeed on the wrong byte.
        if (!m_ok || m_position + sizeof(T) > m_bytes.size())
        {
            m_ok = false;
            return value;
        }
        // Values need not be aligned, for instance after a 13-byte grain, so they are copied out
        // instead of read through a cast pointer.
        std::memcpy(&value, m_bytes.data() + m_position, sizeof(T));
        m_position += sizeof(T);
        return value;
    }

    std::string takeBytes(uint32_t count)
    {
        // Checked before substr, which would quietly return a shorter string. A count of zero
        // gives an empty string and is no failure.
        if (!m_ok || m_position + count > m_bytes.size())
        {
            m_ok = false;
            return {};
        }
        std::string out = m_bytes.substr(m_position, count);
        m_position += count;
        return out;
    }

    WalkedRamp ramp(uint32_t grainCount)
    {
        WalkedRamp ramp;
        // Testing m_ok ends the loop soon after the bytes run out, however large the count. The
        // entry being read at that moment is still added, its unread fields zero.
        for (uint32_t i = 0; i < grainCount && m_ok; ++i)
        {
            WalkedGrain grain;
            grain.rpm = take<float>();
            grain.start = take<int32_t>();
            grain.end = take<int32_t>();
            grain.enable = take<uint8_t>();
            ramp.grains.push_back(grain);
        }
        ramp.lengthMin = take<int32_t>();
        ramp.lengthMax = take<int32_t>();
        ramp.rpmMin = take<float>();
        ramp.rpmMax = take<float>();
        // Taken from the section itself; the header's sample count only decides whether the ramp
        // is there.
        ramp.sampleCount = take<uint32_t>();
        for (uint32_t i = 0; i < ramp.sampleCount && m_ok; ++i)
            ramp.samples.push_back(take<int16_t>());
        return ramp;
    }

    std::vector<WalkedLoop> loops(uint32_t count)
    {
        std::vector<WalkedLoop> list;
        for (uint32_t i = 0; i < count && m_ok; ++i)
        {
            WalkedLoop loop;
            loop.gain = take<float>();
            loop.rpmMin = take<float>();
            loop.rpmMax = take<float>();
            loop.rpmRoot = take<float>();
            loop.curveAlpha = take<float>();
            loop.format = take<uint32_t>();
            loop.numSamples = take<uint32_t>();
            loop.bytes = take<uint32_t>();
            // The length comes from the stored byte count, not from numSamples, so it holds for
            // any format.
            loop.data = takeBytes(loop.bytes);
            list.push_back(loop);
        }
        return list;
    }

    WalkedSound sound()
    {
        WalkedSound sound;
        sound.format = take<uint32_t>();
        sound.numSamples = take<uint32_t>();
        sound.bytes = take<uint32_t>();
        sound.data = takeBytes(sound.bytes);
        sound.gain = take<float>();
        sound.fadeMs = take<int32_t>();
        sound.rpm = take<int32_t>();
        sound.equalPower = take<uint8_t>();
        return sound;
    }

    WalkedLoad load()
    {
        WalkedLoad load;
        load.inputGainDb = take<float>();
        load.outputGainDb = take<float>();
        load.lowMaxFrequency = take<float>();
        load.midMaxFrequency = take<float>();
        for (int32_t& type : load.types)
            type = take<int32_t>();
        load.beforeEqualizer = take<uint8_t>();
        load.invertWet = take<uint8_t>();
        const uint32_t pointCount = take<uint32_t>();
        for (uint32_t i = 0; i < pointCount && m_ok; ++i)
        {
            WalkedPoint point;
            point.load = take<float>();
            point.wet = take<float>();
            point.dry = take<float>();
            point.gainDb = take<float>();
            const uint32_t bandCount = take<uint32_t>();
            // Braces evaluate their elements from left to right, so the three reads happen in file
            // order: frequency, gain, quality. Arguments of an ordinary call would have no such
            // order.
            for (uint32_t b = 0; b < bandCount && m_ok; ++b)
                point.bands.push_back({take<float>(), take<float>(), take<float>()});
            for (float& drive : point.drives)
                drive = take<float>();
            point.lfoAmplitudeDb = take<float>();
            point.lfoOffsetDb = take<float>();
            load.points.push_back(point);
        }
        load.waveform = take<int32_t>();
        load.harmonic = take<int32_t>();
        load.fadeStartRpm = take<float>();
        load.fadeEndRpm = take<float>();
        load.fadeMinScale = take<float>();
        return load;
    }

    const std::string& m_bytes;
    size_t m_position = 0;
    // Once false it stays false, and later reads return zeros or empty strings without moving the
    // position.
    bool m_ok = true;
};
