/*
 * Checks the writing of KVT runtime files from both ends. Helpers build small projects in memory,
 * exportRuntimeData writes them to a per-test directory, and the result is read back by KvtWalker,
 * the fixtures' plain reader, and by the production import. Comparing the two separates a wrong
 * layout from a reader and writer that merely share the same mistake. Mode 2 stores steady loops
 * and mode 1 granular ramps. An export completes the load points inside the project it is given,
 * so comparisons with the project must come after the export.
 */
#include "support/FileSizeLimit.h"
#include "synthesis/RuntimeFile.h"

#include "KvtFixtures.h"
#include "RecordingFixtures.h"

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"
#include "synthesis/ProjectData.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Gives a ramp in which every sample is recognizable: it starts at -3000 and climbs by 7, wrapping
// around in 16 bits. As 7 is odd, no value repeats within 65536 samples, so a span cut at the
// wrong offset cannot pass as the right one.
std::vector<int16_t> countingSamples(size_t count)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = static_cast<int16_t>(i * 7 - 3000);
    return samples;
}

// Builds a raw loop that owns its own copy of the samples. Both counts are derived from the vector
// and therefore agree, at two bytes per sample; a test that wants them to disagree changes them
// afterwards.
LoopData pcmLoop(float rpmMin, float rpmMax, float rpmRoot, const std::vector<int16_t>& samples, float gain = 1.0f,
                 float curveAlpha = 0.0f)
{
    LoopData loop;
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.gain = gain;
    loop.curveAlpha = curveAlpha;
    loop.format = 0;
    loop.numSamples = static_cast<uint32_t>(samples.size());
    loop.bytes = static_cast<uint32_t>(samples.size() * 2);
    loop.pcmData.reset(new int16_t[samples.size()]);
    std::copy(samples.begin(), samples.end(), loop.pcmData.get());
    return loop;
}

// Builds a compressed loop from any bytes. Nothing is decoded here, so the sample count cannot be
// derived and the caller states it, and plain text will do as the payload for tests that only
// store and compare it.
LoopData oggLoop(float rpmMin, float rpmMax, float rpmRoot, const std::string& ogg, uint32_t numSamples, float gain,
                 float curveAlpha)
{
    LoopData loop;
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.gain = gain;
    loop.curveAlpha = curveAlpha;
    loop.format = 1;
    loop.numSamples = numSamples;
    loop.bytes = static_cast<uint32_t>(ogg.size());
    loop.oggData.reset(new uint8_t[ogg.size()]);
    std::memcpy(loop.oggData.get(), ogg.data(), ogg.size());
    return loop;
}

// Fills a sound in place, since the sounds are members of the project, while loops are returned
// and moved into a list. Fields not named here keep what they had.
void setPcmSound(StaticSoundRuntimeSettings& sound, const std::vector<int16_t>& samples, float gain, int fadeMs,
                 int rpm, bool equalPower)
{
    sound.format = 0;
    sound.numSamples = static_cast<uint32_t>(samples.size());
    sound.bytes = static_cast<uint32_t>(samples.size() * 2);
    sound.pcmData.reset(new int16_t[samples.size()]);
    std::copy(samples.begin(), samples.end(), sound.pcmData.get());
    sound.gain = gain;
    sound.fadeMs = fadeMs;
    sound.rpm = rpm;
    sound.useEqualPowerFade = equalPower;
}

// The compressed counterpart of setPcmSound. It leaves useEqualPowerFade untouched, so the round
// trip also covers a sound that keeps that field's default.
void setOggSound(StaticSoundRuntimeSettings& sound, const std::string& ogg, uint32_t numSamples, float gain,
                 int fadeMs, int rpm)
{
    sound.format = 1;
    sound.numSamples = numSamples;
    sound.bytes = static_cast<uint32_t>(ogg.size());
    sound.oggData.reset(new uint8_t[ogg.size()]);
    std::memcpy(sound.oggData.get(), ogg.data(), ogg.size());
    sound.gain = gain;
    sound.fadeMs = fadeMs;
    sound.rpm = rpm;
}

// Two bands with different frequencies and qualities, so that swapped bands or swapped fields show
// up in a comparison. The order within a band is frequency, gain, quality.
std::vector<EqBand> bands(float lowGain, float highGain)
{
    return {{100.0f, lowGain, 0.7f}, {1000.0f, highGain, 1.2f}};
}

// Everything a steady-loop export carries. The exhaust load simulation lacks its
// boundary points, which the export adds.
void fillSteadyLoopProject(ProjectData& project)
{
    project.fadeMaxTimeMs = 2500;
    // One raw and one compressed loop in the same list, so a reader that mistakes the size of the
    // first payload goes wrong on the second.
    project.engineLoops.loops.push_back(pcmLoop(800.0f, 1500.0f, 1000.0f, {1, 2, 3, 4, 5}, 0.5f, 0.3f));
    project.engineLoops.loops.push_back(oggLoop(1400.0f, 2600.0f, 2000.0f, "OggS fake page", 4410, 1.5f, 0.6f));
    project.exhaustLoops.loops.push_back(pcmLoop(900.0f, 2000.0f, 1200.0f, {7, -7}, 0.8f, 0.1f));
    setPcmSound(project.start, {10, 20, 30}, 0.9f, 150, 900, true);
    setOggSound(project.startAlternative, "ALT OGG", 100, 1.1f, 200, 950);
    setPcmSound(project.stop, {-5}, 0.7f, 300, 0, true);

    // Nearly every field gets a value of its own, because two equal values would hide fields
    // written or read in the wrong order.
    LoadSimulationRuntimeSettings& load = project.load;
    load.inputGain = 0.5f;
    load.outputGain = 2.0f;
    load.distortionBeforeEqualizer = true;
    load.invertWet = true;
    load.lowMaxFrequency = 250.0f;
    load.midMaxFrequency = 2500.0f;
    load.lowType = 3;
    load.midType = 4;
    load.highType = 8;
    load.waveform = 2;
    load.harmonic = 4;
    load.fadeStartRpm = 1000.0f;
    load.fadeEndRpm = 3000.0f;
    load.fadeMinScale = 0.25f;
    for (float at : {0.0f, 0.5f, 1.0f})
    {
        // The setters find their point by its load, so the calls in one pass fill one point.
        // Several values depend on the load: at 0.5 the band gains are 0.5 and -0.5 and the
        // point's gain is -0.5 dB, which makes exchanged points visible.
        load.setLoadPointEqualizer(at, bands(at, -at));
        load.setLoadPointWetDry(at, 0.8f, 0.2f + at);
        load.setLoadPointGainDb(at, -at);
        load.setLoadPointDriveLow(at, 0.1f);
        load.setLoadPointDriveMid(at, 0.2f);
        load.setLoadPointDriveHigh(at, 0.3f);
        load.setLoadPointLfoAmplitudeDb(at, 1.5f);
        load.setLoadPointLfoOffsetDb(at, -1.5f);
    }

    LoadSimulationRuntimeSettings& exhaust = project.loadExhaust;
    // A fresh project already has load points, as the refused-export cases index them directly.
    // Clearing them leaves the single point at 0.5, which the export then has to complete.
    exhaust.loadPoints.clear();
    exhaust.setLoadPointEqualizer(0.5f, bands(4.0f, 5.0f));
    exhaust.waveform = 4;
}

// A granular project: the acceleration ramp's grains run from sample 1000 to 5999 of
// an 8000-sample recording; the deceleration ramp stores a zero crossfade.
void fillGranularProject(ProjectData& project)
{
    // Grain ends are inclusive: the first grain is 1000 to 1999, a length of 1000. RPM rises by
    // 100 per grain from 1000 to 1400, and grain 2 is disabled to show that it is still stored.
    // Neither ramp starts at sample 0, so the export has to shift its grain indices.
    project.fadeMaxTimeMs = 1000;
    GranularSynthesisRuntimeSettings& acc = project.acceleration;
    acc.samples = countingSamples(8000);
    for (int i = 0; i < 5; ++i)
        acc.grains.push_back({1000 + 1000 * i, 1999 + 1000 * i, 1000.0f + 100.0f * i, i != 2});
    acc.grainLengthMin = 1000;
    acc.grainLengthMax = 1000;

    GranularSynthesisRuntimeSettings& dec = project.deceleration;
    dec.samples = countingSamples(3000);
    // Two grains cover samples 500 to 1499, which is 1000 of the 3000 recorded. Their RPM falls
    // from 2000 to 1500, as it does on a deceleration.
    dec.grains.push_back({500, 999, 2000.0f, true});
    dec.grains.push_back({1000, 1499, 1500.0f, true});
    dec.crossfade = 0;
    dec.windowSize = 2;
}

// Reads a file image the way an import does, from an exactly sized buffer.
uint32_t readImage(RuntimeData& container, const std::string& bytes)
{
    // The heap copy ends exactly where the image ends, so the address sanitizer can catch a read
    // beyond it. The result is the number of bytes consumed, which callers compare with the size
    // of the image.
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    return readKvtFile(container, "image.kvt", copy.data(), static_cast<uint32_t>(copy.size()));
}

// Gives each test its own temporary directory. The test framework constructs a new fixture per
// test, so the same file name can be used in several tests without one seeing another's file.
class RuntimeFileExportTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};
} // namespace

TEST_F(RuntimeFileExportTest, SteadyLoopExportWritesTheLayout)
{
    ProjectData project;
    project.fadeMaxTimeMs = 3000;
    project.engineLoops.loops.push_back(pcmLoop(800.0f, 1500.0f, 1000.0f, {1, -2, 3}, 0.5f, 0.25f));
    const std::string path = dir.file("car.kvt");

    CapturedLog log;
    ASSERT_TRUE(exportRuntimeData(path, project, 2, false));
    EXPECT_EQ(log.logged, withPath("\nExporting to '%p' mode=2 version 17\n", path));
    EXPECT_EQ(log.warned, "");
    EXPECT_EQ(log.errors, "");

    const std::string bytes = readFileBytes(path);
    const WalkedFile file = KvtWalker(bytes).walk();
    ASSERT_TRUE(file.ok);
    // Without this check, surplus bytes after the last section would go unnoticed, since the
    // walker stops where the layout ends.
    EXPECT_EQ(file.end, bytes.size()) << "the file holds exactly the sections of the layout";
    // The words are magic, version, type and sample rate, then grain count, sample count, window
    // size and crossfade for the acceleration and again for the deceleration ramp, then the engine
    // and exhaust loop counts. A steady-loop file keeps all eight ramp words at 0.
    const uint32_t header[14] = {0x6b767420, 17, 2, 44100, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0};
    EXPECT_EQ(std::vector<uint32_t>(file.header, file.header + 14), std::vector<uint32_t>(header, header + 14));

    ASSERT_EQ(file.loops.size(), 1u);
    const WalkedLoop& loop = file.loops[0];
    EXPECT_EQ(loop.gain, 0.5f);
    EXPECT_EQ(loop.rpmMin, 800.0f);
    EXPECT_EQ(loop.rpmMax, 1500.0f);
    EXPECT_EQ(loop.rpmRoot, 1000.0f);
    EXPECT_EQ(loop.curveAlpha, 0.25f);
    EXPECT_EQ(loop.format, 0u);
    EXPECT_EQ(loop.numSamples, 3u);
    EXPECT_EQ(loop.data, pcm16Bytes({1, -2, 3}));

    // Three missing sounds, each as format 0, no samples, no bytes and its values.
    for (const WalkedSound* sound : {&file.start, &file.startAlternative, &file.stop})
    {
        EXPECT_EQ(sound->format, 0u);
        EXPECT_EQ(sound->numSamples, 0u);
        EXPECT_EQ(sound->bytes, 0u);
        EXPECT_EQ(sound->gain, 1.0f);
    }
    // Both load simulations are stored even though this project configures neither and has no
    // exhaust loops. Sections are not left out when empty, so a reader can rely on their order.
    EXPECT_EQ(file.load.points.size(), 2u);
    EXPECT_EQ(file.fadeMaxTimeMs, 3000u);
    EXPECT_TRUE(file.exhaustLoops.empty());
    EXPECT_EQ(file.exhaustLoad.points.size(), 2u);
}

// Each case starts from a project that would export in mode 2 and spoils one thing, so the refusal
// can be put down to that change. A refusal consists of a false result, a warning with the mode,
// the reason in the log where there is one, and no file.
TEST_F(RuntimeFileExportTest, RefusedExportsWriteNothing)
{
    struct Case
    {
        const char* name;
        int mode;
        std::function<void(ProjectData&)> setup;
        const char* logged;
    };
    // The loop cases show that data must be present in the form the format names: a loop switched
    // to format 1 still has its PCM buffer but counts as empty. Waveform 5 and distortion type 9
    // lie one above the highest values that the full steady project exports successfully, 4 and 8.
    // The exhaust loop case shows that the secondary loops are checked too, not only the engine's.
    const Case cases[] = {
        {"fade time 0", 2, [](ProjectData& p) { p.fadeMaxTimeMs = 0; }, ""},
        {"no loops", 2, [](ProjectData& p) { p.engineLoops.loops.clear(); }, "\nNo loop data.\n"},
        {"a loop without data", 2, [](ProjectData& p) { p.engineLoops.loops[0].pcmData.reset(); },
         "\nNo loop data.\n"},
        {"a loop without samples", 2, [](ProjectData& p) { p.engineLoops.loops[0].numSamples = 0; },
         "\nNo loop data.\n"},
        {"an Ogg loop with PCM data only", 2, [](ProjectData& p) { p.engineLoops.loops[0].format = 1; },
         "\nNo loop data.\n"},
        {"no grains", 1, [](ProjectData&) {}, "\nInvalid granular data.\n"},
        // The project reader's default for a missing waveform name has no name in the table.
        {"an unnamed LFO waveform", 2, [](ProjectData& p) { p.load.waveform = 5; },
         "\nInvalid load simulation: unknown LFO waveform or distortion type.\n"},
        {"an unnamed distortion type", 2, [](ProjectData& p) { p.loadExhaust.highType = 9; },
         "\nInvalid load simulation: unknown LFO waveform or distortion type.\n"},
        // The reader sorts the load points and refuses loads without an order.
        {"an infinite load", 2, [](ProjectData& p) { p.load.loadPoints[1].load = INFINITY; },
         "\nInvalid load simulation: every load point needs a finite load.\n"},
        {"a load that is no number", 2, [](ProjectData& p) { p.loadExhaust.loadPoints[0].load = NAN; },
         "\nInvalid load simulation: every load point needs a finite load.\n"},
        {"an exhaust loop recorded at 0 RPM", 2,
         [](ProjectData& p) { p.exhaustLoops.loops.push_back(pcmLoop(0.0f, 1500.0f, 0.0f, {1, 2})); },
         "\nInvalid loop data: recorded RPM must be above 0.\n"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ProjectData project;
        project.fadeMaxTimeMs = 3000;
        project.engineLoops.loops.push_back(pcmLoop(800.0f, 1500.0f, 1000.0f, {1, 2}));
        c.setup(project);
        const std::string path = dir.file("refused.kvt");

        CapturedLog log;
        EXPECT_FALSE(exportRuntimeData(path, project, c.mode, false));
        EXPECT_EQ(log.logged, c.logged);
        EXPECT_EQ(log.warned, "No data to export mode=" + std::to_string(c.mode) + ".\n");
        EXPECT_EQ(log.errors, "");
        // The path is shared by all cases, so a file written by one of them would make the
        // following ones fail here as well.
        EXPECT_FALSE(pathExists(path));
    }

    // An empty path differs from the cases above: even the warning about missing data is absent,
    // although the project itself is valid.
    ProjectData project;
    project.fadeMaxTimeMs = 3000;
    project.engineLoops.loops.push_back(pcmLoop(800.0f, 1500.0f, 1000.0f, {1, 2}));
    CapturedLog log;
    EXPECT_FALSE(exportRuntimeData("", project, 2, false)) << "an empty path is refused silently";
    EXPECT_EQ(log.logged + log.warned + log.errors, "");
}

// 110 loops of 20 MB Ogg each make an image the reader could not read: refused with
// its size before anything is built or written (the loops claim their bytes; the
// image is only measured, so their buffers are never read).
TEST_F(RuntimeFileExportTest, AnImageTooLargeToReadIsRefusedBeforeWriting)
{
    ProjectData project;
    fillSteadyLoopProject(project);
    project.engineLoops.loops.clear();
    // The claimed payload is 110 * 20971520 = 2306867200 bytes, above the limit of 2147483648. 103
    // loops would already exceed it; 102 would stay just below with their payload alone.
    for (int i = 0; i < 110; ++i)
    {
        LoopData loop = oggLoop(800.0f + 10.0f * i, 1500.0f + 10.0f * i, 1000.0f + 10.0f * i, "O", 44100, 1.0f, 0.0f);
        // Only one byte is really held. Code that copied this payload before checking the total
        // size would read far outside the buffer, so the size check has to come first.
        loop.bytes = 20u << 20;
        project.engineLoops.loops.push_back(std::move(loop));
    }
    const std::string path = dir.file("car.kvt");
    // An existing file at the target makes the test stricter: the refusal must neither truncate
    // nor replace it.
    writeFileBytes(path, "previous export");

    CapturedLog log;
    EXPECT_FALSE(exportRuntimeData(path, project, 2, false));
    // Measured as exported: the export completed the load points first.
    const uint64_t size = measureKvtImage(2, project.acceleration, project.deceleration, project.engineLoops,
                                          project.start, project.startAlternative, project.stop, project.load,
                                          project.fadeMaxTimeMs, project.exhaustLoops, project.loadExhaust);
    // The payload alone is a lower bound. The exact size also includes headers and the other
    // sections, and is checked through the message below.
    EXPECT_GT(size, 110ull * (20u << 20));
    EXPECT_EQ(log.errors, withPath("exportData: Error: export file %p would hold " + std::to_string(size) +
                                       " bytes; a runtime file holds less than 2147483648.\n",
                                   path));
    EXPECT_EQ(readFileBytes(path), "previous export");
}

// Raw sound whose byte count is odd or disagrees with its sample count is written as
// the whole samples both hold, and reads back.
TEST_F(RuntimeFileExportTest, RawSoundIsWrittenAsWholeSamples)
{
    ProjectData project;
    fillSteadyLoopProject(project);
    // The smaller of the sample count and half the byte count, rounded down, wins. Here 9 / 2 = 4
    // is below 5, so 4 samples in 8 bytes are written; for the start sound the claimed 2 is below
    // 6 / 2 = 3, so 2 samples in 4 bytes remain.
    project.engineLoops.loops[0].bytes = 9;  // five samples held, an odd byte count
    project.start.numSamples = 2;            // three samples held, two claimed
    const std::string path = dir.file("car.kvt");
    ASSERT_TRUE(exportRuntimeData(path, project, 2, false));

    RuntimeData container;
    CapturedLog log;
    ASSERT_TRUE(importRuntimeData(path, container)) << log.errors;
    EXPECT_EQ(container.loops.loops[0].numSamples, 4u);
    EXPECT_EQ(container.loops.loops[0].bytes, 8u);
    EXPECT_EQ(container.start.numSamples, 2u);
    EXPECT_EQ(container.start.bytes, 4u);
    EXPECT_EQ(container.start.pcmData[1], 20);
}

TEST_F(RuntimeFileExportTest, VerboseExportListsTheCountsAndDumpsTheProject)
{
    ProjectData project;
    fillSteadyLoopProject(project);
    const std::string path = dir.file("verbose.kvt");

    std::string exported;
    {
        CapturedLog log;
        ASSERT_TRUE(exportRuntimeData(path, project, 2, true));
        exported = log.logged;
    }
    // The reference dump is taken after the export, when the project already contains the load
    // points that the export added. The first capture has ended by then, so each text holds the
    // output of one call.
    CapturedLog dump;
    project.dump();
    const std::string dumped = dump.logged;
    EXPECT_EQ(exported, "\nNumber engine loops = 2\nNumber exhaust loops = 1\nEXPORT:\n" + dumped +
                              withPath("Exporting to '%p' mode=2 version 17\n", path));
}

TEST_F(RuntimeFileExportTest, GranularRampStoresTheSpanOfItsGrains)
{
    ProjectData project;
    fillGranularProject(project);
    // A copy made before the export, so the expected samples do not depend on anything the export
    // might do to the project.
    const std::vector<int16_t> recording = project.acceleration.samples;
    const std::string path = dir.file("ramp.kvt");

    CapturedLog log;
    ASSERT_TRUE(exportRuntimeData(path, project, 1, false));
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(log.logged, withPath("\nExporting to '%p' mode=1 version 17\n", path));

    const std::string bytes = readFileBytes(path);
    const WalkedFile file = KvtWalker(bytes).walk();
    ASSERT_TRUE(file.ok);
    EXPECT_EQ(file.end, bytes.size());
    // The acceleration ramp stores 5999 - 1000 + 1 = 5000 samples instead of the 8000 recorded,
    // the deceleration ramp 1000 instead of 3000. The last ramp word is the deceleration
    // crossfade, written as the 0 it was given.
    const uint32_t header[14] = {0x6b767420, 17, 1, 44100, 5, 5000, 3, 20, 2, 1000, 2, 0, 0, 0};
    EXPECT_EQ(std::vector<uint32_t>(file.header, file.header + 14), std::vector<uint32_t>(header, header + 14));
    ASSERT_EQ(file.acceleration.grains.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        // The start of the first grain, 1000, is subtracted from every index. Samples and indices
        // must be shifted together, or each grain would play the wrong part of the recording.
        EXPECT_EQ(file.acceleration.grains[i].start, 1000 * i);
        EXPECT_EQ(file.acceleration.grains[i].end, 999 + 1000 * i);
        EXPECT_EQ(file.acceleration.grains[i].enable, i == 2 ? 0 : 1);
    }
    EXPECT_EQ(file.acceleration.sampleCount, 5000u);
    EXPECT_EQ(file.acceleration.samples, std::vector<int16_t>(recording.begin() + 1000, recording.begin() + 6000));
    EXPECT_EQ(file.acceleration.lengthMin, 1000);
    // The project sets no RPM range for the ramp; the stored limits match the lowest and highest
    // RPM of its grains.
    EXPECT_EQ(file.acceleration.rpmMin, 1000.0f);
    EXPECT_EQ(file.acceleration.rpmMax, 1400.0f);

    RuntimeData container;
    ASSERT_EQ(readImage(container, bytes), bytes.size());
    const GranularSynthesisRuntimeSettings& acc = container.acceleration;
    EXPECT_EQ(acc.rampType, 0);
    EXPECT_EQ(acc.windowSize, 3);
    EXPECT_EQ(acc.crossfade, 20);
    EXPECT_EQ(acc.samples, file.acceleration.samples) << "the read ramp begins at the first grain";
    ASSERT_EQ(acc.grains.size(), 5u);
    EXPECT_EQ(acc.grains[0].wavStartIndex, 0);
    EXPECT_EQ(acc.grains[4].wavEndIndex, 4999);
    EXPECT_FALSE(acc.grains[2].enable);
    EXPECT_EQ(acc.grains[3].rpm, 1300.0f);

    const GranularSynthesisRuntimeSettings& dec = container.deceleration;
    EXPECT_EQ(dec.rampType, 1);
    EXPECT_EQ(dec.windowSize, 2);
    // The substitution happens on reading, since the header checked above holds 0. A crossfade of
    // 0 therefore does not survive a round trip.
    EXPECT_EQ(dec.crossfade, 20) << "a stored crossfade of 0 reads as 20";
    EXPECT_EQ(dec.samples.size(), 1000u);
    // The second deceleration grain began at sample 1000 and the span at 500, so it now begins at
    // 500.
    EXPECT_EQ(dec.grains[1].wavStartIndex, 500);
}

TEST_F(RuntimeFileExportTest, RampWhoseGrainsLeftItsRecordingIsRefused)
{
    ProjectData project;
    fillGranularProject(project);
    // A shorter recording loaded after the extraction keeps the grains.
    project.acceleration.samples.resize(3000);
    const std::string path = dir.file("ramp.kvt");

    CapturedLog log;
    EXPECT_FALSE(exportRuntimeData(path, project, 1, false));
    EXPECT_EQ(log.errors, withPath("exportData: Error: ACC grains outside the ramp samples in export file %p.\n", path));
    EXPECT_FALSE(pathExists(path));
}

TEST_F(RuntimeFileExportTest, SteadyLoopProjectSurvivesTheRoundTrip)
{
    ProjectData project;
    fillSteadyLoopProject(project);
    const std::string path = dir.file("round.kvt");
    {
        CapturedLog quiet;
        ASSERT_TRUE(exportRuntimeData(path, project, 2, false));
    }

    RuntimeData container;
    CapturedLog log;
    ASSERT_TRUE(importRuntimeData(path, container));
    EXPECT_EQ(log.errors, "");
    // The project holds four raw recordings: one engine loop, one exhaust loop, the start and the
    // stop sound. Two warnings are expected, so the import does not warn once for each of them.
    EXPECT_EQ(log.warned, "Warning (performance): KVT contains raw audio format.\n"
                          "Warning (performance): KVT contains raw audio format.\n");

    // A failed ASSERT inside a lambda returns from the lambda only; the test goes on with the next
    // comparison. It still keeps the indexing and memcmp below it from running on mismatched lists
    // or a null buffer.
    auto expectSameLoops = [](const SteadyLoopRuntimeSettings& read, const SteadyLoopRuntimeSettings& written) {
        ASSERT_EQ(read.loops.size(), written.loops.size());
        for (size_t i = 0; i < read.loops.size(); ++i)
        {
            SCOPED_TRACE(i);
            const LoopData& a = read.loops[i];
            const LoopData& b = written.loops[i];
            EXPECT_EQ(a.gain, b.gain);
            EXPECT_EQ(a.rpmMin, b.rpmMin);
            EXPECT_EQ(a.rpmMax, b.rpmMax);
            EXPECT_EQ(a.rpmRoot, b.rpmRoot);
            EXPECT_EQ(a.curveAlpha, b.curveAlpha);
            EXPECT_EQ(a.format, b.format);
            EXPECT_EQ(a.numSamples, b.numSamples);
            EXPECT_EQ(a.bytes, b.bytes);
            // The format decides which of the two buffers is filled. The cast is needed because
            // the branches of the conditional have unrelated pointer types and need void pointer
            // as their common type.
            const void* readData = a.format == 1 ? static_cast<const void*>(a.oggData.get()) : a.pcmData.get();
            const void* writtenData = b.format == 1 ? static_cast<const void*>(b.oggData.get()) : b.pcmData.get();
            ASSERT_NE(readData, nullptr);
            EXPECT_EQ(std::memcmp(readData, writtenData, a.bytes), 0);
        }
    };
    expectSameLoops(container.loops, project.engineLoops);
    expectSameLoops(container.exhaustLoops, project.exhaustLoops);

    auto expectSameSound = [](const StaticSoundRuntimeSettings& read, const StaticSoundRuntimeSettings& written) {
        EXPECT_EQ(read.format, written.format);
        EXPECT_EQ(read.numSamples, written.numSamples);
        EXPECT_EQ(read.bytes, written.bytes);
        const void* readData = read.format == 1 ? static_cast<const void*>(read.oggData.get()) : read.pcmData.get();
        const void* writtenData =
            written.format == 1 ? static_cast<const void*>(written.oggData.get()) : written.pcmData.get();
        ASSERT_NE(readData, nullptr);
        EXPECT_EQ(std::memcmp(readData, writtenData, read.bytes), 0);
        EXPECT_EQ(read.gain, written.gain);
        EXPECT_EQ(read.fadeMs, written.fadeMs);
        EXPECT_EQ(read.rpm, written.rpm);
        EXPECT_EQ(read.useEqualPowerFade, written.useEqualPowerFade);
    };
    expectSameSound(container.start, project.start);
    expectSameSound(container.startAlternative, project.startAlternative);
    expectSameSound(container.stop, project.stop);
    EXPECT_EQ(container.fadeMaxTimeMs, 2500);

    auto expectSameLoad = [](const LoadSimulationRuntimeSettings& read, const LoadSimulationRuntimeSettings& written) {
        // The two gains are compared with a tolerance because the file stores them in decibels:
        // 0.5 becomes about -6.02 dB and is converted back on reading. The other floats are stored
        // as they are and must match exactly.
        EXPECT_NEAR(read.inputGain, written.inputGain, 1e-5);
        EXPECT_NEAR(read.outputGain, written.outputGain, 1e-5);
        EXPECT_EQ(read.distortionBeforeEqualizer, written.distortionBeforeEqualizer);
        EXPECT_EQ(read.invertWet, written.invertWet);
        EXPECT_EQ(read.lowMaxFrequency, written.lowMaxFrequency);
        EXPECT_EQ(read.midMaxFrequency, written.midMaxFrequency);
        EXPECT_EQ(read.lowType, written.lowType);
        EXPECT_EQ(read.midType, written.midType);
        EXPECT_EQ(read.highType, written.highType);
        // Compared with true instead of the written value: a load simulation read from a file is
        // expected to have its LFO enabled.
        EXPECT_TRUE(read.lfoEnabled);
        EXPECT_EQ(read.waveform, written.waveform);
        EXPECT_EQ(read.harmonic, written.harmonic);
        EXPECT_EQ(read.fadeStartRpm, written.fadeStartRpm);
        EXPECT_EQ(read.fadeEndRpm, written.fadeEndRpm);
        EXPECT_EQ(read.fadeMinScale, written.fadeMinScale);
        // For the exhaust this holds because the export added the boundary points to the project
        // itself, not to a private copy; both sides have three points.
        ASSERT_EQ(read.loadPoints.size(), written.loadPoints.size());
        for (size_t i = 0; i < read.loadPoints.size(); ++i)
        {
            SCOPED_TRACE(i);
            const LoadPoint& a = read.loadPoints[i];
            const LoadPoint& b = written.loadPoints[i];
            EXPECT_EQ(a.load, b.load);
            EXPECT_EQ(a.wet, b.wet);
            EXPECT_EQ(a.dry, b.dry);
            EXPECT_EQ(a.gainDb, b.gainDb);
            EXPECT_EQ(a.driveLow, b.driveLow);
            EXPECT_EQ(a.driveMid, b.driveMid);
            EXPECT_EQ(a.driveHigh, b.driveHigh);
            EXPECT_EQ(a.lfoAmplitudeDb, b.lfoAmplitudeDb);
            EXPECT_EQ(a.lfoOffsetDb, b.lfoOffsetDb);
            ASSERT_EQ(a.bands.size(), b.bands.size());
            for (size_t k = 0; k < a.bands.size(); ++k)
            {
                EXPECT_EQ(a.bands[k].frequency, b.bands[k].frequency);
                EXPECT_EQ(a.bands[k].gain, b.bands[k].gain);
                EXPECT_EQ(a.bands[k].quality, b.bands[k].quality);
            }
        }
    };
    expectSameLoad(container.load, project.load);
    expectSameLoad(container.exhaustLoad, project.loadExhaust);

    // The export completed the exhaust points with flat boundary points of the same bands.
    const std::vector<LoadPoint>& exhaust = container.exhaustLoad.loadPoints;
    // The project defined one point at 0.5. This assertion stands in the test body, so it does
    // stop the test before the indexing below.
    ASSERT_EQ(exhaust.size(), 3u);
    EXPECT_EQ(exhaust[0].load, 0.0f);
    EXPECT_EQ(exhaust[2].load, 1.0f);
    // The point at 0.5 has a gain of 5 in its second band. The boundary points keep that band's
    // frequency and quality but have gain 0.
    for (const LoadPoint* boundary : {&exhaust[0], &exhaust[2]})
    {
        ASSERT_EQ(boundary->bands.size(), 2u);
        EXPECT_EQ(boundary->bands[1].frequency, 1000.0f);
        EXPECT_EQ(boundary->bands[1].quality, 1.2f);
        EXPECT_EQ(boundary->bands[1].gain, 0.0f);
    }
}

// The plain reader of the fixtures and our reader must see the same file.
TEST_F(RuntimeFileExportTest, IndependentReaderAgreesWithTheReader)
{
    ProjectData steady;
    fillSteadyLoopProject(steady);
    ProjectData granular;
    fillGranularProject(granular);
    // Adds an exhaust loop to a granular project, to cover a file that carries ramps and loops at
    // once.
    granular.exhaustLoops.loops.push_back(pcmLoop(900.0f, 2000.0f, 1200.0f, {7, -7, 9}, 0.8f, 0.1f));
    CapturedLog quiet;
    // The images are built in memory without exportRuntimeData, so the test has to run the export
    // check on each project itself before building.
    ASSERT_TRUE(checkExportData(steady, 2, false));
    ASSERT_TRUE(checkExportData(granular, 1, false));
    const std::vector<uint8_t> images[] = {
        buildKvtImage(2, steady.acceleration, steady.deceleration, steady.engineLoops, steady.start,
                      steady.startAlternative, steady.stop, steady.load, steady.fadeMaxTimeMs, steady.exhaustLoops,
                      steady.loadExhaust),
        buildKvtImage(1, granular.acceleration, granular.deceleration, granular.engineLoops, granular.start,
                      granular.startAlternative, granular.stop, granular.load, granular.fadeMaxTimeMs,
                      granular.exhaustLoops, granular.loadExhaust),
    };

    for (const std::vector<uint8_t>& image : images)
    {
        const std::string bytes(image.begin(), image.end());
        const WalkedFile walked = KvtWalker(bytes).walk();
        ASSERT_TRUE(walked.ok);
        EXPECT_EQ(walked.end, bytes.size());
        RuntimeData read;
        ASSERT_EQ(readImage(read, bytes), bytes.size());
        SCOPED_TRACE(walked.header[2] == 1 ? "granular" : "steady loop");

        const KvtHeader& h = read.header;
        // Lists the reader's named fields in the order of the file, so that the header can be
        // compared with the walker's 14 plain words. The order here must follow the layout.
        const uint32_t header[14] = {h.magic,         h.version,        h.type,           h.sampleRate,
                                     h.accGrainCount, h.accSampleCount, h.accWindowSize,  h.accCrossfade,
                                     h.decGrainCount, h.decSampleCount, h.decWindowSize,  h.decCrossfade,
                                     h.loopCount,     h.exhaustLoopCount};
        EXPECT_EQ(std::vector<uint32_t>(header, header + 14), std::vector<uint32_t>(walked.header, walked.header + 14));

        auto expectLoops = [](const std::vector<WalkedLoop>& walkedLoops, const SteadyLoopRuntimeSettings& loops) {
            ASSERT_EQ(walkedLoops.size(), loops.loops.size());
            for (size_t i = 0; i < walkedLoops.size(); ++i)
            {
                const WalkedLoop& w = walkedLoops[i];
                const LoopData& l = loops.loops[i];
                EXPECT_EQ(w.gain, l.gain);
                EXPECT_EQ(w.rpmMin, l.rpmMin);
                EXPECT_EQ(w.rpmMax, l.rpmMax);
                EXPECT_EQ(w.rpmRoot, l.rpmRoot);
                EXPECT_EQ(w.curveAlpha, l.curveAlpha);
                EXPECT_EQ(static_cast<int>(w.format), l.format);
                EXPECT_EQ(w.numSamples, l.numSamples);
                EXPECT_EQ(w.bytes, l.bytes);
            }
        };
        expectLoops(walked.loops, read.loops);
        expectLoops(walked.exhaustLoops, read.exhaustLoops);

        // These comparisons matter for the granular image; the steady-loop project has no ramp
        // samples and no grains, so the loop over the grains does nothing there.
        EXPECT_EQ(walked.acceleration.samples, read.acceleration.samples);
        EXPECT_EQ(walked.deceleration.samples, read.deceleration.samples);
        EXPECT_EQ(walked.acceleration.grains.size(), read.acceleration.grains.size());
        for (size_t i = 0; i < walked.acceleration.grains.size(); ++i)
        {
            EXPECT_EQ(walked.acceleration.grains[i].start, read.acceleration.grains[i].wavStartIndex);
            EXPECT_EQ(walked.acceleration.grains[i].end, read.acceleration.grains[i].wavEndIndex);
        }
        for (auto [w, s] : {std::pair{&walked.start, &read.start}, std::pair{&walked.startAlternative,
                                                                              &read.startAlternative},
                            std::pair{&walked.stop, &read.stop}})
        {
            EXPECT_EQ(w->numSamples, s->numSamples);
            EXPECT_EQ(w->bytes, s->bytes);
            EXPECT_EQ(w->gain, s->gain);
            EXPECT_EQ(w->fadeMs, s->fadeMs);
        }
        EXPECT_EQ(static_cast<int>(walked.fadeMaxTimeMs), read.fadeMaxTimeMs);

        for (auto [w, l] : {std::pair{&walked.load, &read.load}, std::pair{&walked.exhaustLoad, &read.exhaustLoad}})
        {
            // The walker returns the decibels as stored, the reader the linear gain, so the latter
            // is converted: a gain of 2 gives about 6.02 dB. The tolerance covers the rounding of
            // both conversions.
            EXPECT_NEAR(w->inputGainDb, 20.0f * std::log10(l->inputGain), 1e-4);
            EXPECT_NEAR(w->outputGainDb, 20.0f * std::log10(l->outputGain), 1e-4);
            EXPECT_EQ(w->types[0], l->lowType);
            EXPECT_EQ(w->types[1], l->midType);
            EXPECT_EQ(w->types[2], l->highType);
            EXPECT_EQ(w->waveform, l->waveform);
            EXPECT_EQ(w->harmonic, l->harmonic);
            EXPECT_EQ(w->fadeMinScale, l->fadeMinScale);
            ASSERT_EQ(w->points.size(), l->loadPoints.size());
            for (size_t i = 0; i < w->points.size(); ++i)
            {
                EXPECT_EQ(w->points[i].load, l->loadPoints[i].load);
                EXPECT_EQ(w->points[i].dry, l->loadPoints[i].dry);
                EXPECT_EQ(w->points[i].bands.size(), l->loadPoints[i].bands.size());
            }
        }
    }
}

TEST_F(RuntimeFileExportTest, OutputThatCannotBeOpenedIsReported)
{
    ProjectData project;
    fillSteadyLoopProject(project);
    // Neither folder exists and the export creates none. As the temporary file belongs beside the
    // target, opening it already fails.
    const std::string path = dir.file("missing/folder/car.kvt");

    CapturedLog log;
    EXPECT_FALSE(exportRuntimeData(path, project, 2, false));
    EXPECT_EQ(log.errors, withPath("Error: AtomicFileWriter::open: Cannot create a temporary file beside '%p': No "
                                   "such file or directory.\nexportData: Error in export file %p.\n",
                                   path));
    // The line about exporting is a report of success: it is absent after a failed open as well as
    // after a failed write.
    EXPECT_FALSE(log.hasLog("Exporting to"));
}


TEST_F(RuntimeFileExportTest, FailedWriteKeepsTheOldFileAndLeavesNoPartialFile)
{
    ProjectData project;
    fillSteadyLoopProject(project);
    // 4096 samples take 8192 bytes, well above the 1024 allowed below, so the write is certain to
    // hit the limit.
    project.engineLoops.loops[0] = pcmLoop(800.0f, 1500.0f, 1000.0f, countingSamples(4096));
    const std::string path = dir.file("car.kvt");
    writeFileBytes(path, "previous export");

    CapturedLog log;
    // Starts as true so that the check below can pass only if the export really returned false.
    bool exported = true;
    {
        // The limit is confined to this block, so the checks and the second export that follow run
        // without it.
        FileSizeLimit limit(1024);
        exported = exportRuntimeData(path, project, 2, false);
    }
    EXPECT_FALSE(exported);
    EXPECT_EQ(log.errors, withPath("Error: AtomicFileWriter::write: Cannot write '%p': File too large.\nexportData: "
                                   "Error writing export file %p.\n",
                                   path));
    EXPECT_FALSE(log.hasLog("Exporting to"));
    EXPECT_EQ(readFileBytes(path), "previous export");
    // Listing the directory finds a leftover under any name, so the test need not know how
    // temporary files are named.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"car.kvt"}) << "no temporary file stays behind";

    // Without the limit the same export replaces the old file.
    ASSERT_TRUE(exportRuntimeData(path, project, 2, false));
    // Reading back 4096 samples proves that the new file took the old one's place, and that the
    // earlier failure came from the limit and not from the project.
    RuntimeData container;
    ASSERT_TRUE(importRuntimeData(path, container));
    EXPECT_EQ(container.loops.loops[0].numSamples, 4096u);
}
