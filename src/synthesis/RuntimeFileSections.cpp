// The runtime file's sections, read and written by the runtime settings they hold.
// Every reader treats the file as hostile: counts and sizes are checked against the
// bytes that remain before anything is allocated, and values that the players index
// tables or divide with are refused.

#include "base/Logger.h"
#include "synthesis/GranularSynthesisRuntimeSettings.h"
#include "synthesis/KvtByteStream.h"
#include "synthesis/LoadSimulationRuntimeSettings.h"
#include "synthesis/RuntimeFile.h"
#include "synthesis/RuntimeSettingsFormat.h"
#include "synthesis/RuntimeSettingsTables.h"
#include "synthesis/StaticSoundRuntimeSettings.h"
#include "synthesis/SteadyLoopRuntimeSettings.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>

namespace
{
// The sizes are 64-bit so that multiplying them by a 32-bit count from the file cannot wrap. In 32
// bits, a huge grain count times 13 could come out small and pass the check against the remaining
// bytes.
constexpr uint64_t kGrainRecordSize = 13;  // rpm, start, end, enable
constexpr uint64_t kRampTailSize = 20;     // two lengths, two RPMs, the sample count
// Twenty bytes come before the bands (load, wet, dry, gainDb and the band count) and the 20-byte
// tail comes after them, which gives 40 for a point whose band count is zero.
constexpr uint64_t kLoadPointMinSize = 40;  // a point without bands
constexpr uint64_t kLoadPointTailSize = 20;  // drives and oscillator values after the bands
// Three 4-byte floats: frequency, gain and quality.
constexpr uint64_t kBandSize = 12;

// The section's bytes, or false when it would start beyond the file.
bool sectionReader(const uint8_t* bytes, uint64_t offset, uint64_t fileSize, KvtByteReader& reader)
{
    // The offset only sets how many bytes remain; it is not added to the pointer, so bytes must
    // already point at the start of the section. An offset equal to fileSize is accepted and gives
    // an empty reader. Testing first also keeps the subtraction below from wrapping.
    if (offset > fileSize)
        return false;
    reader = KvtByteReader(bytes, fileSize - offset);
    return true;
}

// Bit for bit, so that a list compares equal to itself whatever its values.
bool sameFloat(float a, float b)
{
    // With ==, a NaN would differ from itself, and the first load point would then fail the
    // comparison with its own band list. The price is that 0.0 and -0.0 count as different.
    return std::memcmp(&a, &b, sizeof(float)) == 0;
}

float dbToLinearGain(float db)
{
    // 20 dB gives a factor of 10, 0 dB gives 1 and -20 dB gives 0.1.
    return std::pow(10.0f, db / 20.0f);
}

// Sound data of `size` bytes, as the format keeps it: Ogg bytes or 16-bit samples.
bool readSoundData(KvtByteReader& in, uint32_t format, uint32_t size, std::unique_ptr<uint8_t[]>& oggData,
                   std::unique_ptr<int16_t[]>& pcmData)
{
    // Both buffers are dropped first, so at most one is set afterwards, the one that matches the
    // format. A size of zero succeeds and leaves both null. The callers check that size fits in
    // the remaining bytes before calling, since the allocation below trusts it.
    oggData.reset();
    pcmData.reset();
    if (size == 0)
        return true;
    if (format == 1)
    {
        oggData.reset(new uint8_t[size]);
        return in.readBytes(oggData.get(), size);
    }
    // Raw data was checked to hold whole samples.
    pcmData.reset(new int16_t[size / 2]);
    return in.readI16Array(pcmData.get(), size / 2);
}

// A sound held as the format says; a missing buffer is written as no sound at all.
// Raw sound is written as the whole samples that both its count and its bytes hold,
// two bytes each, as the reader requires.
void writeSoundFields(KvtByteWriter& out, int format, uint32_t numSamples, uint32_t bytes,
                      const std::unique_ptr<uint8_t[]>& oggData, const std::unique_ptr<int16_t[]>& pcmData)
{
    const bool ogg = format == 1;
    const bool hasData = ogg ? oggData != nullptr : pcmData != nullptr;
    if (hasData && !ogg)
    {
        // The smaller of the two wins, so the buffer is not read past either figure. With 100
        // samples and 151 bytes, 151 / 2 is 75, so 75 samples and 150 bytes are written; with 70
        // samples and 150 bytes it is 70 and 140.
        numSamples = std::min(numSamples, bytes / 2);
        bytes = numSamples * 2;
    }
    // A missing Ogg buffer is written as format 0 with zero samples and zero bytes, which meets
    // the reader's rule that raw data takes two bytes per sample.
    out.writeU32(ogg && hasData ? 1 : 0);
    out.writeU32(hasData ? numSamples : 0);
    out.writeU32(hasData ? bytes : 0);
    if (!hasData)
        return;
    if (ogg)
        out.writeBytes(oggData.get(), bytes);
    else
        out.writeI16Array(pcmData.get(), numSamples);
}
}

// ---- Granular ramp ----

uint32_t GranularSynthesisRuntimeSettings::kvtSampleCount() const
{
    // The stored range runs from the start of the first grain to the end of the last one, both
    // included: 100 to 199 gives 100 samples. Zero means there is nothing to store; that covers an
    // empty list, a last end at or before the first start, and a span too long for the 32-bit
    // count. The 64-bit arithmetic keeps the difference from overflowing.
    if (grains.empty())
        return 0;
    const int64_t first = grains.front().wavStartIndex;
    const int64_t last = grains.back().wavEndIndex;
    if (first >= last)
        return 0;
    const int64_t count = last - first + 1;
    return count > UINT32_MAX ? 0 : static_cast<uint32_t>(count);
}

// Tells whether writeKvt can store the ramp. A ramp without samples counts as writable, because
// writing it touches no data. Otherwise the range must lie inside samples and every grain must lie
// inside the range; a grain that began before the first one would get a negative position in the
// file.
bool GranularSynthesisRuntimeSettings::canWriteKvt() const
{
    const uint32_t count = kvtSampleCount();
    if (count == 0)
        return true;
    const int64_t first = grains.front().wavStartIndex;
    const int64_t last = grains.back().wavEndIndex;
    if (first < 0 || last >= static_cast<int64_t>(samples.size()))
        return false;
    for (const GrainData& grain : grains)
    {
        if (grain.wavStartIndex < first || grain.wavEndIndex > last || grain.wavStartIndex > grain.wavEndIndex)
            return false;
    }
    return true;
}

// Grain count, sample count, crossfade, window size and type come from the caller; the section
// holds only the grains, the tail and the samples. Everything is read into locals and checked
// before any member changes, so a ramp that fails to load keeps its earlier contents. Returns the
// bytes consumed, or -1.
int64_t GranularSynthesisRuntimeSettings::readKvt(const uint8_t* section, uint64_t offset, uint64_t fileSize,
                                                  int headerCrossfade, int headerWindowSize, int type,
                                                  uint32_t grainCount, uint32_t sampleCount)
{
    KvtByteReader in(nullptr, 0);
    if (!sectionReader(section, offset, fileSize, in))
        return -1;
    // Checks the whole section at once, before either vector is sized. 10 grains and 1000 samples
    // need 130 + 20 + 2000 = 2150 bytes.
    if (grainCount * kGrainRecordSize + kRampTailSize + sampleCount * uint64_t{2} > in.remaining())
    {
        Logger::instance()->error("loadKvt:GranularSynthesisRuntimeSettings: %u grains and %u samples do not fit "
                                  "in the file\n",
                                  grainCount, sampleCount);
        return -1;
    }

    std::vector<GrainData> readGrains(grainCount);
    for (GrainData& grain : readGrains)
    {
        uint8_t enabled = 0;
        if (!in.readF32(grain.rpm) || !in.readI32(grain.wavStartIndex) || !in.readI32(grain.wavEndIndex)
            || !in.readU8(enabled))
            return -1;
        grain.enable = enabled != 0;
    }
    int32_t lengthMin = 0;
    int32_t lengthMax = 0;
    float readRpmMin = 0.0f;
    float readRpmMax = 0.0f;
    uint32_t storedCount = 0;
    if (!in.readI32(lengthMin) || !in.readI32(lengthMax) || !in.readF32(readRpmMin) || !in.readF32(readRpmMax)
        || !in.readU32(storedCount))
        return -1;
    // The sample count is stored a second time in the tail. The size check and the allocation rely
    // on the caller's value, so a section that disagrees with it is refused.
    if (storedCount != sampleCount)
        return -1;
    std::vector<int16_t> readSamples(sampleCount);
    if (!in.readI16Array(readSamples.data(), sampleCount))
        return -1;

    // The players index the recording with these without further checks.
    for (size_t i = 0; i < readGrains.size(); ++i)
    {
        const GrainData& grain = readGrains[i];
        // Guarantees 0 <= start <= end < sampleCount for each grain. The end is inclusive, so with
        // 1000 samples the largest valid end is 999, and a ramp that has grains but no samples
        // fails here.
        if (grain.wavStartIndex < 0 || grain.wavStartIndex > grain.wavEndIndex
            || static_cast<int64_t>(grain.wavEndIndex) >= static_cast<int64_t>(sampleCount))
        {
            Logger::instance()->error("loadKvt:GranularSynthesisRuntimeSettings: grain %u outside the ramp samples "
                                      "(start=%d end=%d numSamples=%u)\n",
                                      static_cast<unsigned>(i), grain.wavStartIndex, grain.wavEndIndex, sampleCount);
            return -1;
        }
    }

    windowSize = headerWindowSize;
    // A crossfade of zero in the header is replaced by 20.
    crossfade = headerCrossfade == 0 ? 20 : headerCrossfade;
    rampType = type;
    grains = std::move(readGrains);
    samples = std::move(readSamples);
    grainLengthMin = lengthMin;
    grainLengthMax = lengthMax;
    rpmMin = readRpmMin;
    rpmMax = readRpmMax;
    return static_cast<int64_t>(in.position());
}

// Writes the layout that readKvt expects. When there are no samples to store or canWriteKvt
// refuses, no bytes are written at all, not even the tail. The count needs its own test because
// canWriteKvt returns true for zero.
void GranularSynthesisRuntimeSettings::writeKvt(KvtByteWriter& out) const
{
    const uint32_t count = kvtSampleCount();
    if (count == 0 || !canWriteKvt())
        return;
    // Positions count from the first stored sample.
    const int32_t first = grains.front().wavStartIndex;
    // If the first grain starts at 500, a grain from 600 to 699 is stored as 100 to 199. The
    // sample array below starts at the same offset, so the shifted positions still refer to the
    // same audio.
    for (const GrainData& grain : grains)
    {
        out.writeF32(grain.rpm);
        out.writeI32(grain.wavStartIndex - first);
        out.writeI32(grain.wavEndIndex - first);
        out.writeU8(grain.enable ? 1 : 0);
    }
    out.writeI32(grainLengthMin);
    out.writeI32(grainLengthMax);
    out.writeF32(rpmMin);
    out.writeF32(rpmMax);
    out.writeU32(count);
    out.writeI16Array(samples.data() + first, count);
}

// ---- Static sound ----

int64_t StaticSoundRuntimeSettings::readKvt(const uint8_t* section, uint64_t offset, uint64_t fileSize,
                                            uint32_t version)
{
    KvtByteReader in(nullptr, 0);
    if (!sectionReader(section, offset, fileSize, in))
        return -1;
    uint32_t readFormat = 0;
    uint32_t readSamples = 0;
    uint32_t readBytes = 0;
    if (!in.readU32(readFormat) || !in.readU32(readSamples) || !in.readU32(readBytes))
        return -1;
    if (readFormat != 0 && readFormat != 1)
    {
        Logger::instance()->error("loadKvt:StaticSoundRuntimeSettings: invalid data format %d\n",
                                  static_cast<int>(readFormat));
        return -1;
    }
    // The product is taken in 64 bits; in 32 bits, a count of 0x80000000 would wrap to zero and
    // match an empty sound. Ogg data has no such test, because its compressed size does not follow
    // from the sample count.
    if (readFormat == 0 && uint64_t{readSamples} * 2 != readBytes)
    {
        Logger::instance()->error("loadKvt:StaticSoundRuntimeSettings: raw audio of %u samples holds %u bytes\n",
                                  readSamples, readBytes);
        return -1;
    }
    // Must come before readSoundData, which allocates this many bytes.
    if (!in.fits(readBytes))
    {
        Logger::instance()->error("loadKvt:StaticSoundRuntimeSettings: %u data bytes do not fit in the file\n",
                                  readBytes);
        return -1;
    }
    if (!readSoundData(in, readFormat, readBytes, oggData, pcmData))
        return -1;
    // From the sound data on, members are set as they are read, not at the end as in the ramp
    // reader. After -1 the object can hold a mix of new and earlier values.
    format = static_cast<int>(readFormat);
    numSamples = readSamples;
    bytes = readBytes;

    if (!in.readF32(gain))
        return -1;
    // Files before version 16 end the record at the gain; fadeMs, rpm and useEqualPowerFade then
    // keep the values they had before the call.
    if (version >= 16)
    {
        int32_t readFadeMs = 0;
        int32_t readRpm = 0;
        uint8_t equalPower = 0;
        if (!in.readI32(readFadeMs) || !in.readI32(readRpm) || !in.readU8(equalPower))
            return -1;
        fadeMs = readFadeMs;
        rpm = readRpm;
        useEqualPowerFade = equalPower != 0;
    }
    return static_cast<int64_t>(in.position());
}

void StaticSoundRuntimeSettings::writeKvt(KvtByteWriter& out) const
{
    // The fade fields are written unconditionally, so the record has the layout that readKvt
    // expects from version 16 on.
    writeSoundFields(out, format, numSamples, bytes, oggData, pcmData);
    out.writeF32(gain);
    out.writeI32(fadeMs);
    out.writeI32(rpm);
    out.writeU8(useEqualPowerFade ? 1 : 0);
}

// ---- Steady loops ----

int64_t SteadyLoopRuntimeSettings::readKvt(const uint8_t* section, uint64_t offset, uint64_t fileSize,
                                           uint32_t count, uint32_t version)
{
    KvtByteReader in(nullptr, 0);
    if (!sectionReader(section, offset, fileSize, in))
        return -1;
    // A record without data: gain (from 15), three RPMs, curveAlpha (17), format, samples, bytes.
    const uint64_t recordSize = 24 + (version >= 15 ? 4 : 0) + (version >= 17 ? 4 : 0);
    // The record size is 24 bytes for version 14, 28 for 15 and 16, and 32 for 17. This bounds the
    // count as if no loop had data, which is enough to limit the reserve below; each loop's data
    // is checked against the remaining bytes once its size is known.
    if (count > in.remaining() / recordSize)
    {
        Logger::instance()->error("loadKvt:SteadyLoopRuntimeSettings: %u loops do not fit in the file\n", count);
        return -1;
    }
    // Loops are appended to those already held, not put in their place. Loops read before a
    // failure also stay in the list.
    loops.reserve(loops.size() + count);

    for (uint32_t i = 0; i < count; ++i)
    {
        LoopData loop;
        // In versions that lack a field, the loop keeps the default that LoopData gives it; the
        // same goes for curveAlpha below.
        if (version >= 15 && !in.readF32(loop.gain))
            return -1;
        if (!in.readF32(loop.rpmMin) || !in.readF32(loop.rpmMax) || !in.readF32(loop.rpmRoot))
            return -1;
        if (version >= 17 && !in.readF32(loop.curveAlpha))
            return -1;
        uint32_t readFormat = 0;
        if (!in.readU32(readFormat) || !in.readU32(loop.numSamples) || !in.readU32(loop.bytes))
            return -1;

        if (loop.numSamples > KvtMaxLoopSamples)
        {
            Logger::instance()->warning("Error: KVT contains audio with too many samples. %d (Max num samples=%d)\n",
                                        static_cast<int>(loop.numSamples), static_cast<int>(KvtMaxLoopSamples));
            return -1;
        }
        if (readFormat == 0)
        {
            Logger::instance()->warning("Warning (performance): KVT contains raw audio format.\n");
        }
        else if (readFormat != 1)
        {
            Logger::instance()->error("loadKvt:SteadyLoopRuntimeSettings: invalid data format %d\n",
                                      static_cast<int>(readFormat));
            return -1;
        }
        // The loop player pitches by the ratio to the root RPM.
        if (!std::isfinite(loop.rpmRoot) || loop.rpmRoot <= 0.0f)
        {
            Logger::instance()->error("loadKvt:SteadyLoopRuntimeSettings: invalid rpmRoot %.2f\n", loop.rpmRoot);
            return -1;
        }
        // Messages number the loops of this section from 1, whatever the list held before.
        if (!checkLoopRpmBounds(loop, "loadKvt:SteadyLoopRuntimeSettings: Loop", i + 1))
            return -1;
        if (readFormat == 0 && uint64_t{loop.numSamples} * 2 != loop.bytes)
        {
            Logger::instance()->error("loadKvt:SteadyLoopRuntimeSettings: raw audio of %u samples holds %u bytes\n",
                                      loop.numSamples, loop.bytes);
            return -1;
        }
        if (!in.fits(loop.bytes))
        {
            Logger::instance()->error("loadKvt:SteadyLoopRuntimeSettings: %u data bytes do not fit in the file\n",
                                      loop.bytes);
            return -1;
        }
        loop.format = static_cast<int>(readFormat);
        if (!readSoundData(in, readFormat, loop.bytes, loop.oggData, loop.pcmData))
            return -1;
        // The loop owns its sound through unique pointers, so it has to be moved into the list.
        loops.push_back(std::move(loop));
    }
    return static_cast<int64_t>(in.position());
}

void SteadyLoopRuntimeSettings::writeKvt(KvtByteWriter& out) const
{
    // The number of loops is not written here; readKvt receives it as an argument, so whoever
    // writes the rest of the file has to store it. The fields follow the version 17 order, with
    // gain and curveAlpha included.
    for (const LoopData& loop : loops)
    {
        out.writeF32(loop.gain);
        out.writeF32(loop.rpmMin);
        out.writeF32(loop.rpmMax);
        out.writeF32(loop.rpmRoot);
        out.writeF32(loop.curveAlpha);
        writeSoundFields(out, loop.format, loop.numSamples, loop.bytes, loop.oggData, loop.pcmData);
    }
}

// ---- Load simulation ----

int64_t LoadSimulationRuntimeSettings::readKvt(const uint8_t* section, uint64_t offset, uint64_t fileSize)
{
    // Like the ramp reader, this one collects everything in locals and assigns the members only
    // after the last check, so a refused section leaves the settings as they were.
    KvtByteReader in(nullptr, 0);
    if (!sectionReader(section, offset, fileSize, in))
        return -1;
    Logger* logger = Logger::instance();

    float inputGainDb = 0.0f;
    float outputGainDb = 0.0f;
    float readLowMax = 0.0f;
    float readMidMax = 0.0f;
    int32_t types[3] = {};
    uint8_t beforeEqualizer = 0;
    uint8_t invert = 0;
    uint32_t pointCount = 0;
    if (!in.readF32(inputGainDb) || !in.readF32(outputGainDb) || !in.readF32(readLowMax) || !in.readF32(readMidMax)
        || !in.readI32(types[0]) || !in.readI32(types[1]) || !in.readI32(types[2]) || !in.readU8(beforeEqualizer)
        || !in.readU8(invert) || !in.readU32(pointCount))
        return -1;
    // All three types must lie between 0 and DistortionTypeCount - 1.
    for (int32_t type : types)
    {
        if (type < 0 || type >= DistortionTypeCount)
        {
            logger->error("loadKvt:LoadSimulationRuntimeSettings: invalid distortion type %d\n", type);
            return -1;
        }
    }
    // Dividing the remaining bytes by the smallest possible point bounds the allocation below:
    // with 400 bytes left, at most 10 points are accepted.
    if (pointCount > in.remaining() / kLoadPointMinSize)
    {
        logger->error("loadKvt:LoadSimulationRuntimeSettings: %u load points do not fit in the file\n", pointCount);
        return -1;
    }

    std::vector<LoadPoint> points(pointCount);
    for (uint32_t i = 0; i < pointCount; ++i)
    {
        LoadPoint& point = points[i];
        uint32_t bandCount = 0;
        if (!in.readF32(point.load) || !in.readF32(point.wet) || !in.readF32(point.dry) || !in.readF32(point.gainDb)
            || !in.readU32(bandCount))
            return -1;
        // Counts the tail too, so a band list that would leave no room for the drive and
        // oscillator values is refused before the resize. Five bands need 60 + 20 = 80 bytes.
        if (bandCount * kBandSize + kLoadPointTailSize > in.remaining())
        {
            logger->error("loadKvt:LoadSimulationRuntimeSettings: %u bands do not fit in the file\n", bandCount);
            return -1;
        }
        point.bands.resize(bandCount);
        for (EqBand& band : point.bands)
        {
            if (!in.readF32(band.frequency) || !in.readF32(band.gain) || !in.readF32(band.quality))
                return -1;
        }
        if (!in.readF32(point.driveLow) || !in.readF32(point.driveMid) || !in.readF32(point.driveHigh)
            || !in.readF32(point.lfoAmplitudeDb) || !in.readF32(point.lfoOffsetDb))
            return -1;

        // The points are sorted by load, which needs an order.
        if (!std::isfinite(point.load))
        {
            logger->error("loadKvt:LoadSimulationRuntimeSettings: invalid load %.2f\n", point.load);
            return -1;
        }
        // The processor interpolates band by band across the points.
        const std::vector<EqBand>& reference = points[0].bands;
        // Count and frequencies must match the first point, in the same order; gain and quality
        // may differ from point to point. The first point is compared with itself. Testing the
        // sizes first keeps the index inside both lists.
        bool sameBands = point.bands.size() == reference.size();
        for (size_t b = 0; sameBands && b < reference.size(); ++b)
            sameBands = sameFloat(point.bands[b].frequency, reference[b].frequency);
        if (!sameBands)
        {
            logger->error("loadKvt:LoadSimulationRuntimeSettings: load point %u has a different band list\n", i);
            return -1;
        }
    }

    int32_t readWaveform = 0;
    int32_t readHarmonic = 0;
    float readFadeStart = 0.0f;
    float readFadeEnd = 0.0f;
    float readFadeMinScale = 0.0f;
    if (!in.readI32(readWaveform) || !in.readI32(readHarmonic) || !in.readF32(readFadeStart)
        || !in.readF32(readFadeEnd) || !in.readF32(readFadeMinScale))
        return -1;
    if (readWaveform < 0 || readWaveform >= LfoWaveformCount)
    {
        logger->error("loadKvt:LoadSimulationRuntimeSettings: invalid waveform %d\n", readWaveform);
        return -1;
    }

    // The file holds these gains in dB while the members are linear; writeKvt converts them back.
    inputGain = dbToLinearGain(inputGainDb);
    outputGain = dbToLinearGain(outputGainDb);
    lowMaxFrequency = readLowMax;
    midMaxFrequency = readMidMax;
    lowType = types[0];
    midType = types[1];
    highType = types[2];
    distortionBeforeEqualizer = beforeEqualizer != 0;
    invertWet = invert != 0;
    waveform = readWaveform;
    harmonic = readHarmonic;
    fadeStartRpm = readFadeStart;
    fadeEndRpm = readFadeEnd;
    fadeMinScale = readFadeMinScale;
    loadPoints = std::move(points);
    // The order matters. The check above gives all points from the file the same number of bands,
    // so a bare point beside a banded one can only arise in the steps after it. Sharing the band
    // list therefore comes last, to cover every point the processor will see.
    sortLoadPoints();
    ensureBoundaryLoadPoints();
    shareBandListWithBarePoints();
    return static_cast<int64_t>(in.position());
}

// Mirrors readKvt field by field, with the number of points and each point's number of bands
// stored ahead of their records. Nothing is checked here, yet readKvt refuses points whose band
// frequencies differ, so the points must already share one band list when this runs.
void LoadSimulationRuntimeSettings::writeKvt(KvtByteWriter& out) const
{
    out.writeF32(linearGainToDb(inputGain));
    out.writeF32(linearGainToDb(outputGain));
    out.writeF32(lowMaxFrequency);
    out.writeF32(midMaxFrequency);
    out.writeI32(lowType);
    out.writeI32(midType);
    out.writeI32(highType);
    out.writeU8(distortionBeforeEqualizer ? 1 : 0);
    out.writeU8(invertWet ? 1 : 0);
    out.writeU32(static_cast<uint32_t>(loadPoints.size()));
    for (const LoadPoint& point : loadPoints)
    {
        out.writeF32(point.load);
        out.writeF32(point.wet);
        out.writeF32(point.dry);
        out.writeF32(point.gainDb);
        out.writeU32(static_cast<uint32_t>(point.bands.size()));
        for (const EqBand& band : point.bands)
        {
            out.writeF32(band.frequency);
            out.writeF32(band.gain);
            out.writeF32(band.quality);
        }
        out.writeF32(point.driveLow);
        out.writeF32(point.driveMid);
        out.writeF32(point.driveHigh);
        out.writeF32(point.lfoAmplitudeDb);
        out.writeF32(point.lfoOffsetDb);
    }
    out.writeI32(waveform);
    out.writeI32(harmonic);
    out.writeF32(fadeStartRpm);
    out.writeF32(fadeEndRpm);
    out.writeF32(fadeMinScale);
}

// Gives each point without bands a copy of the first band list found, with all gains at zero, so
// that every point has bands to interpolate between. Of three points where only the middle one has
// four bands, the outer two each get those four frequencies and qualities with gain 0. Points that
// already have bands are left alone.
void LoadSimulationRuntimeSettings::shareBandListWithBarePoints()
{
    const auto banded = std::find_if(loadPoints.begin(), loadPoints.end(),
                                     [](const LoadPoint& point) { return !point.bands.empty(); });
    // When no point has bands, the lists already agree, all being empty.
    if (banded == loadPoints.end())
        return;
    // A copy, so that clearing the gains leaves the source point's own equalizer intact.
    std::vector<EqBand> flat = banded->bands;
    for (EqBand& band : flat)
        band.gain = 0.0f;
    for (LoadPoint& point : loadPoints)
    {
        if (point.bands.empty())
            point.bands = flat;
    }
}
