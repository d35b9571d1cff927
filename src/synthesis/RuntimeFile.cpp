/*
 * Writes and reads the KVT runtime file. For an export, checkExportData prepares and validates the
 * project, then exportData measures the image, builds it in memory and writes it; the check must
 * come first because it changes the project that is written. For an import, the whole file is
 * read, readKvtFile takes the header and readKvtBody the sections after it into a RuntimeData. The
 * header holds no section offsets: each section begins where the previous one ended, so
 * writeKvtImage and readKvtBody must keep the same order and change together.
 */
#include "synthesis/RuntimeFile.h"

#include "base/Logger.h"
#include "base/io/AtomicFileWriter.h"
#include "base/io/FileUtil.h"
#include "synthesis/KvtByteStream.h"
#include "synthesis/ProjectData.h"
#include "synthesis/RuntimeSettingsTables.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>

namespace
{
// Equal to kRecordingSampleRate, the one rate loadAnalysisAudio accepts, so the header rate does
// not depend on the project.
constexpr uint32_t kExportSampleRate = 44100;

// An empty list passes. checkExportData therefore tests the engine loops for emptiness separately,
// while an empty exhaust list is allowed.
bool allLoopsHaveSound(const SteadyLoopRuntimeSettings& list)
{
    return std::all_of(list.loops.begin(), list.loops.end(), [](const LoopData& loop) { return loop.hasSound(); });
}

// Sorted by load and completed with the points at loads 0 and 1, which share the band
// list of the others so that every point of the file carries the same bands.
void completeLoadPoints(LoadSimulationRuntimeSettings& settings)
{
    std::stable_sort(settings.loadPoints.begin(), settings.loadPoints.end(),
                     [](const LoadPoint& a, const LoadPoint& b) { return a.load < b.load; });
    // A project without load points stays without them; the boundary points are added only to a
    // list that has some.
    if (settings.loadPoints.empty())
        return;
    settings.ensureBoundaryLoadPoints();
    settings.shareBandListWithBarePoints();
}

// Four words, in the order the field list in readKvtFile expects: grains, samples, window,
// crossfade. The ramp's readKvt takes crossfade before window, so the two orders must not be mixed
// up.
void writeRampHeader(KvtByteWriter& out, const GranularSynthesisRuntimeSettings& ramp)
{
    out.writeU32(static_cast<uint32_t>(ramp.grains.size()));
    out.writeU32(ramp.kvtSampleCount());
    out.writeU32(static_cast<uint32_t>(ramp.windowSize));
    out.writeU32(static_cast<uint32_t>(ramp.crossfade));
}

// True when the header announces sections that a file of only the header cannot hold.
bool headerAnnouncesSections(const KvtHeader& header)
{
    // A ramp needs both counts, by the same test as in readKvtBody: 12 grains with 0 samples
    // announce no section, and readKvtBody reads none.
    const bool ramps = header.type == 1
        && ((header.accGrainCount != 0 && header.accSampleCount != 0)
            || (header.decGrainCount != 0 && header.decSampleCount != 0));
    const bool loops = header.type == 2 && header.loopCount != 0;
    return ramps || loops || header.exhaustLoopCount != 0;
}

// The sections after the header; bytes consumed, or -1 after reporting the failing section.
int64_t readKvtBody(RuntimeData& container, const uint8_t* bytes, uint32_t size)
{
    Logger* logger = Logger::instance();
    const KvtHeader& header = container.header;
    const uint32_t version = header.version;
    // An offset from the start of the file, not from the end of the header. Each section reader
    // gets the bytes at it, the offset itself and the full size, and returns the bytes it consumed
    // or a negative number; adding them up is the only way the next section is found.
    uint64_t position = KvtHeaderSize;
    int64_t read = 0;

    if (header.type == 1)
    {
        if (header.accGrainCount != 0 && header.accSampleCount != 0)
        {
            read = container.acceleration.readKvt(bytes + position, position, size,
                                                  static_cast<int>(header.accCrossfade),
                                                  static_cast<int>(header.accWindowSize), 0, header.accGrainCount,
                                                  header.accSampleCount);
            if (read < 0)
            {
                logger->error("Error reading acc granular data.\n");
                return -1;
            }
            position += static_cast<uint64_t>(read);
        }
        if (header.decGrainCount != 0 && header.decSampleCount != 0)
        {
            read = container.deceleration.readKvt(bytes + position, position, size,
                                                  static_cast<int>(header.decCrossfade),
                                                  static_cast<int>(header.decWindowSize), 1, header.decGrainCount,
                                                  header.decSampleCount);
            if (read < 0)
            {
                logger->error("Error reading dec granular data.\n");
                return -1;
            }
            position += static_cast<uint64_t>(read);
        }
    }
    if (header.type == 2)
    {
        read = container.loops.readKvt(bytes + position, position, size, header.loopCount, version);
        if (read < 0)
        {
            logger->error("Error reading loops data.\n");
            return -1;
        }
        position += static_cast<uint64_t>(read);
    }

    read = container.start.readKvt(bytes + position, position, size, version);
    if (read < 0)
    {
        logger->error("Error start sound data.\n");
        return -1;
    }
    position += static_cast<uint64_t>(read);
    // Files before version 16 have no alternative start sound. Reading one from them would take
    // the stop sound's bytes instead.
    if (version >= 16)
    {
        read = container.startAlternative.readKvt(bytes + position, position, size, version);
        if (read < 0)
        {
            logger->error("Error start alternative sound data.\n");
            return -1;
        }
        position += static_cast<uint64_t>(read);
    }
    read = container.stop.readKvt(bytes + position, position, size, version);
    if (read < 0)
    {
        logger->error("Error stop sound data.\n");
        return -1;
    }
    position += static_cast<uint64_t>(read);

    read = container.load.readKvt(bytes + position, position, size);
    if (read < 0)
    {
        logger->error("Error load simulation data.\n");
        return -1;
    }
    position += static_cast<uint64_t>(read);

    // Bounded to the rest of the file, so a file cut short fails in readU32 instead of reading
    // past its end.
    KvtByteReader settings(bytes + position, size - position);
    if (version >= 16)
    {
        uint32_t fadeMaxTimeMs = 0;
        if (!settings.readU32(fadeMaxTimeMs))
        {
            logger->error("Error settings data.\n");
            return -1;
        }
        container.fadeMaxTimeMs = static_cast<int>(fadeMaxTimeMs);
    }
    else
    {
        // Older files keep one fade block for the start and the stop sound.
        uint32_t block[5] = {};
        for (uint32_t& value : block)
        {
            if (!settings.readU32(value))
            {
                logger->error("Error settings data.\n");
                return -1;
            }
        }
        // Applied after start and stop were read, so these values replace what their readers
        // stored. Word 0 is the stop fade and word 1 the start fade; word 2 is one RPM for both
        // sounds.
        container.stop.fadeMs = static_cast<int>(block[0]);
        container.start.fadeMs = static_cast<int>(block[1]);
        container.start.rpm = static_cast<int>(block[2]);
        container.stop.rpm = static_cast<int>(block[2]);
        // The flag is the low byte alone: a word of 0x0101 counts as set, 0x0100 as not set.
        container.start.useEqualPowerFade = (block[3] & 0xFF) != 0;
        container.stop.useEqualPowerFade = (block[3] & 0xFF) != 0;
        container.fadeMaxTimeMs = static_cast<int>(block[4]);
    }
    // settings counts from its own start, so this adds the 4 or 20 bytes just read to the file
    // offset.
    position += settings.position();

    // Unlike the engine loops, read for every header type, even when the count is 0.
    read = container.exhaustLoops.readKvt(bytes + position, position, size, header.exhaustLoopCount, version);
    if (read < 0)
    {
        logger->error("Error exhaust loops data. read=%d, position=%d, fileSize=%d\n", static_cast<int>(read),
                      static_cast<int>(static_cast<int64_t>(position) + read), static_cast<int>(size));
        return -1;
    }
    position += static_cast<uint64_t>(read);

    read = container.exhaustLoad.readKvt(bytes + position, position, size);
    if (read < 0)
    {
        logger->error("Error exhaust load simulation data.\n");
        return -1;
    }
    position += static_cast<uint64_t>(read);
    // The header is left out because readKvtFile adds it. The sum is not compared with the size
    // here; importRuntimeData does that.
    return static_cast<int64_t>(position - KvtHeaderSize);
}
}

// The project is not const: checkExportData prepares the grains and completes the load points in
// place, and those changes stay even when the export fails afterwards.
bool exportRuntimeData(const std::string& path, ProjectData& project, int mode, bool verbose)
{
    if (path.empty())
        return false;
    if (!checkExportData(project, mode, verbose))
    {
        Logger::instance()->warning("No data to export mode=%d.\n", mode);
        return false;
    }
    if (!exportData(mode, project.acceleration, project.deceleration, project.engineLoops, project.start,
                    project.startAlternative, project.stop, project.load, project.fadeMaxTimeMs, project.exhaustLoops,
                    project.loadExhaust, path))
        return false;
    if (verbose)
    {
        Logger::instance()->log("EXPORT:\n");
        project.dump();
    }
    char text[512];
    snprintf(text, sizeof(text), "Exporting to '%s' mode=%d version %d", path.c_str(), mode,
             static_cast<int>(KvtVersion));
    Logger::instance()->log("%s\n", text);
    return true;
}

namespace
{
bool hasNamedTables(const LoadSimulationRuntimeSettings& settings)
{
    auto named = [](int index, int count) { return index >= 0 && index < count; };
    return named(settings.waveform, LfoWaveformCount) && named(settings.lowType, DistortionTypeCount) &&
           named(settings.midType, DistortionTypeCount) && named(settings.highType, DistortionTypeCount);
}

// The reader sorts the points by load, which needs an order.
bool hasFiniteLoads(const LoadSimulationRuntimeSettings& settings)
{
    return std::all_of(settings.loadPoints.begin(), settings.loadPoints.end(),
                       [](const LoadPoint& point) { return std::isfinite(point.load); });
}

bool hasValidRoots(const SteadyLoopRuntimeSettings& settings)
{
    // isfinite also rejects infinity, which the comparison with 0 alone would let through.
    return std::all_of(settings.loops.begin(), settings.loops.end(),
                       [](const LoopData& loop) { return std::isfinite(loop.rpmRoot) && loop.rpmRoot > 0.0f; });
}
}

// Validates and prepares in one pass: the grain data is made ready here, and the load points are
// sorted and completed. Each failing test on the data adds a line to text and clears valid without
// returning, so one log entry can name several problems.
bool checkExportData(ProjectData& project, int mode, bool verbose)
{
    std::string text;
    bool valid = true;
    if (mode == 1)
    {
        // The deceleration ramp is prepared only when the acceleration ramp is not valid.
        if (!project.acceleration.prepareGrainDataForRuntime() && !project.deceleration.prepareGrainDataForRuntime())
        {
            // Reached only when both ramps fail, so one usable ramp is enough for this check;
            // exportData tests both of them again with canWriteKvt().
            text += "\nInvalid granular data.";
            valid = false;
        }
        else if (verbose)
        {
            text += "\nAcceleration: Number grains = " + std::to_string(project.acceleration.grains.size());
            text += "\nDeceleration: Number grains = " + std::to_string(project.deceleration.grains.size());
        }
    }
    else if (mode == 2)
    {
        const std::vector<LoopData>& loops = project.engineLoops.loops;
        if (loops.empty() || !allLoopsHaveSound(project.engineLoops))
        {
            text += "\nNo loop data.";
            valid = false;
        }
        else if (verbose)
        {
            text += "\nNumber engine loops = " + std::to_string(loops.size());
        }
    }
    // A runtime file must read back: its reader refuses unnamed waveforms and
    // distortion types and loops without a positive recorded RPM.
    if (!hasNamedTables(project.load) || !hasNamedTables(project.loadExhaust))
    {
        text += "\nInvalid load simulation: unknown LFO waveform or distortion type.";
        valid = false;
    }
    if (!hasFiniteLoads(project.load) || !hasFiniteLoads(project.loadExhaust))
    {
        text += "\nInvalid load simulation: every load point needs a finite load.";
        valid = false;
    }
    // A loop whose recording did not load would play silent in the game.
    if (!allLoopsHaveSound(project.exhaustLoops))
    {
        text += "\nNo exhaust loop data.";
        valid = false;
    }
    if (!hasValidRoots(project.engineLoops) || !hasValidRoots(project.exhaustLoops))
    {
        text += "\nInvalid loop data: recorded RPM must be above 0.";
        valid = false;
    }
    if (valid && verbose)
        text += "\nNumber exhaust loops = " + std::to_string(project.exhaustLoops.loops.size());

    // Works on the project itself, so the points added at loads 0 and 1 remain in it after the
    // export and the points are written in sorted order.
    completeLoadPoints(project.load);
    completeLoadPoints(project.loadExhaust);

    if (project.fadeMaxTimeMs == 0)
        return false;
    Logger::instance()->log("%s\n", text.c_str());
    return valid;
}

namespace
{
// The one place that fixes the layout of the file. measureKvtImage and buildKvtImage both run it,
// with a counting and a storing writer, so the measured size is the size of the built image.
void writeKvtImage(KvtByteWriter& out, int mode, const GranularSynthesisRuntimeSettings& acceleration,
                   const GranularSynthesisRuntimeSettings& deceleration, const SteadyLoopRuntimeSettings& loops,
                   const StaticSoundRuntimeSettings& start, const StaticSoundRuntimeSettings& startAlternative,
                   const StaticSoundRuntimeSettings& stop, const LoadSimulationRuntimeSettings& load,
                   int fadeMaxTimeMs, const SteadyLoopRuntimeSettings& exhaustLoops,
                   const LoadSimulationRuntimeSettings& exhaustLoad)
{
    // The header is 14 words: 4 here, 8 for the ramps and 2 loop counts, 14 * 4 = 56 bytes. Its
    // order is that of the field list in readKvtFile.
    out.writeU32(KvtMagic);
    out.writeU32(KvtVersion);
    out.writeU32(static_cast<uint32_t>(mode));
    out.writeU32(kExportSampleRate);
    if (mode == 1)
    {
        writeRampHeader(out, acceleration);
        writeRampHeader(out, deceleration);
    }
    else
    {
        // Zeros stand in for the two ramp headers of 4 words each, so the loop counts keep their
        // place and the reader finds no ramps.
        for (int i = 0; i < 8; ++i)
            out.writeU32(0);
    }
    // Outside mode 2 no engine loops follow, so the count has to be 0 even when the project has
    // some.
    out.writeU32(mode == 2 ? static_cast<uint32_t>(loops.loops.size()) : 0);
    out.writeU32(static_cast<uint32_t>(exhaustLoops.loops.size()));

    if (mode == 1)
    {
        acceleration.writeKvt(out);
        deceleration.writeKvt(out);
    }
    if (mode == 2)
        loops.writeKvt(out);
    start.writeKvt(out);
    startAlternative.writeKvt(out);
    stop.writeKvt(out);
    load.writeKvt(out);
    // The one-word settings block, which readKvtBody expects from version 16 on; KvtVersion may
    // not go below that while this layout is written.
    out.writeU32(static_cast<uint32_t>(fadeMaxTimeMs));
    exhaustLoops.writeKvt(out);
    exhaustLoad.writeKvt(out);
}
}

std::vector<uint8_t> buildKvtImage(int mode, const GranularSynthesisRuntimeSettings& acceleration,
                                   const GranularSynthesisRuntimeSettings& deceleration,
                                   const SteadyLoopRuntimeSettings& loops, const StaticSoundRuntimeSettings& start,
                                   const StaticSoundRuntimeSettings& startAlternative,
                                   const StaticSoundRuntimeSettings& stop, const LoadSimulationRuntimeSettings& load,
                                   int fadeMaxTimeMs, const SteadyLoopRuntimeSettings& exhaustLoops,
                                   const LoadSimulationRuntimeSettings& exhaustLoad)
{
    KvtByteWriter out;
    writeKvtImage(out, mode, acceleration, deceleration, loops, start, startAlternative, stop, load, fadeMaxTimeMs,
                  exhaustLoops, exhaustLoad);
    return std::move(out.bytes());
}

uint64_t measureKvtImage(int mode, const GranularSynthesisRuntimeSettings& acceleration,
                         const GranularSynthesisRuntimeSettings& deceleration, const SteadyLoopRuntimeSettings& loops,
                         const StaticSoundRuntimeSettings& start, const StaticSoundRuntimeSettings& startAlternative,
                         const StaticSoundRuntimeSettings& stop, const LoadSimulationRuntimeSettings& load,
                         int fadeMaxTimeMs, const SteadyLoopRuntimeSettings& exhaustLoops,
                         const LoadSimulationRuntimeSettings& exhaustLoad)
{
    KvtByteWriter out(KvtByteWriter::Measure);
    writeKvtImage(out, mode, acceleration, deceleration, loops, start, startAlternative, stop, load, fadeMaxTimeMs,
                  exhaustLoops, exhaustLoad);
    return out.size();
}

// The steps go from cheap to final: grain check, size check, open, build, write, commit. Until the
// open, the export file is not touched.
bool exportData(int mode, const GranularSynthesisRuntimeSettings& acceleration,
                const GranularSynthesisRuntimeSettings& deceleration, const SteadyLoopRuntimeSettings& loops,
                const StaticSoundRuntimeSettings& start, const StaticSoundRuntimeSettings& startAlternative,
                const StaticSoundRuntimeSettings& stop, const LoadSimulationRuntimeSettings& load, int fadeMaxTimeMs,
                const SteadyLoopRuntimeSettings& exhaustLoops, const LoadSimulationRuntimeSettings& exhaustLoad,
                const std::string& path)
{
    Logger* logger = Logger::instance();
    // A ramp whose grains left its recording (a shorter recording loaded after the
    // extraction, or a ramp that was never prepared) cannot be stored consistently.
    if (mode == 1)
    {
        // Only mode 1 writes the ramps, so a ramp that is not ready does not hinder an export of
        // loops.
        const GranularSynthesisRuntimeSettings* ramps[2] = {&acceleration, &deceleration};
        const char* names[2] = {"ACC", "DEC"};
        for (int i = 0; i < 2; ++i)
        {
            if (!ramps[i]->canWriteKvt())
            {
                logger->error("exportData: Error: %s grains outside the ramp samples in export file %s.\n", names[i],
                              path.c_str());
                return false;
            }
        }
    }

    // The reader takes whole files below this size: a larger image would be written
    // and then refused. Measured first, so that nothing of it is built or written.
    const uint64_t size = measureKvtImage(mode, acceleration, deceleration, loops, start, startAlternative, stop, load,
                                          fadeMaxTimeMs, exhaustLoops, exhaustLoad);
    if (size >= kMaxWholeFileSize)
    {
        logger->error("exportData: Error: export file %s would hold %llu bytes; a runtime file holds less than %llu.\n",
                      path.c_str(), static_cast<unsigned long long>(size),
                      static_cast<unsigned long long>(kMaxWholeFileSize));
        return false;
    }

    AtomicFileWriter file(path);
    if (!file.open())
    {
        logger->error("exportData: Error in export file %s.\n", path.c_str());
        return false;
    }
    // Built only once the file is open, so a path that cannot be opened costs no image in memory.
    const std::vector<uint8_t> image = buildKvtImage(mode, acceleration, deceleration, loops, start,
                                                     startAlternative, stop, load, fadeMaxTimeMs, exhaustLoops,
                                                     exhaustLoad);
    if (!file.write(image.data(), image.size()) || !file.commit())
    {
        logger->error("exportData: Error writing export file %s.\n", path.c_str());
        return false;
    }
    return true;
}

// After a failure the container may hold the header and the sections read before the error, so its
// contents count only when this returns true.
bool importRuntimeData(const std::string& path, RuntimeData& container)
{
    Logger* logger = Logger::instance();
    uint8_t* data = nullptr;
    uint32_t size = 0;
    if (!readWholeFile(path.c_str(), data, size))
    {
        logger->error("Error loading file '%s'.\n", path.c_str());
        return false;
    }
    // Takes ownership before the first return that follows, so the buffer is freed on failure too.
    // It ends with this function, and the container must hold no pointer into it.
    const std::unique_ptr<uint8_t[]> owned(data);

    // An empty file consumes 0 bytes as well, which is a failure, not a match.
    const uint32_t consumed = readKvtFile(container, path.c_str(), data, size);
    // The whole file must be used up: if the sections of a 1000-byte file end at byte 996, the 4
    // bytes left over make the import fail.
    if (consumed == 0 || consumed != size)
    {
        logger->error("Error reading file '%s'.\n", path.c_str());
        return false;
    }

    logger->log("Import '%s'.\n", path.c_str());
    logger->log("* Start\n");
    container.start.print();
    logger->log("* Start alternative\n");
    container.startAlternative.print();
    logger->log("* Stop\n");
    container.stop.print();
    logger->log("* Extra Settings\n");
    logger->log("==== Fade Settings ====\n");
    logger->log("rpm fade max time (ms): %d\n", container.fadeMaxTimeMs);
    logger->log("* Granular\n");
    container.acceleration.print();
    container.deceleration.print();
    logger->log("* Engine\n");
    container.loops.print();
    container.load.print();
    logger->log("* Exhaust\n");
    container.exhaustLoops.print();
    container.exhaustLoad.print();
    logger->log("Import done (%d bytes).\n", static_cast<int>(consumed));
    return true;
}

// Returns the bytes consumed with the header included, or 0 on failure; a success is at least
// KvtHeaderSize, so the two cannot be confused.
uint32_t readKvtFile(RuntimeData& container, const char* path, const uint8_t* bytes, uint32_t size)
{
    const auto started = std::chrono::steady_clock::now();
    Logger* logger = Logger::instance();
    // Only the ramps and loop lists are emptied here. A file of only the header leaves the sounds
    // and load settings as they came, which fits a container used for one import.
    container.acceleration.clear();
    container.deceleration.clear();
    container.loops.clear();
    container.exhaustLoops.clear();

    KvtByteReader in(bytes, size);
    uint32_t magic = 0;
    // The size test comes first and covers the whole header, which is why the reads of the fields
    // below need no check of their own.
    if (size < KvtHeaderSize || !in.readU32(magic) || magic != KvtMagic)
    {
        logger->error("Error: '%s' is not a KVT file.\n", path);
        return 0;
    }
    KvtHeader& header = container.header;
    header.magic = magic;
    // The 13 words after the magic, in file order; a new field has to be added here and in
    // writeKvtImage at the same place.
    uint32_t* fields[] = {&header.version,        &header.type,           &header.sampleRate,
                          &header.accGrainCount,  &header.accSampleCount, &header.accWindowSize,
                          &header.accCrossfade,   &header.decGrainCount,  &header.decSampleCount,
                          &header.decWindowSize,  &header.decCrossfade,   &header.loopCount,
                          &header.exhaustLoopCount};
    for (uint32_t* field : fields)
        in.readU32(*field);

    if (header.version < KvtOldestVersion || header.version > KvtVersion)
    {
        logger->error("Error: '%s' has invalid kvt version %u (<%u >%u).\n", path, header.version, KvtOldestVersion,
                      KvtVersion);
        return 0;
    }

    // A file of only the header is empty, unless its header promises sections.
    uint64_t result = KvtHeaderSize;
    // A 56-byte file of type 2 with a loop count of 3 goes on to readKvtBody instead of passing as
    // an empty one.
    if (size > KvtHeaderSize || headerAnnouncesSections(header))
    {
        const int64_t body = readKvtBody(container, bytes, size);
        if (body < 0)
        {
            logger->error("Error import '%s'.\n", path);
            return 0;
        }
        result += static_cast<uint64_t>(body);
    }

    if (result > 0 && result <= size)
    {
        const double elapsedMs =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        logger->log("%s version %u (%.2f ms)\n", path, header.version, elapsedMs);
    }
    return static_cast<uint32_t>(result);
}
