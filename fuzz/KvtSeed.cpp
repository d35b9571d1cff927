// Writes the seed corpora of the fuzz harnesses: kvt_seed <folder> makes <folder>/kvt
// (runtime files of every version and both modes), <folder>/kvtp (project files) and
// <folder>/wav.

#include "synthesis/KvtByteStream.h"
#include "synthesis/ProjectData.h"
#include "synthesis/RuntimeFile.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace
{
// An empty file is a valid result: size 0 skips fwrite, so data may then be null.
bool writeFile(const std::string& path, const void* data, size_t size)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
    // fclose stands first so that the file is closed even after a short write, and so that an
    // error found while flushing the last bytes also counts as failure.
    return std::fclose(file) == 0 && written;
}

bool writeFile(const std::string& path, const std::string& text)
{
    return writeFile(path, text.data(), text.size());
}

// A folder that already exists counts as success, so the tool can be run again over old seeds.
// mkdir makes one level only, so the parent has to exist.
bool makeFolder(const std::string& path)
{
    struct stat info;
    return mkdir(path.c_str(), 0755) == 0 || (stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
}

// Makes a 16-bit loop holding a rising saw: 0, 311, 622 and so on. Here count is at most 6, so the
// largest sample is 5 * 311 = 1555 and the cast loses nothing.
LoopData pcmLoop(float rpmMin, float rpmMax, float rpmRoot, uint32_t count)
{
    LoopData loop;
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.gain = 0.8f;
    loop.curveAlpha = 0.5f;
    loop.numSamples = count;
    loop.bytes = count * 2;
    loop.pcmData.reset(new int16_t[count]);
    for (uint32_t i = 0; i < count; ++i)
        loop.pcmData[i] = static_cast<int16_t>(i * 311);
    return loop;
}

// The bytes are short text and not a decodable stream, so numSamples is simply stated by the
// caller. strlen leaves out the terminator: "OggS start" is stored as 10 bytes.
void setOgg(StaticSoundRuntimeSettings& sound, const char* bytes, uint32_t numSamples)
{
    sound.format = 1;
    sound.numSamples = numSamples;
    sound.bytes = static_cast<uint32_t>(std::strlen(bytes));
    sound.oggData.reset(new uint8_t[sound.bytes]);
    std::memcpy(sound.oggData.get(), bytes, sound.bytes);
    sound.fadeMs = 120;
    sound.rpm = 900;
}

void fillLoad(LoadSimulationRuntimeSettings& load)
{
    load.lowMaxFrequency = 200.0f;
    load.midMaxFrequency = 2000.0f;
    load.lowType = 3;
    load.waveform = 2;
    // The second value of each band follows the load position, with opposite signs in the two
    // bands, so that every point differs: at 0.5 the bands get 0.5 and -0.5.
    for (float at : {-1.0f, 0.0f, 0.5f, 1.0f})
        load.setLoadPointEqualizer(at, {{100.0f, at, 0.7f}, {1000.0f, -at, 1.4f}});
}

// Builds the current version's file from a project. checkExportData runs on the project first, and
// only then are its members handed to the writer, with the exhaust loops and exhaust load last.
std::vector<uint8_t> image(int mode, ProjectData& project)
{
    checkExportData(project, mode, false);
    return buildKvtImage(mode, project.acceleration, project.deceleration, project.engineLoops, project.start,
                         project.startAlternative, project.stop, project.load, project.fadeMaxTimeMs,
                         project.exhaustLoops, project.loadExhaust);
}

// A steady-loop file of an older version, field by field: loop gains from 15, the
// alternative start sound and the per-sound fade fields from 16, curves from 17.
std::vector<uint8_t> olderImage(uint32_t version)
{
    KvtByteWriter out;
    // Fourteen words, 56 bytes. The 2 is the same steady-loop mode that main passes to image, and
    // the two ones at the end agree with the single loop written before the sounds and the single
    // loop written after them.
    for (uint32_t value : {KvtMagic, version, 2u, 44100u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 0u, 1u, 1u})
        out.writeU32(value);
    auto loop = [&out, version](float rpmRoot) {
        if (version >= 15)
            out.writeF32(0.9f);
        // The range is derived from the root: 1000 gives 800 to 1500.
        out.writeF32(rpmRoot - 200.0f);
        out.writeF32(rpmRoot + 500.0f);
        out.writeF32(rpmRoot);
        if (version >= 17)
            out.writeF32(0.3f);
        const int16_t samples[3] = {100, -100, 50};
        out.writeU32(0);
        // Three samples of two bytes make 6 bytes; both numbers have to change together with the
        // array.
        out.writeU32(3);
        out.writeU32(6);
        out.writeI16Array(samples, 3);
    };
    auto sound = [&out, version] {
        out.writeU32(1);
        out.writeU32(50);
        // The byte count must equal the length of the "OggS" text that follows it.
        out.writeU32(4);
        out.writeBytes("OggS", 4);
        out.writeF32(1.0f);
        if (version >= 16)
        {
            out.writeI32(100);
            out.writeI32(800);
            out.writeU8(1);
        }
    };
    LoadSimulationRuntimeSettings load;
    fillLoad(load);

    // The fields carry no tags, so this order is the format: engine loop, start sound, alternative
    // start from version 16, stop sound, load, fade values, exhaust loop, exhaust load.
    loop(1000.0f);
    sound();
    if (version >= 16)
        sound();
    sound();
    load.writeKvt(out);
    // Before version 16 five words stand here, the last being the 3000 that later versions store
    // alone.
    if (version >= 16)
        out.writeU32(3000);
    else
        for (uint32_t value : {100u, 200u, 900u, 1u, 3000u})
            out.writeU32(value);
    loop(1200.0f);
    load.writeKvt(out);
    return out.bytes();
}

// Puts the low byte first whatever the host's byte order: 0x0166 becomes 66 01. The braces build a
// string of exactly two characters, so zero bytes are kept.
std::string le16(uint16_t value)
{
    return {static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// The low half goes first: 44100, which is 0xAC44, becomes 44 AC 00 00.
std::string le32(uint32_t value)
{
    return le16(static_cast<uint16_t>(value)) + le16(static_cast<uint16_t>(value >> 16));
}

// The id must have four characters. RIFF chunks start at even offsets, so an odd payload gets a
// pad byte that the size field leaves out: "INFOx" is stored with size 5 and takes 6 bytes.
std::string chunk(const std::string& id, const std::string& payload)
{
    std::string out = id + le32(static_cast<uint32_t>(payload.size())) + payload;
    if (payload.size() % 2 != 0)
        out += '\0';
    return out;
}

// The RIFF size counts the "WAVE" mark and the chunks, but not the 8 bytes before them.
std::string wave(const std::string& chunks)
{
    return "RIFF" + le32(static_cast<uint32_t>(4 + chunks.size())) + "WAVE" + chunks;
}

// The block size and byte rate follow from the arguments: 2 channels of 16 bits give 4 and 176400.
// Without extra the payload is the plain 16 bytes.
std::string formatChunk(uint16_t tag, uint16_t channels, uint16_t bits, const std::string& extra = "")
{
    const uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    return chunk("fmt ", le16(tag) + le16(channels) + le32(44100) + le32(44100u * blockAlign) + le16(blockAlign) +
                             le16(bits) + extra);
}

// The count covers all channels, so 64 samples make 32 stereo frames. Sample 63 is 32949, which a
// signed 16-bit reader sees as -32587, so the longest runs also contain a negative value.
std::string samples(uint32_t count)
{
    std::string out;
    for (uint32_t i = 0; i < count; ++i)
        out += le16(static_cast<uint16_t>(i * 523));
    return out;
}

// The recordings named here are the three that the project reader's harness lays beside its input,
// so a new filename has to be added there too. The second load point leaves out the lfo and
// bandDistortion elements that the first one has, and loadExhaust has no equalizer, so absent
// elements are covered as well.
const char* const kProject = R"(<?xml version="1.0" encoding="utf-8" standalone="no"?>
<korvelSonovar>
    <source>
        <accelerationRamp filename="ramp.wav" sampleRate="44100" crossfadeTime="0.0005" windowSize="3">
            <tags>
                <tag sample="100" frequency="50.5"/>
                <tag sample="900" frequency="80.25"/>
            </tags>
            <filters>
                <grain sample="100"/>
            </filters>
        </accelerationRamp>
        <loops>
            <loop filename="loop.wav" rpmMin="800" rpmMax="1500" rpmRecorded="1000" gainDb="-3" curveAlpha="0.5"/>
            <loop filename="loop.wav" rpmMin="1400" rpmMax="2500" rpmRecorded="2000" gainDb="0" curveAlpha="0"/>
        </loops>
        <loopsExhaust>
            <loop filename="loop.wav" rpmMin="800" rpmMax="1500" rpmRecorded="1000" gainDb="0" curveAlpha="0"/>
        </loopsExhaust>
        <start filename="start.wav" gainDb="0" fadeMs="100" useEqualPowerFade="true" rpm="900"/>
        <stop filename="start.wav" gainDb="-6" fadeMs="50" useEqualPowerFade="false"/>
        <rpm fadeMaxTimeMs="3000"/>
    </source>
    <settings>
        <fftWindowSize>16384</fftWindowSize>
    </settings>
    <load>
        <lfo waveform="SINUS" harmonic="6" fadeStartRpm="1000" fadeEndRpm="3000" fadeMinScale="0.5"/>
        <order distortionBeforeEqualizer="true"/>
        <invertWet value="false"/>
        <gain inputDb="-3" outputDb="1.5"/>
        <equalizer>
            <band frequency="100" qualityFactor="0.7"/>
            <band frequency="1000" qualityFactor="1.4"/>
        </equalizer>
        <bandDistortion>
            <band type="ARCTAN" maxFrequency="200"/>
            <band type="CUBIC_FULL" maxFrequency="2000"/>
            <band type="SINUS"/>
        </bandDistortion>
        <loadPoints>
            <loadPoint load="0" wet="1" dry="0" gainDb="0">
                <lfo amplitudeDb="1" offsetDb="-1"/>
                <equalizer>
                    <band gainDb="2"/>
                    <band gainDb="-2"/>
                </equalizer>
                <bandDistortion>
                    <band drive="0.1"/>
                    <band drive="0.2"/>
                    <band drive="0.3"/>
                </bandDistortion>
            </loadPoint>
            <loadPoint load="1" wet="0.5" dry="0.5" gainDb="-1">
                <equalizer>
                    <band gainDb="-1"/>
                    <band gainDb="0"/>
                </equalizer>
            </loadPoint>
        </loadPoints>
    </load>
    <loadExhaust>
        <lfo waveform="SQUARE" harmonic="3"/>
        <loadPoints>
            <loadPoint load="0" wet="1" dry="0" gainDb="0"/>
            <loadPoint load="1" wet="1" dry="0" gainDb="-2"/>
        </loadPoints>
    </loadExhaust>
</korvelSonovar>
)";
}

// Returns 2 for wrong usage, 1 when a folder or seed could not be written and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: kvt_seed <folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    // The root comes first because the other three are made inside it; the chain stops at the
    // first failure.
    bool ok = makeFolder(root) && makeFolder(root + "/kvt") && makeFolder(root + "/kvtp") && makeFolder(root + "/wav");

    ProjectData steady;
    steady.fadeMaxTimeMs = 3000;
    steady.engineLoops.loops.push_back(pcmLoop(800.0f, 1500.0f, 1000.0f, 6));
    // This range starts at 1400, below the 1500 where the previous loop ends, so the two overlap.
    steady.engineLoops.loops.push_back(pcmLoop(1400.0f, 2500.0f, 2000.0f, 4));
    steady.exhaustLoops.loops.push_back(pcmLoop(900.0f, 2000.0f, 1200.0f, 2));
    setOgg(steady.start, "OggS start", 440);
    setOgg(steady.stop, "OggS stop", 220);
    fillLoad(steady.load);
    fillLoad(steady.loadExhaust);
    const std::vector<uint8_t> steadyImage = image(2, steady);
    // The write stands before "&& ok" so that one failed seed does not keep the later ones from
    // being written.
    ok = writeFile(root + "/kvt/steady.kvt", steadyImage.data(), steadyImage.size()) && ok;

    ProjectData granular;
    granular.fadeMaxTimeMs = 2000;
    granular.acceleration.samples.assign(64, 1000);
    // The bounds are inclusive: 8 to 23 is 16 samples, equal to grainLengthMin, and the next grain
    // starts at 24. The last one ends at 55, inside the 64 samples.
    granular.acceleration.grains = {{8, 23, 1000.0f, true}, {24, 39, 1100.0f, false}, {40, 55, 1200.0f, true}};
    granular.acceleration.grainLengthMin = 16;
    granular.acceleration.crossfade = 4;
    granular.deceleration.rampType = 1;
    granular.deceleration.samples.assign(20, -1000);
    // These two grains cover the 20 samples exactly, with nothing left over at either end.
    granular.deceleration.grains = {{0, 9, 1200.0f, true}, {10, 19, 1000.0f, true}};
    const std::vector<uint8_t> granularImage = image(1, granular);
    ok = writeFile(root + "/kvt/granular.kvt", granularImage.data(), granularImage.size()) && ok;

    // The current version is included, so the hand-written layout has to follow when KvtVersion is
    // raised.
    for (uint32_t version = KvtOldestVersion; version <= KvtVersion; ++version)
    {
        const std::vector<uint8_t> older = olderImage(version);
        ok = writeFile(root + "/kvt/v" + std::to_string(version) + ".kvt", older.data(), older.size()) && ok;
    }

    // The harness takes the mode from the size: one blank more or less changes it.
    for (int mode = 0; mode < 3; ++mode)
        ok = writeFile(root + "/kvtp/project" + std::to_string(mode) + ".kvtp", kProject + std::string(mode, '\n')) &&
             ok;

    ok = writeFile(root + "/wav/mono.wav", wave(formatChunk(1, 1, 16) + chunk("data", samples(64)))) && ok;
    ok = writeFile(root + "/wav/stereo.wav", wave(formatChunk(1, 2, 16) + chunk("data", samples(64)))) && ok;
    // The odd "INFOx" payload puts a pad byte ahead of the format chunk, and a further chunk
    // separates the format from the data.
    ok = writeFile(root + "/wav/chunks.wav", wave(chunk("LIST", "INFOx") + formatChunk(1, 1, 16) +
                                                  chunk("smpl", std::string(36, '\0')) + chunk("data", samples(9)))) &&
         ok;
    // The first field gives the size of what follows it: 2 bytes of valid bits, 4 of channel mask
    // and the 16-byte PCM subformat GUID make 22.
    const std::string extensible = le16(22) + le16(16) + le32(4) + le16(1) + le16(0) + le32(0x00100000) +
                                   le32(0xAA000080) + le32(0x719B3800);
    ok = writeFile(root + "/wav/extensible.wav",
                   wave(formatChunk(0xFFFE, 1, 16, extensible) + chunk("data", samples(16)))) &&
         ok;
    // The 2-byte size and 34 filler bytes bring the format chunk to 52 bytes, the XMA2 size that
    // AudioFileInfo describes.
    ok = writeFile(root + "/wav/xma2.wav", wave(formatChunk(0x0166, 1, 16, le16(34) + std::string(34, '\1')) +
                                                chunk("data", std::string(32, '\7')))) &&
         ok;

    if (!ok)
    {
        std::fprintf(stderr, "kvt_seed: cannot write the seeds into %s\n", root.c_str());
        return 1;
    }
    return 0;
}
