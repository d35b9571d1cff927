#include "synthesis/RuntimeFile.h"

#include "KvtFixtures.h"
#include "RecordingFixtures.h"

#include "support/CapturedLog.h"
#include "support/NativeLoader.h"
#include "support/TestSupport.h"
#include "synthesis/ProjectData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

namespace
{
const char* const kImagePath = "image.kvt";

// Reads a file image from an exactly sized heap buffer, so that the sanitizer sees any
// read past its end.
uint32_t readImage(RuntimeData& container, const std::string& bytes)
{
    std::vector<uint8_t> copy(bytes.begin(), bytes.end());
    return readKvtFile(container, kImagePath, copy.data(), static_cast<uint32_t>(copy.size()));
}

std::string withImagePath(const std::string& text)
{
    return withPath(text, kImagePath);
}

// The elapsed time of a read is not reproducible.
std::string withoutTiming(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"(\(\d+\.\d\d ms\))"), "(T ms)");
}

std::string exportImage(int mode, ProjectData& project)
{
    CapturedLog quiet;
    EXPECT_TRUE(checkExportData(project, mode, false));
    const std::vector<uint8_t> image =
        buildKvtImage(mode, project.acceleration, project.deceleration, project.engineLoops, project.start,
                      project.startAlternative, project.stop, project.load, project.fadeMaxTimeMs,
                      project.exhaustLoops, project.loadExhaust);
    return std::string(image.begin(), image.end());
}

LoopData pcmLoop(float rpmMin, float rpmMax, float rpmRoot, uint32_t count)
{
    LoopData loop;
    loop.rpmMin = rpmMin;
    loop.rpmMax = rpmMax;
    loop.rpmRoot = rpmRoot;
    loop.numSamples = count;
    loop.bytes = count * 2;
    loop.pcmData.reset(new int16_t[count]());
    return loop;
}

// A granular file whose acceleration ramp holds two grains over ten samples.
KvtFileParts granularFile(const KvtRampFields& acc)
{
    KvtFileParts parts = kvtSteadyLoopFile(17);
    parts.header.type = 1;
    parts.header.loopCount = 0;
    parts.loops.clear();
    parts.header.accGrainCount = static_cast<uint32_t>(acc.grains.size());
    parts.header.accSampleCount = static_cast<uint32_t>(acc.samples.size());
    parts.header.accWindowSize = 2;
    parts.ramps = kvtRampSection(acc);
    return parts;
}

KvtRampFields twoGrainRamp()
{
    KvtRampFields ramp;
    ramp.grains = {{1000.0f, 0, 4, 1}, {1100.0f, 5, 9, 1}};
    ramp.lengthMin = 5;
    ramp.lengthMax = 5;
    ramp.rpmMin = 1000.0f;
    ramp.rpmMax = 1100.0f;
    ramp.samples = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    return ramp;
}

class RuntimeFileReadTest : public ::testing::Test
{
protected:
    void SetUp() override { registerNativeLoaderOnce(); }
    TempDir dir;
};
} // namespace

// Older files: no loop gain before 15, no curve before 17, no alternative start sound
// and one fade block for start and stop before 16.
TEST_F(RuntimeFileReadTest, OlderVersionsRead)
{
    struct Case
    {
        uint32_t version;
        float loopGain;
        uint32_t flagWord;  // versions 14 and 15 take its low byte
        bool equalPower;
    };
    for (const Case& c : {Case{14, 1.0f, 0x0101, true}, Case{15, 0.5f, 0x0100, false}, Case{16, 0.5f, 0, true}})
    {
        SCOPED_TRACE(c.version);
        KvtFileParts parts = kvtSteadyLoopFile(c.version);
        KvtLoopFields loop;
        loop.gain = 0.5f;
        parts.loops = kvtLoopRecord(c.version, loop);
        KvtSoundFields start;
        start.gain = 0.9f;
        start.fadeMs = 111;
        start.rpm = 222;
        start.equalPower = 1;
        parts.start = kvtSoundSection(c.version, start);
        KvtSoundFields alternative;
        alternative.gain = 0.7f;
        if (c.version >= 16)
            parts.startAlternative = kvtSoundSection(c.version, alternative);
        else
            parts.settings = le32(40) + le32(30) + le32(1234) + le32(c.flagWord) + le32(2750);
        const std::string bytes = parts.bytes();

        RuntimeData container;
        CapturedLog log;
        ASSERT_EQ(readImage(container, bytes), bytes.size()) << log.errors;
        EXPECT_EQ(withoutTiming(log.logged), withImagePath("%p version " + std::to_string(c.version) + " (T ms)\n"));
        ASSERT_EQ(container.loops.loops.size(), 1u);
        EXPECT_EQ(container.loops.loops[0].gain, c.loopGain);
        EXPECT_EQ(container.loops.loops[0].curveAlpha, 0.0f);
        EXPECT_EQ(container.start.gain, 0.9f);
        if (c.version >= 16)
        {
            EXPECT_EQ(container.startAlternative.gain, 0.7f);
            EXPECT_EQ(container.start.fadeMs, 111);
            EXPECT_EQ(container.start.rpm, 222);
            EXPECT_EQ(container.stop.fadeMs, 0);
            EXPECT_EQ(container.fadeMaxTimeMs, 3000);
        }
        else
        {
            EXPECT_EQ(container.startAlternative.gain, 1.0f) << "no alternative start sound";
            EXPECT_EQ(container.stop.fadeMs, 40);
            EXPECT_EQ(container.start.fadeMs, 30);
            EXPECT_EQ(container.start.rpm, 1234);
            EXPECT_EQ(container.stop.rpm, 1234);
            EXPECT_EQ(container.fadeMaxTimeMs, 2750);
        }
        EXPECT_EQ(container.start.useEqualPowerFade, c.equalPower);
    }
}

TEST_F(RuntimeFileReadTest, HeaderRefusals)
{
    const std::string valid = kvtSteadyLoopFile().bytes();
    std::string badMagic = valid;
    badMagic[0] = 'X';
    KvtFileParts v13 = kvtSteadyLoopFile();
    v13.header.version = 13;
    KvtFileParts v18 = kvtSteadyLoopFile();
    v18.header.version = 18;
    const struct
    {
        std::string bytes;
        const char* error;
    } cases[] = {
        {"", "Error: '%p' is not a KVT file.\n"},
        {valid.substr(0, 55), "Error: '%p' is not a KVT file.\n"},
        {badMagic, "Error: '%p' is not a KVT file.\n"},
        {v13.bytes(), "Error: '%p' has invalid kvt version 13 (<14 >17).\n"},
        {v18.bytes(), "Error: '%p' has invalid kvt version 18 (<14 >17).\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.error);
        RuntimeData container;
        CapturedLog log;
        EXPECT_EQ(readImage(container, c.bytes), 0u);
        EXPECT_EQ(log.errors, withImagePath(c.error));
        EXPECT_EQ(log.logged, "");
    }
}

TEST_F(RuntimeFileReadTest, HeaderOnlyFileIsEmptyUnlessItsHeaderPromisesSections)
{
    KvtHeader empty = kvtHeader(17, 2);
    RuntimeData container;
    CapturedLog log;
    EXPECT_EQ(readImage(container, kvtHeaderBytes(empty)), 56u);
    EXPECT_EQ(log.errors, "");
    EXPECT_TRUE(container.loops.loops.empty());

    KvtHeader promising = empty;
    promising.loopCount = 1;
    RuntimeData refused;
    CapturedLog refusal;
    EXPECT_EQ(readImage(refused, kvtHeaderBytes(promising)), 0u);
    EXPECT_EQ(refusal.errors, withImagePath("loadKvt:SteadyLoopRuntimeSettings: 1 loops do not fit in the file\n"
                                            "Error reading loops data.\nError import '%p'.\n"));
}

TEST_F(RuntimeFileReadTest, LoopLongerThanTheLimitFailsTheImport)
{
    const std::string path = dir.file("long.kvt");
    KvtFileParts parts = kvtSteadyLoopFile();
    KvtLoopFields loop;
    loop.numSamples = 524288;
    loop.bytes = 524288 * 2;
    loop.data = std::string(loop.bytes, '\0');
    parts.loops = kvtLoopRecord(17, loop);
    writeFileBytes(path, parts.bytes());

    RuntimeData container;
    CapturedLog log;
    EXPECT_FALSE(importRuntimeData(path, container));
    EXPECT_EQ(log.warned, "Error: KVT contains audio with too many samples. 524288 (Max num samples=524287)\n");
    EXPECT_EQ(log.errors, withPath("Error reading loops data.\nError import '%p'.\nError reading file '%p'.\n", path));
    EXPECT_FALSE(log.hasLog("Import"));

    loop.numSamples = 524287;
    loop.bytes = 524287 * 2;
    loop.data.resize(loop.bytes);
    parts.loops = kvtLoopRecord(17, loop);
    writeFileBytes(path, parts.bytes());
    RuntimeData longest;
    EXPECT_TRUE(importRuntimeData(path, longest)) << "the limit itself is allowed";
}

TEST_F(RuntimeFileReadTest, TrailingBytesFailTheImport)
{
    const std::string path = dir.file("trailing.kvt");
    const std::string bytes = kvtSteadyLoopFile().bytes() + "x";
    writeFileBytes(path, bytes);

    RuntimeData container;
    CapturedLog log;
    EXPECT_FALSE(importRuntimeData(path, container));
    EXPECT_EQ(log.errors, withPath("Error reading file '%p'.\n", path));

    RuntimeData image;
    EXPECT_EQ(readImage(image, bytes), bytes.size() - 1) << "the reader stops at the end of the layout";
}

TEST_F(RuntimeFileReadTest, UnreadableOrEmptyFileFailsTheImport)
{
    RuntimeData container;
    CapturedLog log;
    EXPECT_FALSE(importRuntimeData(dir.file("missing.kvt"), container));
    EXPECT_EQ(log.errors, withPath("Error loading file '%p'.\n", dir.file("missing.kvt")));

    // An empty file consumes as many bytes as it holds, none, and is still no runtime file.
    const std::string empty = dir.file("empty.kvt");
    writeFileBytes(empty, "");
    CapturedLog emptyLog;
    EXPECT_FALSE(importRuntimeData(empty, container));
    EXPECT_EQ(emptyLog.errors,
              withPath("Error: '%p' is not a KVT file.\nError reading file '%p'.\n", empty));
    EXPECT_EQ(emptyLog.logged, "");
}

// Every cut of a valid file fails cleanly, with no read past the cut.
TEST_F(RuntimeFileReadTest, EveryTruncationOfAValidFileFails)
{
    ProjectData steady;
    steady.fadeMaxTimeMs = 3000;
    steady.engineLoops.loops.push_back(pcmLoop(800.0f, 1500.0f, 1000.0f, 3));
    steady.engineLoops.loops.push_back(pcmLoop(1400.0f, 2500.0f, 2000.0f, 2));
    steady.exhaustLoops.loops.push_back(pcmLoop(900.0f, 2000.0f, 1200.0f, 2));
    steady.start.format = 1;
    steady.start.numSamples = 10;
    steady.start.bytes = 3;
    steady.start.oggData.reset(new uint8_t[3]{'O', 'g', 'g'});
    steady.load.setLoadPointEqualizer(0.5f, {{100.0f, 2.0f, 0.7f}});

    ProjectData granular;
    granular.fadeMaxTimeMs = 3000;
    granular.acceleration.samples.assign(40, 5);
    granular.acceleration.grains = {{10, 19, 1000.0f, true}, {20, 29, 1100.0f, true}};
    granular.acceleration.grainLengthMin = 10;
    granular.acceleration.crossfade = 2;
    granular.acceleration.windowSize = 1;
    granular.deceleration.samples.assign(10, 3);
    granular.deceleration.grains = {{0, 4, 1100.0f, true}, {5, 9, 1000.0f, true}};

    for (auto [name, bytes] : {std::pair{"steady loop", exportImage(2, steady)},
                               std::pair{"granular", exportImage(1, granular)}})
    {
        SCOPED_TRACE(name);
        {
            RuntimeData whole;
            CapturedLog quiet;
            ASSERT_EQ(readImage(whole, bytes), bytes.size()) << quiet.errors;
        }
        for (size_t length = 0; length < bytes.size(); ++length)
        {
            RuntimeData container;
            CapturedLog log;
            ASSERT_EQ(readImage(container, bytes.substr(0, length)), 0u) << "cut at " << length;
            ASSERT_NE(log.errors, "") << "cut at " << length;
        }
    }
}

// Hostile contents, each refused with a message that names what is wrong.
TEST_F(RuntimeFileReadTest, HostileContentsAreRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    auto loopWith = [](std::function<void(KvtLoopFields&)> change) {
        return [change](KvtFileParts& parts) {
            KvtLoopFields loop;
            change(loop);
            parts.loops = kvtLoopRecord(17, loop);
        };
    };
    auto loadWith = [](std::function<void(KvtLoadFields&)> change) {
        return [change](KvtFileParts& parts) {
            KvtLoadFields load;
            change(load);
            parts.load = kvtLoadSection(load);
        };
    };
    auto rampWith = [](std::function<void(KvtRampFields&)> change) {
        return [change](KvtFileParts& parts) {
            KvtRampFields ramp = twoGrainRamp();
            change(ramp);
            parts = granularFile(ramp);
        };
    };
    const std::vector<KvtPointFields> twoBandPoints = [] {
        KvtPointFields low;
        low.bands = {{100.0f, 1.0f, 0.7f}, {1000.0f, 2.0f, 0.7f}};
        KvtPointFields high = low;
        high.load = 1.0f;
        return std::vector<KvtPointFields>{low, high};
    }();

    struct Case
    {
        const char* name;
        std::function<void(KvtFileParts&)> change;
        std::string errors;  // before "Error import '%p'.\n"
        std::string warnings = "";
    };
    const std::string rawWarning = "Warning (performance): KVT contains raw audio format.\n";
    const std::vector<Case> cases = {
        {"loop count beyond the file", [](KvtFileParts& p) { p.header.loopCount = 0xFFFFFFFF; },
         "loadKvt:SteadyLoopRuntimeSettings: 4294967295 loops do not fit in the file\nError reading loops data.\n"},
        {"raw loop bytes that are not its samples", loopWith([](KvtLoopFields& l) {
             l.bytes = 6;
             l.data.resize(6);
         }),
         "loadKvt:SteadyLoopRuntimeSettings: raw audio of 4 samples holds 6 bytes\nError reading loops data.\n",
         rawWarning},
        {"loop of 2^31 samples", loopWith([](KvtLoopFields& l) {
             l.numSamples = 0x80000000u;
             l.bytes = 0;
             l.data.clear();
         }),
         "Error reading loops data.\n",
         "Error: KVT contains audio with too many samples. -2147483648 (Max num samples=524287)\n"},
        {"loop data beyond the file", loopWith([](KvtLoopFields& l) {
             l.format = 1;
             l.bytes = 0x7FFFFFFF;
             l.data = "OggS";
         }),
         "loadKvt:SteadyLoopRuntimeSettings: 2147483647 data bytes do not fit in the file\nError reading loops "
         "data.\n"},
        {"loop format 2", loopWith([](KvtLoopFields& l) { l.format = 2; }),
         "loadKvt:SteadyLoopRuntimeSettings: invalid data format 2\nError reading loops data.\n"},
        {"loop rpmRoot 0", loopWith([](KvtLoopFields& l) { l.rpmRoot = 0.0f; }),
         "loadKvt:SteadyLoopRuntimeSettings: invalid rpmRoot 0.00\nError reading loops data.\n", rawWarning},
        {"negative loop rpmRoot", loopWith([](KvtLoopFields& l) { l.rpmRoot = -1000.0f; }),
         "loadKvt:SteadyLoopRuntimeSettings: invalid rpmRoot -1000.00\nError reading loops data.\n", rawWarning},
        {"loop rpmRoot NaN", loopWith([nan](KvtLoopFields& l) { l.rpmRoot = nan; }),
         "loadKvt:SteadyLoopRuntimeSettings: invalid rpmRoot nan\nError reading loops data.\n", rawWarning},
        {"infinite loop rpmRoot", loopWith([infinity](KvtLoopFields& l) { l.rpmRoot = infinity; }),
         "loadKvt:SteadyLoopRuntimeSettings: invalid rpmRoot inf\nError reading loops data.\n", rawWarning},
        {"loop rpmMin NaN and rpmMax infinite", loopWith([nan, infinity](KvtLoopFields& l) {
             l.rpmMin = nan;
             l.rpmMax = infinity;
         }),
         "Error: loadKvt:SteadyLoopRuntimeSettings: Loop 1: RPM Min=nan is not a number from 0 to 100000.\n"
         "Error reading loops data.\n",
         rawWarning},
        {"loop rpmMax infinite", loopWith([infinity](KvtLoopFields& l) { l.rpmMax = infinity; }),
         "Error: loadKvt:SteadyLoopRuntimeSettings: Loop 1: RPM Max=inf is not a number from 0 to 100000.\n"
         "Error reading loops data.\n",
         rawWarning},
        {"loop rpmMax a typo of 25000000", loopWith([](KvtLoopFields& l) { l.rpmMax = 25000000.0f; }),
         "Error: loadKvt:SteadyLoopRuntimeSettings: Loop 1: RPM Max=25000000 is not a number from 0 to 100000.\n"
         "Error reading loops data.\n",
         rawWarning},
        {"negative loop rpmMin", loopWith([](KvtLoopFields& l) { l.rpmMin = -1000000000.0f; }),
         "Error: loadKvt:SteadyLoopRuntimeSettings: Loop 1: RPM Min=-1000000000 is not a number from 0 to "
         "100000.\nError reading loops data.\n",
         rawWarning},
        {"start sound format 7",
         [](KvtFileParts& p) {
             KvtSoundFields sound;
             sound.format = 7;
             p.start = kvtSoundSection(17, sound);
         },
         "loadKvt:StaticSoundRuntimeSettings: invalid data format 7\nError start sound data.\n", rawWarning},
        {"alternative start data beyond the file",
         [](KvtFileParts& p) {
             KvtSoundFields sound;
             sound.format = 1;
             sound.bytes = 1000;
             p.startAlternative = kvtSoundSection(17, sound);
         },
         "loadKvt:StaticSoundRuntimeSettings: 1000 data bytes do not fit in the file\nError start alternative "
         "sound data.\n",
         rawWarning},
        {"raw stop sound of odd size",
         [](KvtFileParts& p) {
             KvtSoundFields sound;
             sound.numSamples = 3;
             sound.bytes = 4;
             sound.data = "abcd";
             p.stop = kvtSoundSection(17, sound);
         },
         "loadKvt:StaticSoundRuntimeSettings: raw audio of 3 samples holds 4 bytes\nError stop sound data.\n",
         rawWarning},
        {"raw stop sound whose byte size needs 33 bits",
         [](KvtFileParts& p) {
             KvtSoundFields sound;
             sound.numSamples = 0x80000000u;
             p.stop = kvtSoundSection(17, sound);
         },
         "loadKvt:StaticSoundRuntimeSettings: raw audio of 2147483648 samples holds 0 bytes\nError stop sound "
         "data.\n",
         rawWarning},
        {"low distortion type 9", loadWith([](KvtLoadFields& l) { l.types[0] = 9; }),
         "loadKvt:LoadSimulationRuntimeSettings: invalid distortion type 9\nError load simulation data.\n",
         rawWarning},
        {"mid distortion type -1", loadWith([](KvtLoadFields& l) { l.types[1] = -1; }),
         "loadKvt:LoadSimulationRuntimeSettings: invalid distortion type -1\nError load simulation data.\n",
         rawWarning},
        {"exhaust high distortion type 100",
         [](KvtFileParts& p) {
             KvtLoadFields load;
             load.types[2] = 100;
             p.exhaustLoad = kvtLoadSection(load);
         },
         "loadKvt:LoadSimulationRuntimeSettings: invalid distortion type 100\nError exhaust load simulation "
         "data.\n",
         rawWarning},
        {"waveform 5", loadWith([](KvtLoadFields& l) { l.waveform = 5; }),
         "loadKvt:LoadSimulationRuntimeSettings: invalid waveform 5\nError load simulation data.\n", rawWarning},
        {"waveform -1", loadWith([](KvtLoadFields& l) { l.waveform = -1; }),
         "loadKvt:LoadSimulationRuntimeSettings: invalid waveform -1\nError load simulation data.\n", rawWarning},
        {"load point count beyond the file", loadWith([](KvtLoadFields& l) { l.pointCount = 0xFFFFFFFF; }),
         "loadKvt:LoadSimulationRuntimeSettings: 4294967295 load points do not fit in the file\nError load "
         "simulation data.\n",
         rawWarning},
        {"band count whose size wraps in 32 bits", loadWith([](KvtLoadFields& l) { l.points[0].bandCount = 0x15555556; }),
         "loadKvt:LoadSimulationRuntimeSettings: 357913942 bands do not fit in the file\nError load simulation "
         "data.\n",
         rawWarning},
        {"a point with another band count", loadWith([twoBandPoints](KvtLoadFields& l) {
             l.points = twoBandPoints;
             l.points[1].bands.pop_back();
         }),
         "loadKvt:LoadSimulationRuntimeSettings: load point 1 has a different band list\nError load simulation "
         "data.\n",
         rawWarning},
        {"a point with other band frequencies", loadWith([twoBandPoints](KvtLoadFields& l) {
             l.points = twoBandPoints;
             l.points[1].bands[1][0] = 1200.0f;
         }),
         "loadKvt:LoadSimulationRuntimeSettings: load point 1 has a different band list\nError load simulation "
         "data.\n",
         rawWarning},
        {"load NaN", loadWith([nan](KvtLoadFields& l) { l.points[1].load = nan; }),
         "loadKvt:LoadSimulationRuntimeSettings: invalid load nan\nError load simulation data.\n", rawWarning},
        {"missing settings",
         [](KvtFileParts& p) {
             p.settings.clear();
             p.exhaustLoad.clear();
         },
         "Error settings data.\n", rawWarning},
        {"exhaust loop count beyond the file", [](KvtFileParts& p) { p.header.exhaustLoopCount = 0xFFFFFFFF; },
         "", rawWarning},  // message checked below: it names positions
        {"grain start after its end", rampWith([](KvtRampFields& r) { r.grains[1] = {1100.0f, 6, 5, 1}; }),
         "loadKvt:GranularSynthesisRuntimeSettings: grain 1 outside the ramp samples (start=6 end=5 "
         "numSamples=10)\nError reading acc granular data.\n"},
        {"grain end at the sample count", rampWith([](KvtRampFields& r) { r.grains[1].end = 10; }),
         "loadKvt:GranularSynthesisRuntimeSettings: grain 1 outside the ramp samples (start=5 end=10 "
         "numSamples=10)\nError reading acc granular data.\n"},
        {"negative grain start", rampWith([](KvtRampFields& r) { r.grains[0].start = -1; }),
         "loadKvt:GranularSynthesisRuntimeSettings: grain 0 outside the ramp samples (start=-1 end=4 "
         "numSamples=10)\nError reading acc granular data.\n"},
        {"grain and sample counts beyond the file",
         [](KvtFileParts& p) {
             p = granularFile(twoGrainRamp());
             p.header.accGrainCount = 0x10000000;
             p.header.accSampleCount = 0xFFFFFFFF;
         },
         "loadKvt:GranularSynthesisRuntimeSettings: 268435456 grains and 4294967295 samples do not fit in the "
         "file\nError reading acc granular data.\n"},
        {"ramp sample count unlike the header's", rampWith([](KvtRampFields& r) { r.sampleCount = 9; }),
         "Error reading acc granular data.\n"},
        {"deceleration ramp beyond the file",
         [](KvtFileParts& p) {
             p = granularFile(twoGrainRamp());
             p.header.decGrainCount = 1;
             p.header.decSampleCount = 0x40000000;
         },
         "loadKvt:GranularSynthesisRuntimeSettings: 1 grains and 1073741824 samples do not fit in the "
         "file\nError reading dec granular data.\n"},
    };

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        KvtFileParts parts = kvtSteadyLoopFile();
        c.change(parts);
        const std::string bytes = parts.bytes();
        RuntimeData container;
        CapturedLog log;
        EXPECT_EQ(readImage(container, bytes), 0u);
        std::string errors = c.errors;
        if (std::string(c.name) == "exhaust loop count beyond the file")
        {
            const size_t position = bytes.size() - parts.exhaustLoad.size();
            errors = "loadKvt:SteadyLoopRuntimeSettings: 4294967295 loops do not fit in the file\n"
                     "Error exhaust loops data. read=-1, position=" +
                     std::to_string(position - 1) + ", fileSize=" + std::to_string(bytes.size()) + "\n";
        }
        EXPECT_EQ(log.errors, errors + withImagePath("Error import '%p'.\n"));
        EXPECT_EQ(log.warned, c.warnings);
        EXPECT_EQ(log.logged, "");
    }
}

TEST_F(RuntimeFileReadTest, LoadPointsAreSortedAndCompletedWithTheirBands)
{
    KvtFileParts parts = kvtSteadyLoopFile();
    KvtLoadFields load;
    load.inputGainDb = -6.0f;
    load.outputGainDb = 6.0f;
    KvtPointFields middle;
    middle.load = 0.5f;
    middle.bands = {{100.0f, 3.0f, 0.7f}, {1000.0f, -2.0f, 1.2f}};
    middle.wet = 0.4f;
    KvtPointFields lowest = middle;
    lowest.load = -1.0f;
    lowest.bands[0][1] = -4.0f;
    load.points = {middle, lowest};
    parts.load = kvtLoadSection(load);
    const std::string bytes = parts.bytes();

    RuntimeData container;
    CapturedLog log;
    ASSERT_EQ(readImage(container, bytes), bytes.size()) << log.errors;
    const LoadSimulationRuntimeSettings& read = container.load;
    EXPECT_NEAR(read.inputGain, 0.501187f, 1e-5);
    EXPECT_NEAR(read.outputGain, 1.995262f, 1e-5);
    EXPECT_TRUE(read.lfoEnabled);
    std::vector<float> loads;
    for (const LoadPoint& point : read.loadPoints)
        loads.push_back(point.load);
    EXPECT_EQ(loads, (std::vector<float>{-1.0f, 0.0f, 0.5f, 1.0f}));
    EXPECT_EQ(read.loadPoints[0].bands[0].gain, -4.0f);
    EXPECT_EQ(read.loadPoints[2].wet, 0.4f);
    for (size_t added : {1u, 3u})
    {
        const LoadPoint& point = read.loadPoints[added];
        EXPECT_EQ(point.wet, 1.0f);
        ASSERT_EQ(point.bands.size(), 2u);
        EXPECT_EQ(point.bands[1].frequency, 1000.0f);
        EXPECT_EQ(point.bands[1].quality, 1.2f);
        EXPECT_EQ(point.bands[0].gain, 0.0f);
        EXPECT_EQ(point.bands[1].gain, 0.0f);
    }
}

TEST_F(RuntimeFileReadTest, ImportPrintsTheContents)
{
    KvtFileParts parts = kvtSteadyLoopFile();
    KvtSoundFields start;
    start.numSamples = 2;
    start.bytes = 4;
    start.data = pcm16Bytes({5, -5});
    start.fadeMs = 100;
    start.rpm = 900;
    start.equalPower = 1;
    parts.start = kvtSoundSection(17, start);
    KvtSoundFields stop;
    stop.format = 1;
    stop.numSamples = 10;
    stop.bytes = 3;
    stop.data = "Ogg";
    stop.gain = 0.5f;
    parts.stop = kvtSoundSection(17, stop);
    KvtLoadFields load;
    load.inputGainDb = -6.0f;
    load.points[0].bands = {{100.0f, 3.0f, 0.7f}};
    load.points[1].bands = {{100.0f, -1.5f, 0.7f}};
    load.points[1].dry = 0.25f;
    parts.load = kvtLoadSection(load);
    const std::string path = dir.file("small.kvt");
    const std::string bytes = parts.bytes();
    writeFileBytes(path, bytes);

    RuntimeData container;
    CapturedLog log;
    ASSERT_TRUE(importRuntimeData(path, container));
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(log.warned, "Warning (performance): KVT contains raw audio format.\n");

    const std::string emptyRamp = "==== GranularSynthesisRuntimeSettings ====\n"
                                  "Ramp type=0\n"
                                  "Num grains=0\n";
    const std::string defaultLoad = "==== LoadSimulationRuntimeSettings ====\n"
                                    "distortion before EQ=0\n"
                                    "input gain dB=0.00\n"
                                    "output gain dB=0.00\n"
                                    "reverse phase=0\n"
                                    "== LFO general settings ==\n"
                                    "waveform=SINUS harmonic=6 fadeStartRpm=0.00 fadeRpmEnd=0.00 "
                                    "fadeRpmMinScaleValue=0.00\n"
                                    "== Distortion general settings ==\n"
                                    "low band: max freq=200.00Hz type=SINUS\n"
                                    "mid band: max freq=2000.00Hz type=ARCTAN\n"
                                    "high band: type=HARDCLIP\n"
                                    "== Load points (numPoints=2) ==\n"
                                    "load point=0.00\n\tEQ:\n\n"
                                    "\tlfo: amplitudeDb=0.00 offsetDb=0.00\n"
                                    "\tdistortion drive: 0.00 0.00 0.00\n"
                                    "\twet=1.00 dry=0.00 gainDb=0.00\n\n"
                                    "load point=1.00\n\tEQ:\n\n"
                                    "\tlfo: amplitudeDb=0.00 offsetDb=0.00\n"
                                    "\tdistortion drive: 0.00 0.00 0.00\n"
                                    "\twet=1.00 dry=0.00 gainDb=0.00\n\n";
    const std::string expected =
        "%p version 17 (T ms)\n"
        "Import '%p'.\n"
        "* Start\n"
        "==== StaticSoundRuntimeSettings ====\n"
        "filename=NONE format=16bit pcm numSamples=2 bytes=4\n"
        "gain dB=0.00\n"
        "fade time (ms): 100\n"
        "rpm fade: 900\n"
        "equal power fade: true\n"
        "* Start alternative\n"
        "==== StaticSoundRuntimeSettings ====\n"
        "filename=NONE format=16bit pcm numSamples=0 bytes=0\n"
        "gain dB=0.00\n"
        "fade time (ms): 0\n"
        "rpm fade: 0\n"
        "equal power fade: false\n"
        "* Stop\n"
        "==== StaticSoundRuntimeSettings ====\n"
        "filename=NONE format=ogg numSamples=10 bytes=3\n"
        "gain dB=-6.02\n"
        "fade time (ms): 0\n"
        "rpm fade: 0\n"
        "equal power fade: false\n"
        "* Extra Settings\n"
        "==== Fade Settings ====\n"
        "rpm fade max time (ms): 3000\n"
        "* Granular\n" +
        emptyRamp + emptyRamp +
        "* Engine\n"
        "==== SteadyLoopRuntimeSettings ====\n"
        "Number of steady loops=1\n"
        "filename=NONE format=16bit pcm rpmRoot=1000.00 rpmMin=800.00 rpmMax=1500.00 curveAlpha=0.25 gainDb=0 "
        "numSamples=4 bytes=8\n"
        "==== LoadSimulationRuntimeSettings ====\n"
        "distortion before EQ=0\n"
        "input gain dB=-6.00\n"
        "output gain dB=0.00\n"
        "reverse phase=0\n"
        "== LFO general settings ==\n"
        "waveform=SINUS harmonic=6 fadeStartRpm=0.00 fadeRpmEnd=0.00 fadeRpmMinScaleValue=0.00\n"
        "== Distortion general settings ==\n"
        "low band: max freq=200.00Hz type=SINUS\n"
        "mid band: max freq=2000.00Hz type=ARCTAN\n"
        "high band: type=HARDCLIP\n"
        "== Load points (numPoints=2) ==\n"
        "load point=0.00\n"
        "\tEQ:\n"
        "\tfrequency=100.00 gain=3.00 quality=0.70\n"
        "\n"
        "\tlfo: amplitudeDb=0.00 offsetDb=0.00\n"
        "\tdistortion drive: 0.00 0.00 0.00\n"
        "\twet=1.00 dry=0.00 gainDb=0.00\n"
        "\n"
        "load point=1.00\n"
        "\tEQ:\n"
        "\tfrequency=100.00 gain=-1.50 quality=0.70\n"
        "\n"
        "\tlfo: amplitudeDb=0.00 offsetDb=0.00\n"
        "\tdistortion drive: 0.00 0.00 0.00\n"
        "\twet=1.00 dry=0.25 gainDb=0.00\n"
        "\n"
        "* Exhaust\n"
        "==== SteadyLoopRuntimeSettings ====\n"
        "Number of steady loops=0\n" +
        defaultLoad + "Import done (" + std::to_string(bytes.size()) + " bytes).\n";
    EXPECT_EQ(withoutTiming(log.logged), withPath(expected, path));
}
