/*
 * Pins down how a project is saved to and loaded from its XML file, by running writeKVTP and
 * loadKVTP in the fixture's folder and checking the bytes, the parsed document, the returned data
 * and the captured log. The writing tests build a ProjectData in memory, save it and inspect the
 * file; the loading tests first write XML text and, where needed, sound files. The round-trip
 * tests join both directions and compare load simulations with expectSameLoadSimulation, where
 * withFlatBands supplies the expected difference. Much of the writing side turns on the second
 * save into a file: the document there is updated in place, so stale elements must go while
 * unknown ones stay.
 */
#include "support/FileSizeLimit.h"
#include "synthesis/ProjectFile.h"

#include "ProjectFileTestSupport.h"

#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFileFormat.h"
#include "synthesis/RuntimeSettingsTables.h"

#include <gtest/gtest.h>
#include <tinyxml2.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace
{

// The class body is empty, so the folder and the helpers the tests use as members come from the
// fixture. The class exists to give the tests their suite name.
class ProjectFileTest : public ProjectFileFixture
{
};

// The gain is in decibels, unlike the linear gain of loops and sounds: a band made with -3 is
// expected in the file as gainDb="-3".
EqBand band(float frequency, float gain, float quality)
{
    EqBand value;
    value.frequency = frequency;
    value.gain = gain;
    value.quality = quality;
    return value;
}

// Sets just the load and the bands; the other members keep the defaults of LoadPoint. The tests
// rely on those defaults being neutral, since such a point is expected in the file with wet 1, dry
// 0, gainDb 0 and three drives of 0.
LoadPoint loadPoint(float load, std::vector<EqBand> bands = {})
{
    LoadPoint point;
    point.load = load;
    point.bands = std::move(bands);
    return point;
}

// Everything a load simulation holds, compared as a whole.
void expectSameLoadSimulation(const LoadSimulationRuntimeSettings& actual, const LoadSimulationRuntimeSettings& expected)
{
    // The two gains are linear in memory but stored in decibels, so 0.5 is written as -6.0206 and
    // may come back with a rounding error. They get the tolerant float comparison; the values
    // stored as they are must match exactly.
    EXPECT_FLOAT_EQ(actual.inputGain, expected.inputGain);
    EXPECT_FLOAT_EQ(actual.outputGain, expected.outputGain);
    EXPECT_EQ(actual.distortionBeforeEqualizer, expected.distortionBeforeEqualizer);
    EXPECT_EQ(actual.invertWet, expected.invertWet);
    EXPECT_EQ(actual.lowMaxFrequency, expected.lowMaxFrequency);
    EXPECT_EQ(actual.midMaxFrequency, expected.midMaxFrequency);
    EXPECT_EQ(actual.lowType, expected.lowType);
    EXPECT_EQ(actual.midType, expected.midType);
    EXPECT_EQ(actual.highType, expected.highType);
    EXPECT_EQ(actual.lfoEnabled, expected.lfoEnabled);
    EXPECT_EQ(actual.waveform, expected.waveform);
    EXPECT_EQ(actual.harmonic, expected.harmonic);
    EXPECT_EQ(actual.fadeStartRpm, expected.fadeStartRpm);
    EXPECT_EQ(actual.fadeEndRpm, expected.fadeEndRpm);
    EXPECT_EQ(actual.fadeMinScale, expected.fadeMinScale);
    // The sizes must agree before both lists are indexed together. A fatal assertion in a helper
    // returns from this helper alone, so the calling test carries on after such a failure.
    ASSERT_EQ(actual.loadPoints.size(), expected.loadPoints.size());
    for (size_t i = 0; i < actual.loadPoints.size(); ++i)
    {
        // Adds the index to any failure below, which would otherwise name just the member that
        // differs.
        SCOPED_TRACE("load point " + std::to_string(i));
        const LoadPoint& a = actual.loadPoints[i];
        const LoadPoint& e = expected.loadPoints[i];
        EXPECT_EQ(a.load, e.load);
        EXPECT_EQ(a.lfoAmplitudeDb, e.lfoAmplitudeDb);
        EXPECT_EQ(a.lfoOffsetDb, e.lfoOffsetDb);
        EXPECT_EQ(a.driveLow, e.driveLow);
        EXPECT_EQ(a.driveMid, e.driveMid);
        EXPECT_EQ(a.driveHigh, e.driveHigh);
        EXPECT_EQ(a.wet, e.wet);
        EXPECT_EQ(a.dry, e.dry);
        EXPECT_EQ(a.gainDb, e.gainDb);
        // The same guard for the inner loop: with unequal band counts, indexing by the count of
        // one list would run past the end of the other.
        ASSERT_EQ(a.bands.size(), e.bands.size());
        for (size_t j = 0; j < a.bands.size(); ++j)
        {
            EXPECT_EQ(a.bands[j].frequency, e.bands[j].frequency) << "band " << j;
            EXPECT_EQ(a.bands[j].gain, e.bands[j].gain) << "band " << j;
            EXPECT_EQ(a.bands[j].quality, e.bands[j].quality) << "band " << j;
        }
    }
}

// What a load simulation reads as after it was saved: points without bands
// carry the shared bands (those of the first point that has bands) at 0 dB.
LoadSimulationRuntimeSettings withFlatBands(const LoadSimulationRuntimeSettings& settings)
{
    LoadSimulationRuntimeSettings result = settings;
    std::vector<EqBand> flat;
    // Stopping at the first point that has bands matters, because the file holds one shared list
    // of frequencies and qualities. With points {no bands, bands at -3 and 2.5 dB, no bands}, the
    // second point's list is taken.
    for (const LoadPoint& point : settings.loadPoints)
    {
        if (!point.bands.empty())
        {
            flat = point.bands;
            break;
        }
    }
    // Frequency and quality are left alone, so the copies still line up by position with the
    // shared list.
    for (EqBand& value : flat)
        value.gain = 0.0f;
    // Points that have bands keep their own gains. If no point has any, flat is still empty here
    // and the result equals the input, which is the case for default settings.
    for (LoadPoint& point : result.loadPoints)
    {
        if (point.bands.empty())
            point.bands = flat;
    }
    return result;
}

// Reduces a loop list to its root speeds in list order, so that one comparison shows both which
// loops are there and how they are sorted.
std::vector<float> loopRoots(const SteadyLoopSettings& settings)
{
    std::vector<float> roots;
    for (const LoopData& loop : settings.loops)
        roots.push_back(loop.rpmRoot);
    return roots;
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(ProjectFileTest, NewProjectFileIsWrittenByteForByte)
{
    // The folder has to be made first, since the writer does not create folders. The test creates
    // no sound files, so the save has to manage with the names alone.
    std::filesystem::create_directory(dir.file("proj"));
    const std::string path = dir.file("proj/car.kvtp");

    ProjectData project;
    project.acceleration.sourceFileName = dir.file("snd/acc.wav");
    // The crossfade is counted in samples here and stored in seconds: 441 samples at the default
    // rate of 44100 are expected as 0.01.
    project.acceleration.crossfade = 441;
    project.acceleration.windowSize = 3;
    project.acceleration.fftWindowSize = 8192;
    // The tags are given with the higher sample first, while the expected text lists 1000 before
    // 2000, so the file must have them in ascending order.
    project.acceleration.baseFrequencyTags = {{2000, 110.5f}, {1000, 55.25f}};
    project.acceleration.filterGrains = {1500};
    LoopData loop;
    // The names cover three cases of path storage. A loop in the project's own folder becomes a
    // bare file name, files in the neighbouring folder become ../snd/..., and /abs/start.ogg is
    // expected to stay absolute.
    loop.name = dir.file("proj/engine_1000rpm.wav");
    loop.rpmMin = 800.0f;
    loop.rpmMax = 1500.0f;
    loop.rpmRoot = 1000.0f;
    // Linear gains are written as 20 * log10(gain): 0.5 gives -6.0206 dB, the 2.0 of the stop
    // sound gives 6.0206, and the start sound's default gives 0.
    loop.gain = 0.5f;
    loop.curveAlpha = 0.25f;
    project.engineLoops.loops.push_back(loop);
    project.start.name = "/abs/start.ogg";
    project.start.fadeMs = 150;
    project.start.useEqualPowerFade = true;
    project.start.rpm = 900;
    project.stop.name = dir.file("snd/stop.wav");
    project.stop.gain = 2.0f;
    project.stop.rpm = 700;  // a stop sound has no rpm key
    project.fadeMaxTimeMs = 2500;
    LoadSimulationSettings& load = project.load;
    // Waveforms and distortion types are numbers in memory and names in the file. This 1 is
    // expected as SINUS, and the types 2, 6 and 8 set below as HARDCLIP, SMOOTH and CUBIC_DRIVE.
    load.waveform = 1;
    load.harmonic = 4;
    // The fraction is there to show that the file holds whole rpm, cut off and not rounded: 1000.7
    // must be written as 1000.
    load.fadeStartRpm = 1000.7f;
    load.fadeEndRpm = 3000.0f;
    load.fadeMinScale = 0.5f;
    load.distortionBeforeEqualizer = true;
    load.outputGain = 0.5f;
    load.lowType = 2;
    load.lowMaxFrequency = 200.0f;
    load.midType = 6;
    load.midMaxFrequency = 2000.0f;
    // The high band has no upper limit to set, and its element is expected without a maxFrequency
    // attribute.
    load.highType = 8;
    // This is the only point with bands, so its frequencies and qualities become the shared
    // equalizer of the section. The point's own element then holds just the gains, matched to the
    // shared bands by position.
    LoadPoint middle = loadPoint(0.5f, {band(100.0f, -3.0f, 0.71f), band(1000.0f, 2.5f, 4.32f)});
    middle.wet = 0.75f;
    middle.dry = 0.25f;
    middle.gainDb = -1.5f;
    middle.lfoAmplitudeDb = 3.0f;
    middle.lfoOffsetDb = -2.0f;
    middle.driveLow = 0.1f;
    middle.driveMid = 0.2f;
    middle.driveHigh = 0.3f;
    // The outer points have no bands, yet both are expected with two bands at 0 dB, because each
    // point must match the shared list in length.
    load.loadPoints = {loadPoint(0.0f), middle, loadPoint(1.0f)};

    CapturedLog log;
    ASSERT_TRUE(writeKVTP(path, project));
    // The captured text is compared whole, so a successful save may log this line and nothing
    // more.
    EXPECT_EQ(log.logged, "Writing... '" + path + "'.\n");
    EXPECT_EQ(log.errors, "");
    EXPECT_EQ(log.warned, "");

    // Template for a point with default values. %L stands for the load and %B for an optional
    // equalizer block; %B has no line break of its own, so an empty block leaves no blank line
    // behind.
    const std::string neutralPoint = "            <loadPoint load=\"%L\" wet=\"1\" dry=\"0\" gainDb=\"0\">\n"
                                     "                <lfo amplitudeDb=\"0\" offsetDb=\"0\"/>\n"
                                     "%B"
                                     "                <bandDistortion>\n"
                                     "                    <band drive=\"0\"/>\n"
                                     "                    <band drive=\"0\"/>\n"
                                     "                    <band drive=\"0\"/>\n"
                                     "                </bandDistortion>\n"
                                     "            </loadPoint>\n";
    // Works on a copy, so the template can be used for four points. Each placeholder occurs once
    // and is two characters long, which is what the replace calls count on.
    auto neutral = [&](const std::string& load, const std::string& bands) {
        std::string text = neutralPoint;
        text.replace(text.find("%L"), 2, load);
        text.replace(text.find("%B"), 2, bands);
        return text;
    };
    // Two flat bands, to match the two bands of the middle point.
    const std::string flatBands = "                <equalizer>\n"
                                  "                    <band gainDb=\"0\"/>\n"
                                  "                    <band gainDb=\"0\"/>\n"
                                  "                </equalizer>\n";
    // Besides the values set above, this fixes what is left out: no elements for the deceleration
    // ramp, the exhaust loops or the alternative start sound, which have no data. The exhaust load
    // section is written all the same, with its defaults and points at 0 and 1. Its points have no
    // equalizer, since no exhaust point has bands.
    const std::string expected =
        kProjectBom + kProjectDeclaration + "\n" +
        "<korvelSonovar>\n"
        "    <source>\n"
        "        <accelerationRamp filename=\"../snd/acc.wav\" sampleRate=\"44100\" crossfadeTime=\"0.01\" "
        "windowSize=\"3\">\n"
        "            <tags>\n"
        "                <tag sample=\"1000\" frequency=\"55.25\"/>\n"
        "                <tag sample=\"2000\" frequency=\"110.5\"/>\n"
        "            </tags>\n"
        "            <filters>\n"
        "                <grain sample=\"1500\"/>\n"
        "            </filters>\n"
        "        </accelerationRamp>\n"
        "        <loops>\n"
        "            <loop filename=\"engine_1000rpm.wav\" rpmMin=\"800\" rpmMax=\"1500\" rpmRecorded=\"1000\" "
        "gainDb=\"-6.0206\" curveAlpha=\"0.25\"/>\n"
        "        </loops>\n"
        "        <start filename=\"/abs/start.ogg\" gainDb=\"0\" fadeMs=\"150\" useEqualPowerFade=\"true\" "
        "rpm=\"900\"/>\n"
        "        <stop filename=\"../snd/stop.wav\" gainDb=\"6.0206\" fadeMs=\"0\" useEqualPowerFade=\"false\"/>\n"
        "        <rpm fadeMaxTimeMs=\"2500\"/>\n"
        "    </source>\n"
        "    <settings>\n"
        "        <fftWindowSize>8192</fftWindowSize>\n"
        "    </settings>\n"
        "    <load>\n"
        "        <lfo waveform=\"SINUS\" harmonic=\"4\" fadeStartRpm=\"1000\" fadeEndRpm=\"3000\" "
        "fadeMinScale=\"0.5\"/>\n"
        "        <order distortionBeforeEqualizer=\"true\"/>\n"
        "        <invertWet value=\"false\"/>\n"
        "        <gain inputDb=\"0\" outputDb=\"-6.0206\"/>\n"
        "        <equalizer>\n"
        "            <band frequency=\"100\" qualityFactor=\"0.71\"/>\n"
        "            <band frequency=\"1000\" qualityFactor=\"4.32\"/>\n"
        "        </equalizer>\n"
        "        <bandDistortion>\n"
        "            <band type=\"HARDCLIP\" maxFrequency=\"200\"/>\n"
        "            <band type=\"SMOOTH\" maxFrequency=\"2000\"/>\n"
        "            <band type=\"CUBIC_DRIVE\"/>\n"
        "        </bandDistortion>\n"
        "        <loadPoints>\n" +
        neutral("0", flatBands) +
        "            <loadPoint load=\"0.5\" wet=\"0.75\" dry=\"0.25\" gainDb=\"-1.5\">\n"
        "                <lfo amplitudeDb=\"3\" offsetDb=\"-2\"/>\n"
        "                <equalizer>\n"
        "                    <band gainDb=\"-3\"/>\n"
        "                    <band gainDb=\"2.5\"/>\n"
        "                </equalizer>\n"
        "                <bandDistortion>\n"
        "                    <band drive=\"0.1\"/>\n"
        "                    <band drive=\"0.2\"/>\n"
        "                    <band drive=\"0.3\"/>\n"
        "                </bandDistortion>\n"
        "            </loadPoint>\n" +
        neutral("1", flatBands) +
        "        </loadPoints>\n"
        "    </load>\n"
        "    <loadExhaust>\n"
        "        <lfo waveform=\"TRIANGLE\" harmonic=\"6\" fadeStartRpm=\"0\" fadeEndRpm=\"0\" fadeMinScale=\"0\"/>\n"
        "        <order distortionBeforeEqualizer=\"false\"/>\n"
        "        <invertWet value=\"false\"/>\n"
        "        <gain inputDb=\"0\" outputDb=\"0\"/>\n"
        "        <bandDistortion>\n"
        "            <band type=\"SINUS\" maxFrequency=\"0\"/>\n"
        "            <band type=\"SINUS\" maxFrequency=\"0\"/>\n"
        "            <band type=\"SINUS\"/>\n"
        "        </bandDistortion>\n"
        "        <loadPoints>\n" +
        neutral("0", "") + neutral("1", "") +
        "        </loadPoints>\n"
        "    </loadExhaust>\n"
        "</korvelSonovar>\n";
    // Comparing raw bytes also covers the byte order mark, line ends, indentation and attribute
    // order, which a comparison of parsed documents would miss.
    EXPECT_EQ(readFileBytes(path), expected);
}

TEST_F(ProjectFileTest, CrossfadeIsStoredInSecondsAndReadBackTruncated)
{
    ProjectData project;
    project.acceleration.sourceFileName = dir.file("acc.wav");
    project.acceleration.crossfade = 441;
    const std::string path = dir.file("written.kvtp");
    ASSERT_TRUE(writeKVTP(path, project));
    DomXMLFile written;
    ASSERT_TRUE(loadDocumentFile(written, path));
    // 441 / 44100 is exactly 0.01, and the text must show no float noise after it.
    EXPECT_STREQ(written.get("korvelSonovar.source.accelerationRamp#crossfadeTime", false), "0.01");

    // Saving above did not need the sound file, but the loads below read it.
    writeRampWav(dir, "acc.wav", 2000);
    struct Case
    {
        const char* seconds;
        const char* sampleRate;
        int samples;
    };
    // The sample count is seconds times rate with the fraction cut off. So 0.01 s at 22050 is
    // 220.5 and gives 220, while 0.01 s at 44100 must give the full 441: a product just below the
    // whole number would lose a sample. An empty time counts as 0.
    const Case cases[] = {
        {"0.01", "44100", 441},
        {"0.00999", "44100", 440},  // 440.559 samples
        {"0.01", "22050", 220},
        {"0.01", "", 441},  // an empty sample rate is not accepted: 44100
        {"", "44100", 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.seconds) + " s at " + c.sampleRate);
        const std::string file = writeProject(projectText(std::string("<source><accelerationRamp filename=\"acc.wav\" "
                                                                      "sampleRate=\"") +
                                                          c.sampleRate + "\" crossfadeTime=\"" + c.seconds +
                                                          "\"><tags><tag sample=\"5\" frequency=\"50\"/></tags>"
                                                          "</accelerationRamp></source>"));
        ProjectData loaded;
        ASSERT_TRUE(loadKVTP(file, 1, false, loaded));
        EXPECT_EQ(loaded.acceleration.crossfade, c.samples);
    }
}

TEST_F(ProjectFileTest, LoopListsAreWrittenWhole)
{
    const std::string path = dir.file("loops.kvtp");
    ProjectData project;
    // Both lists get the same five loops, with root speeds from 1000 to 5000. They are then
    // changed separately to show that the two sections do not affect each other.
    for (int i = 0; i < 5; ++i)
    {
        LoopData loop;
        loop.name = dir.file("engine_" + std::to_string(1000 * (i + 1)) + "rpm.wav");
        loop.rpmRoot = 1000.0f * static_cast<float>(i + 1);
        project.engineLoops.loops.push_back(loop);
        project.exhaustLoops.loops.push_back(loop);
    }
    ASSERT_TRUE(writeKVTP(path, project));
    // The space in the search text keeps the enclosing loops and loopsExhaust elements out of the
    // count, leaving 5 + 5.
    EXPECT_EQ(occurrences(readFileBytes(path), "<loop "), 10u);

    // Saving a shorter list into the same file shows that the elements for loops four and five are
    // removed, and that the first three are not merely overwritten.
    project.engineLoops.loops.resize(3);
    ASSERT_TRUE(writeKVTP(path, project));
    DomXMLFile document;
    ASSERT_TRUE(loadDocumentFile(document, path));
    EXPECT_EQ(document.count("korvelSonovar.source.loops.loop"), 3u);
    EXPECT_EQ(document.count("korvelSonovar.source.loopsExhaust.loop"), 5u);
    // Indexes in document paths start at 0, so loop(2) is the third and last loop that remains.
    EXPECT_STREQ(document.get("korvelSonovar.source.loops.loop(2)#filename", false), "engine_3000rpm.wav");

    // With an empty list the enclosing element has to go as well. The exhaust list, which did not
    // change, must still have its five loops.
    project.engineLoops.loops.clear();
    ASSERT_TRUE(writeKVTP(path, project));
    ASSERT_TRUE(loadDocumentFile(document, path));
    EXPECT_FALSE(document.has("korvelSonovar.source.loops", nullptr));
    EXPECT_EQ(document.count("korvelSonovar.source.loopsExhaust.loop"), 5u);
}

TEST_F(ProjectFileTest, OtherListsAreWrittenWholeToo)
{
    const std::string path = dir.file("lists.kvtp");
    ProjectData project;
    GranularSynthesisSettings& ramp = project.deceleration;
    ramp.sourceFileName = dir.file("dec.wav");
    // The first save fills the file with longer lists than the second one needs: three tags, three
    // grains, and four load points with four bands.
    ramp.baseFrequencyTags = {{1, 10.0f}, {2, 20.0f}, {3, 30.0f}};
    ramp.filterGrains = {7, 8, 9};
    std::vector<EqBand> bands;
    for (int j = 0; j < 4; ++j)
        bands.push_back(band(100.0f * static_cast<float>(j + 1), 1.0f, 1.0f));
    project.load.loadPoints = {loadPoint(0.0f, bands), loadPoint(0.25f, bands), loadPoint(0.5f, bands),
                               loadPoint(1.0f, bands)};
    ASSERT_TRUE(writeKVTP(path, project));

    // Every list shrinks before the second save, so an element left over from the first save would
    // show up in one of the counts below.
    ramp.baseFrequencyTags = {{2, 20.0f}};
    ramp.filterGrains = {8};
    bands.resize(2);
    project.load.loadPoints = {loadPoint(0.0f, bands), loadPoint(1.0f, bands)};
    ASSERT_TRUE(writeKVTP(path, project));

    DomXMLFile document;
    ASSERT_TRUE(loadDocumentFile(document, path));
    EXPECT_EQ(document.count("korvelSonovar.source.decelerationRamp.tags.tag"), 1u);
    EXPECT_EQ(document.count("korvelSonovar.source.decelerationRamp.filters.grain"), 1u);
    // The shared list and the list inside a point are counted separately. They must shrink
    // together, because a point's gains are tied to their frequencies by position alone.
    EXPECT_EQ(document.count("korvelSonovar.load.equalizer.band"), 2u);
    EXPECT_EQ(document.count("korvelSonovar.load.loadPoints.loadPoint"), 2u);
    EXPECT_EQ(document.count("korvelSonovar.load.loadPoints.loadPoint(1).equalizer.band"), 2u);
}

TEST_F(ProjectFileTest, StaticSoundElementsGoWhenTheSoundGoes)
{
    const std::string path = dir.file("static.kvtp");
    ProjectData project;
    project.start.name = dir.file("start.wav");
    project.startAlternative.name = dir.file("alternative.wav");
    project.stop.name = dir.file("stop.wav");
    ASSERT_TRUE(writeKVTP(path, project));
    // An empty name means there is no sound. Clearing one of three shows that its element is
    // removed while the start and stop elements remain.
    project.startAlternative.name.clear();
    ASSERT_TRUE(writeKVTP(path, project));

    DomXMLFile document;
    ASSERT_TRUE(loadDocumentFile(document, path));
    EXPECT_TRUE(document.has("korvelSonovar.source.start#filename", nullptr));
    EXPECT_FALSE(document.has("korvelSonovar.source.startAlternative", nullptr));
    EXPECT_TRUE(document.has("korvelSonovar.source.stop#filename", nullptr));
}

TEST_F(ProjectFileTest, RuntimePathSurvivesASave)
{
    const std::string path = dir.file("car.kvtp");
    ProjectData project;
    project.fadeMaxTimeMs = 1000;
    ASSERT_TRUE(writeKVTP(path, project));

    // What the frame's export adds to the project file.
    DomXMLFile document;
    ASSERT_TRUE(loadDocumentFile(document, path));
    // ProjectData is not told about this path. It can survive the next save only because the
    // writer updates the document already in the file.
    document.set("korvelSonovar.runtimePath#path", "car.kvt");
    ASSERT_TRUE(saveXmlDocument(document.getDocument(), path.c_str(), "test"));

    // The changed value proves that the second save really rewrote the file; otherwise an
    // untouched file would pass the check on runtimePath too.
    project.fadeMaxTimeMs = 2000;
    ASSERT_TRUE(writeKVTP(path, project));
    ASSERT_TRUE(loadDocumentFile(document, path));
    EXPECT_STREQ(document.get("korvelSonovar.runtimePath#path", false), "car.kvt");
    EXPECT_STREQ(document.get("korvelSonovar.source.rpm#fadeMaxTimeMs", false), "2000");
}

// The document updated is the project's own (its base): a file written over
// another project's takes nothing from it, and a project without a file of its
// own writes a new document.
TEST_F(ProjectFileTest, WritingOverAnotherProjectTakesNothingFromIt)
{
    loopWav("engine.wav");
    // The ramp sound exists so that a ramp element taken over from the other project could really
    // be loaded, and would then show in the reopened project.
    writeRampWav(dir, "ramp.wav", 3000);
    // Holds one recognisable item for each thing that could leak: two ramps, a settings section,
    // an unknown element and a runtime path. None of them occurs in the project being saved.
    const std::string other = projectText(
        "<source><accelerationRamp filename=\"ramp.wav\"><tags><tag sample=\"10\" frequency=\"40\"/></tags>"
        "</accelerationRamp><decelerationRamp filename=\"ramp.wav\"/></source>"
        "<settings><fftWindowSize>8192</fftWindowSize></settings><custom owner=\"other\"/>"
        "<runtimePath path=\"other.kvt\"/>");
    const std::string own = writeProject(
        projectText("<source><loops>" + loopElement("engine.wav", 800, 1600, 1000) + "</loops></source>"
                    "<custom owner=\"car\"/><runtimePath path=\"car.kvt\"/>"),
        "car.kvtp");
    ProjectData project;
    ASSERT_TRUE(loadKVTP(own, 0, false, project));
    std::filesystem::create_directory(dir.file("sub"));
    const std::string fresh = dir.file("fresh.kvtp");
    // An empty base asks for a new document. This file is the reference for the cases below in
    // which no base can be used; it lies in the same folder as their targets, so relative names
    // come out alike.
    ASSERT_TRUE(writeKVTP(fresh, "", project));

    // The base decides what is kept and the target decides only where it goes. For the target in
    // sub, runtimePath must be rewritten to lead back up to the same car.kvt, which is why the
    // expected value is a resolved path and not the stored text.
    const struct
    {
        const char* name;
        std::string target;
        std::string base;
        const char* owner;        // the unknown element's owner, or null
        std::string runtimeFile;  // where runtimePath leads, or empty
    } cases[] = {
        {"Save As onto another project", dir.file("other.kvtp"), own, "car", dir.file("car.kvt")},
        {"Save As into another folder", dir.file("sub/other.kvtp"), own, "car", dir.file("car.kvt")},
        {"New onto another project", dir.file("other.kvtp"), "", nullptr, ""},
        {"the base cannot be read", dir.file("other.kvtp"), dir.file("gone.kvtp"), nullptr, ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Earlier rounds have overwritten the target, so the other project is put back before each
        // save. The substr drops the folder and its separator, turning the full path into a name
        // such as sub/other.kvtp.
        writeProject(other, c.target.substr(dir.path().size() + 1));
        ASSERT_TRUE(writeKVTP(c.target, c.base, project));
        const std::string text = readFileBytes(c.target);
        // Searches the raw text, so a foreign piece is found wherever it ended up. The owner is
        // searched with its attribute name, because the bare word other would be too general.
        for (const char* foreign : {"accelerationRamp", "decelerationRamp", "fftWindowSize", "owner=\"other\"",
                                    "other.kvt"})
            EXPECT_EQ(text.find(foreign), std::string::npos) << foreign << " came from the replaced file\n" << text;
        DomXMLFile document;
        ASSERT_TRUE(loadDocumentFile(document, c.target));
        // EXPECT_STREQ accepts null pointers: two nulls are equal and null differs from any
        // string. So a null owner demands that the element is absent.
        EXPECT_STREQ(document.get("korvelSonovar.custom#owner", false), c.owner);
        const char* runtimePath = document.get("korvelSonovar.runtimePath#path", false);
        // An absent attribute is turned into an empty string, so the cases without a runtime file
        // need no branch of their own.
        EXPECT_EQ(runtimePath == nullptr ? "" : resolveProjectFileName(c.target, runtimePath), c.runtimeFile);
        ProjectData reopened;
        ASSERT_TRUE(loadKVTP(c.target, 0, false, reopened));
        EXPECT_EQ(loopRoots(reopened.engineLoops), std::vector<float>{1000.0f});
        EXPECT_TRUE(reopened.acceleration.sourceFileName.empty());
        if (c.owner == nullptr)
        {
            // Without a usable base the result must equal the reference byte for byte, so nothing
            // at all depends on the file that was replaced.
            EXPECT_EQ(text, readFileBytes(fresh)) << "a new document, as onto a new name";
        }
    }

    // Into its own file the project is updated in place, as before.
    ASSERT_TRUE(writeKVTP(own, own, project));
    // Here the target and the base are the same file, and the runtime path must still be written
    // as it was.
    EXPECT_NE(readFileBytes(own).find("<runtimePath path=\"car.kvt\"/>"), std::string::npos);
}

// The root and Source elements are also spelled with capitals that the writer does not use. They
// must be found regardless of case and keep their spelling, since a second source element would
// split the project in two.
TEST_F(ProjectFileTest, HandWrittenProjectIsUpdatedInPlace)
{
    // No byte order mark, tabs, CR LF line ends, unknown elements and attributes, a comment.
    const std::string messy = "<?xml version=\"1.0\"?>\r\n"
                              "<KorvelSonovar version=\"9\">\r\n"
                              "\t<Source>\r\n"
                              "\t\t<rpm fadeMaxTimeMs=\"100\" note=\"keep\"/>\r\n"
                              "\t\t<loops><loop filename=\"old.wav\" rpmMin=\"1\" colour=\"red\"/>"
                              "<loop filename=\"gone.wav\"/></loops>\r\n"
                              "\t\t<unknownSound filename=\"x.wav\"/>\r\n"
                              "\t</Source>\r\n"
                              "\t<!-- designer's note -->\r\n"
                              "\t<runtimePath path=\"car.kvt\"/>\r\n"
                              "</KorvelSonovar>\r\n";
    const std::string path = writeProject(messy, "messy.kvtp");

    ProjectData project;
    project.fadeMaxTimeMs = 2500;
    LoopData loop;
    loop.name = dir.file("engine_1000rpm.wav");
    loop.rpmMin = 800.0f;
    loop.rpmMax = 1500.0f;
    loop.rpmRoot = 1000.0f;
    // One loop meets two loop elements. The first is reused: filename and rpmMin change where they
    // stand, the unknown colour stays between them and the absent attributes are appended. The
    // second element is removed.
    project.engineLoops.loops.push_back(loop);
    project.load.waveform = 7;  // no name: nothing is written for it
    // Without points the exhaust section is expected to have no loadPoints element, while the load
    // section keeps its two default points.
    project.loadExhaust.loadPoints.clear();
    ASSERT_TRUE(writeKVTP(path, project));

    // The layout is normalised to a byte order mark, LF line ends and four spaces, but the short
    // XML declaration, the comment and the order of existing elements are kept. New sections
    // follow at the end of the root. The project has no ramp, and no settings section is expected.
    const std::string expected =
        kProjectBom + "<?xml version=\"1.0\"?>\n"
                      "<KorvelSonovar version=\"9\">\n"
                      "    <Source>\n"
                      "        <rpm fadeMaxTimeMs=\"2500\" note=\"keep\"/>\n"
                      "        <loops>\n"
                      "            <loop filename=\"engine_1000rpm.wav\" rpmMin=\"800\" colour=\"red\" rpmMax=\"1500\" "
                      "rpmRecorded=\"1000\" gainDb=\"0\" curveAlpha=\"0\"/>\n"
                      "        </loops>\n"
                      "        <unknownSound filename=\"x.wav\"/>\n"
                      "    </Source>\n"
                      "    <!-- designer's note -->\n"
                      "    <runtimePath path=\"car.kvt\"/>\n"
                      "    <load>\n"
                      "        <lfo harmonic=\"6\" fadeStartRpm=\"0\" fadeEndRpm=\"0\" fadeMinScale=\"0\"/>\n"
                      "        <order distortionBeforeEqualizer=\"false\"/>\n"
                      "        <invertWet value=\"false\"/>\n"
                      "        <gain inputDb=\"0\" outputDb=\"0\"/>\n"
                      "        <bandDistortion>\n"
                      "            <band type=\"SINUS\" maxFrequency=\"0\"/>\n"
                      "            <band type=\"SINUS\" maxFrequency=\"0\"/>\n"
                      "            <band type=\"SINUS\"/>\n"
                      "        </bandDistortion>\n"
                      "        <loadPoints>\n"
                      "            <loadPoint load=\"0\" wet=\"1\" dry=\"0\" gainDb=\"0\">\n"
                      "                <lfo amplitudeDb=\"0\" offsetDb=\"0\"/>\n"
                      "                <bandDistortion>\n"
                      "                    <band drive=\"0\"/>\n"
                      "                    <band drive=\"0\"/>\n"
                      "                    <band drive=\"0\"/>\n"
                      "                </bandDistortion>\n"
                      "            </loadPoint>\n"
                      "            <loadPoint load=\"1\" wet=\"1\" dry=\"0\" gainDb=\"0\">\n"
                      "                <lfo amplitudeDb=\"0\" offsetDb=\"0\"/>\n"
                      "                <bandDistortion>\n"
                      "                    <band drive=\"0\"/>\n"
                      "                    <band drive=\"0\"/>\n"
                      "                    <band drive=\"0\"/>\n"
                      "                </bandDistortion>\n"
                      "            </loadPoint>\n"
                      "        </loadPoints>\n"
                      "    </load>\n"
                      "    <loadExhaust>\n"
                      "        <lfo waveform=\"TRIANGLE\" harmonic=\"6\" fadeStartRpm=\"0\" fadeEndRpm=\"0\" "
                      "fadeMinScale=\"0\"/>\n"
                      "        <order distortionBeforeEqualizer=\"false\"/>\n"
                      "        <invertWet value=\"false\"/>\n"
                      "        <gain inputDb=\"0\" outputDb=\"0\"/>\n"
                      "        <bandDistortion>\n"
                      "            <band type=\"SINUS\" maxFrequency=\"0\"/>\n"
                      "            <band type=\"SINUS\" maxFrequency=\"0\"/>\n"
                      "            <band type=\"SINUS\"/>\n"
                      "        </bandDistortion>\n"
                      "    </loadExhaust>\n"
                      "</KorvelSonovar>\n";
    EXPECT_EQ(readFileBytes(path), expected);
}

TEST_F(ProjectFileTest, AnotherKindOfXmlFileIsReplacedByTheProject)
{
    // Well-formed XML with a different root, so the parse succeeds and the writer has to decide by
    // the root's name.
    const std::string path = writeProject(kProjectBom + "<loadEQPresets><equalizationEffects/></loadEQPresets>\n",
                                          "presets.kvtp");
    ProjectData project;
    project.fadeMaxTimeMs = 1234;
    ASSERT_TRUE(writeKVTP(path, project));

    DomXMLFile document;
    ASSERT_TRUE(loadDocumentFile(document, path));
    // Checks the first element itself: a project root appended behind the old one would satisfy
    // the path lookup below but fail here.
    EXPECT_STREQ(document.getDocument()->FirstChildElement()->Name(), "korvelSonovar");
    EXPECT_STREQ(document.get("korvelSonovar.source.rpm#fadeMaxTimeMs", false), "1234");
}

TEST_F(ProjectFileTest, UnparsableFileIsReplacedAfterItsParseError)
{
    const std::string path = writeProject("<korvelSonovar><source>", "broken.kvtp");
    ProjectData project;
    CapturedLog log;
    ASSERT_TRUE(writeKVTP(path, project));
    // rfind with position 0 tests for a prefix, so the parse error has to come first and its
    // details are left open. The save goes on after it and returns true.
    EXPECT_EQ(log.errors.rfind("Error: KVTP data. ", 0), 0u) << log.errors;
    ProjectData loaded;
    // The empty project is enough to load in mode 0, which shows that nothing of the broken text
    // remains.
    EXPECT_TRUE(loadKVTP(path, 0, false, loaded));
}

TEST_F(ProjectFileTest, WriterMessages)
{
    ProjectData project;
    {
        // Without a path the progress line is still logged first, and the reason goes to the error
        // text.
        CapturedLog log;
        EXPECT_FALSE(writeKVTP("", project));
        EXPECT_EQ(log.logged, "Writing... ''.\n");
        EXPECT_EQ(log.errors, "Error: writeKVTP: output file not set.\n");
    }
    {
        const std::string path = dir.file("missing/car.kvtp");
        CapturedLog log;
        EXPECT_FALSE(writeKVTP(path, project));
        // For a file that cannot be opened the reason is expected in the ordinary log, right after
        // the progress line, and not in the error text as above.
        EXPECT_EQ(log.logged, "Writing... '" + path + "'.\nError: writeKVTP: No output file " + path + "\n");
        // The writer must not create the folder, even when the save fails for want of it.
        EXPECT_FALSE(pathExists(dir.file("missing")));
    }
}


TEST_F(ProjectFileTest, FailedSaveLeavesTheOldFileByteIdentical)
{
    ProjectData project;
    // Fifty loops make the new text far longer than the 1000 bytes allowed below, so the limit is
    // certain to be hit partway through writing.
    for (int i = 0; i < 50; ++i)
    {
        LoopData loop;
        loop.name = dir.file("loop" + std::to_string(i) + ".wav");
        project.engineLoops.loops.push_back(loop);
    }
    const std::string old = projectText("<source><rpm fadeMaxTimeMs=\"100\"/></source><runtimePath path=\"a.kvt\"/>");

    {
        SCOPED_TRACE("the file is read-only");
        const std::string path = writeProject(old, "open.kvtp");
        // Replaces the whole permission set, leaving nothing but read access for the owner, so
        // that the test can still read the file back.
        std::filesystem::permissions(path, std::filesystem::perms::owner_read);
        CapturedLog log;
        EXPECT_FALSE(writeKVTP(path, project));
        EXPECT_TRUE(log.hasLog("Error: writeKVTP: No output file " + path + "\n")) << log.logged;
        EXPECT_EQ(readFileBytes(path), old);
    }
    {
        SCOPED_TRACE("the disk fills up while writing");
        const std::string path = writeProject(old, "full.kvtp");
        CapturedLog log;
        // Starts as true, so the expectation below holds only if the save itself reports the
        // failure. It is declared outside the inner block because the limit must end before the
        // result is examined.
        bool saved = true;
        {
            FileSizeLimit limit(1000);
            // Without a working limit the save would succeed, and the test would say nothing about
            // a full disk.
            ASSERT_TRUE(limit.active());
            saved = writeKVTP(path, project);
        }
        EXPECT_FALSE(saved);
        EXPECT_TRUE(log.hasLog("Error: writeKVTP: Cannot write file " + path + "\n")) << log.logged;
        EXPECT_EQ(readFileBytes(path), old);
        // The partly written output must not be left beside the project under this suffix.
        EXPECT_FALSE(pathExists(path + ".saving~"));
    }
}

// ---------------------------------------------------------------------------
// Loading

TEST_F(ProjectFileTest, FadeTimeDefaultsTo3000)
{
    struct Case
    {
        const char* source;
        int fadeMaxTimeMs;
    };
    // Absent, empty and non-numeric values give the default. A 0 is a real value and must not be
    // taken for an absent one, and a fraction is cut off, so 2500.9 becomes 2500.
    const Case cases[] = {
        {"", 3000},
        {"<source/>", 3000},
        {"<source><rpm/></source>", 3000},
        {"<source><rpm fadeMaxTimeMs=\"\"/></source>", 3000},
        {"<source><rpm fadeMaxTimeMs=\"fast\"/></source>", 3000},
        {"<source><rpm fadeMaxTimeMs=\"2500.9\"/></source>", 2500},
        {"<source><rpm fadeMaxTimeMs=\"0\"/></source>", 0},
        {"<source><rpm fadeMaxTimeMs=\"1200\"/></source>", 1200},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const std::string path = writeProject(projectText(c.source));
        ProjectData project;
        ASSERT_TRUE(loadKVTP(path, 0, false, project));
        EXPECT_EQ(project.fadeMaxTimeMs, c.fadeMaxTimeMs);
    }
}

TEST_F(ProjectFileTest, ProjectWithoutLoadSectionsHasResetLoadSimulations)
{
    const std::string path = writeProject(projectText("<source/>"));
    ProjectData project;
    // Both simulations are changed first, so the test shows that loading resets them and does not
    // just leave them as they were.
    project.load.harmonic = 2;
    project.loadExhaust.waveform = 3;
    ASSERT_TRUE(loadKVTP(path, 0, false, project));
    const LoadSimulationRuntimeSettings reset;
    expectSameLoadSimulation(project.load, reset);
    expectSameLoadSimulation(project.loadExhaust, reset);
}

TEST_F(ProjectFileTest, ModeDecidesWhichPartsMustLoad)
{
    writeRampWav(dir, "acc.wav", 2000);
    writeRampWav(dir, "dec.wav", 2000);
    loopWav("engine_1000rpm.wav");
    const std::string tags = "<tags><tag sample=\"10\" frequency=\"40\"/></tags>";
    const std::string accOk = "<accelerationRamp filename=\"acc.wav\">" + tags + "</accelerationRamp>";
    const std::string accMissing = "<accelerationRamp filename=\"missing_acc.wav\">" + tags + "</accelerationRamp>";
    const std::string accNoName = "<accelerationRamp sampleRate=\"44100\"/>";
    const std::string decOk = "<decelerationRamp filename=\"dec.wav\">" + tags + "</decelerationRamp>";
    const std::string decMissing = "<decelerationRamp filename=\"missing_dec.wav\">" + tags + "</decelerationRamp>";
    const std::string loopsOk = "<loops>" + loopElement("engine_1000rpm.wav", 800, 1500, 1000) + "</loops>";
    const std::string loopsMissing = "<loops>" + loopElement("missing.wav", 800, 1500, 1000) + "</loops>";

    // loads is the return value and complete is the extra result: a project can load while some
    // recording it names could not be read.
    struct Case
    {
        int mode;
        std::string source;
        bool loads;
        bool complete;
        const char* modeName;  // in the message when the load fails for the mode
    };
    // Mode 2 needs the loops, mode 1 needs the ramps and mode 0 is content with either. For the
    // ramps one of the two is enough. A ramp without a file name counts as absent and not as
    // failed, so {1, accNoName} is complete, while a named but missing file makes the result
    // incomplete even where the mode does not need it.
    const Case cases[] = {
        {2, accMissing + decOk + loopsOk, true, false, ""},
        {2, accOk + decOk + loopsMissing, false, false, "LOOP"},
        {2, accOk + decOk, true, true, ""},  // no loops at all counts as read
        {1, accMissing + decOk, true, false, ""},
        {1, accOk + decMissing, true, false, ""},
        {1, accMissing + decMissing + loopsOk, false, false, "GRANULAR"},
        {1, accNoName + decMissing, true, false, ""},
        {1, accNoName, true, true, ""},
        {0, accMissing + decMissing + loopsOk, true, false, ""},
        {0, accOk + loopsMissing, true, false, ""},
        {0, accMissing + decMissing + loopsMissing, false, false, "LOOP"},
        {0, accOk + decOk + loopsOk, true, true, ""},
        {0, "", true, true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ": " + c.source);
        const std::string path = writeProject(projectText("<source>" + c.source + "</source>"));
        ProjectData project;
        // Starts as the opposite of the expected value, so a load that never sets it fails the
        // test.
        bool complete = !c.complete;
        CapturedLog log;
        EXPECT_EQ(loadKVTP(path, c.mode, false, project, &complete), c.loads) << log.errors;
        EXPECT_EQ(complete, c.complete);
        const std::string failure = std::string("Error: Invalid engine data (mode=") + c.modeName +
                                    ").\nError loading file: '" + path + "'.\n";
        if (c.loads)
        {
            EXPECT_EQ(log.errors.find("Error loading file"), std::string::npos) << log.errors;
            // Progress and the final OK are captured along with the errors, so a successful load
            // does not leave this text empty. Messages about optional parts may stand in it too.
            EXPECT_NE(log.errors.find("OK: '" + path + "'.\n"), std::string::npos) << log.errors;
        }
        else
        {
            // Compares the tail, since the reasons for the failed parts come before it. std::min
            // keeps the unsigned subtraction from wrapping when the log is shorter than the
            // expected text; substr would then throw instead of giving a readable mismatch.
            EXPECT_EQ(log.errors.substr(log.errors.size() - std::min(log.errors.size(), failure.size())), failure);
        }
    }
}

TEST_F(ProjectFileTest, LoadingReportsItsProgressAndFailures)
{
    {
        const std::string path = dir.file("absent.kvtp");
        ProjectData project;
        // Starts as true to show that even a load that ends before parsing sets it to false.
        bool complete = true;
        CapturedLog log;
        EXPECT_FALSE(loadKVTP(path, 0, false, project, &complete));
        EXPECT_FALSE(complete);
        EXPECT_EQ(log.errors, "Loading... '" + path + "'.\nError: File '" + path + "' does not exist.\n");
    }
    {
        // An existing file of zero length passes the check for existence and fails in the parser,
        // whose error name appears in the message.
        const std::string path = writeProject("", "empty.kvtp");
        ProjectData project;
        CapturedLog log;
        EXPECT_FALSE(loadKVTP(path, 0, false, project));
        EXPECT_EQ(log.errors, "Loading... '" + path + "'.\nError: KVTP data. XML_ERROR_EMPTY_DOCUMENT.\n");
    }
    {
        const std::string path = writeProject(projectText("<source><start filename=\"missing.wav\"/></source>"));
        ProjectData project;
        bool complete = true;
        CapturedLog log;
        // A named start sound that cannot be read fails the load even in mode 0, whereas a missing
        // ramp or loop recording there does not as long as the other kind is available.
        EXPECT_FALSE(loadKVTP(path, 0, false, project, &complete));
        EXPECT_FALSE(complete);
        EXPECT_NE(log.errors.find("Error: StaticSoundSettings:: Cannot read file '" + dir.file("missing.wav") +
                                  "'\nError loading file: '" + path + "'.\n"),
                  std::string::npos)
            << log.errors;
    }
    {
        const std::string path = writeProject(projectText("<source/>"));
        ProjectData project;
        CapturedLog log;
        // The third argument turns on the printout. The warnings about empty loop lists do not
        // keep the project from loading.
        ASSERT_TRUE(loadKVTP(path, 0, true, project));
        EXPECT_EQ(log.errors, "Loading... '" + path + "'.\nOK: '" + path + "'.\n");
        EXPECT_EQ(log.warned, "Warning: SteadyLoopSettings::loadKVTP: engine: No loops.\n"
                              "Warning: SteadyLoopSettings::loadKVTP: exhaust: No loops.\n");
        EXPECT_TRUE(log.hasLog("* Start\n")) << "verbose prints the project";
        EXPECT_TRUE(log.hasLog("rpm fade max time (ms): 3000\n"));
    }
}

TEST_F(ProjectFileTest, ExhaustFailuresKeepTheLoadButMarkItIncomplete)
{
    loopWav("exhaust_1000rpm.wav");
    const std::string exhaustLoops =
        "<loopsExhaust>" + loopElement("exhaust_1000rpm.wav", 800, 1500, 1000) + "</loopsExhaust>";
    // The waveform is valid, but without load points the section is rejected as a whole, so SQUARE
    // must not remain in the result.
    const std::string badExhaustLoad = "<loadExhaust><lfo waveform=\"SQUARE\"/></loadExhaust>";  // no load points
    const std::string goodExhaustLoad = "<loadExhaust><lfo waveform=\"SQUARE\"/><loadPoints><loadPoint load=\"0.5\"/>"
                                        "</loadPoints></loadExhaust>";
    struct Case
    {
        std::string source;
        std::string sections;
        bool complete;
        bool exhaustWarning;
        bool exhaustLoadRead;
    };
    // The exhaust load simulation is read whether or not the exhaust loops loaded.
    const Case cases[] = {
        {"<loopsExhaust>" + loopElement("missing.wav", 800, 1500, 1000) + "</loopsExhaust>", goodExhaustLoad, false,
         true, true},
        {exhaustLoops, badExhaustLoad, false, false, false},
        {exhaustLoops, goodExhaustLoad, true, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source + c.sections);
        const std::string path = writeProject(projectText("<source>" + c.source + "</source>" + c.sections));
        ProjectData project;
        bool complete = !c.complete;
        CapturedLog log;
        ASSERT_TRUE(loadKVTP(path, 0, false, project, &complete));
        EXPECT_EQ(complete, c.complete);
        EXPECT_EQ(log.warned.find("Error when loading exhaust datas.\n") != std::string::npos, c.exhaustWarning)
            << log.warned;
        // A rejected section must equal the defaults, which rules out half-read values. Otherwise
        // the waveform is enough to show that the section was read: SQUARE is number 3.
        if (!c.exhaustLoadRead)
            expectSameLoadSimulation(project.loadExhaust, LoadSimulationRuntimeSettings());
        else
            EXPECT_EQ(project.loadExhaust.waveform, 3);
    }
}

TEST_F(ProjectFileTest, FileNamesAreResolvedAgainstTheProjectFolder)
{
    std::filesystem::create_directory(dir.file("proj"));
    std::filesystem::create_directory(dir.file("snd"));
    // The three loops cover a name in the project's folder, one that goes up and across, and an
    // absolute one.
    loopWav("proj/engine_1000rpm.wav");
    loopWav("snd/engine_2000rpm.wav");
    const std::string absolute = loopWav("engine_3000rpm.wav");
    const std::string path =
        writeProject(projectText("<source><loops>" + loopElement("engine_1000rpm.wav", 800, 1500, 1000) +
                                 loopElement("../snd/engine_2000rpm.wav", 1400, 2500, 2000) +
                                 loopElement(absolute, 2400, 3500, 3000) + "</loops></source>"),
                     "proj/car.kvtp");
    ProjectData project;
    // Mode 2 requires the loops, so a wrongly resolved name fails the load itself.
    ASSERT_TRUE(loadKVTP(path, 2, false, project));
    ASSERT_EQ(project.engineLoops.loops.size(), 3u);
    EXPECT_EQ(project.engineLoops.loops[0].name, dir.file("proj/engine_1000rpm.wav"));
    // The resolved name is normalised: proj/../snd has been folded to snd.
    EXPECT_EQ(project.engineLoops.loops[1].name, dir.file("snd/engine_2000rpm.wav"));
    EXPECT_EQ(project.engineLoops.loops[2].name, absolute);

    // Saved elsewhere, the names are stored relative to the new folder.
    const std::string copy = dir.file("snd/copy.kvtp");
    ASSERT_TRUE(writeKVTP(copy, project));
    DomXMLFile document;
    ASSERT_TRUE(loadDocumentFile(document, copy));
    // Seen from snd, the first two names swap roles: the file in proj now needs ../ and the one in
    // snd does not. The name that was absolute in the first file is stored relative here, so the
    // original form is not remembered.
    EXPECT_STREQ(document.get("korvelSonovar.source.loops.loop(0)#filename", false), "../proj/engine_1000rpm.wav");
    EXPECT_STREQ(document.get("korvelSonovar.source.loops.loop(1)#filename", false), "engine_2000rpm.wav");
    EXPECT_STREQ(document.get("korvelSonovar.source.loops.loop(2)#filename", false), "../engine_3000rpm.wav");
}

// ---------------------------------------------------------------------------
// Round trips

TEST_F(ProjectFileTest, WholeProjectSurvivesLoadSaveLoad)
{
    // WAV and OGG files are mixed, so both formats go through the loader among the ramps, loops
    // and static sounds.
    writeRampWav(dir, "acc_ramp.wav", 3000);
    writeSineOgg(dir, "dec_ramp.ogg", 2000);
    loopWav("engine_1000rpm.wav", 100);
    writeSineOgg(dir, "engine_2000rpm.ogg", 1500);
    loopWav("exhaust_1500rpm.wav", 300);
    writeSineOgg(dir, "start.ogg", 1000);
    loopWav("stop.wav", 500);
    std::string bands;
    std::string pointBands;
    // Gives bands at 250, 500 and 750 Hz with gains of -1, 0 and 1 dB.
    for (int j = 0; j < 3; ++j)
    {
        bands += "<band frequency=\"" + std::to_string(250 * (j + 1)) + "\" qualityFactor=\"1.5\"/>";
        pointBands += "<band gainDb=\"" + std::to_string(j - 1) + "\"/>";
    }
    // sawtooth and TRUE are deliberately not spelled as the writer spells its names and booleans,
    // so reading must ignore case. The second load point leaves out most attributes and depends on
    // defaults.
    const std::string loadSection =
        "<lfo waveform=\"sawtooth\" harmonic=\"3\" fadeStartRpm=\"1500\" fadeEndRpm=\"4000\" fadeMinScale=\"0.25\"/>"
        "<order distortionBeforeEqualizer=\"TRUE\"/><invertWet value=\"true\"/><gain inputDb=\"-20\" outputDb=\"0\"/>"
        "<equalizer>" +
        bands +
        "</equalizer><bandDistortion><band type=\"FUZZYMOUTH\" maxFrequency=\"300\"/>"
        "<band type=\"ARCTAN\" maxFrequency=\"3000\"/><band type=\"CUBIC_FULL\"/></bandDistortion>"
        "<loadPoints><loadPoint load=\"-1\" wet=\"0.5\" dry=\"0.5\" gainDb=\"-3\"><lfo amplitudeDb=\"1\" offsetDb=\"2\"/>"
        "<equalizer>" +
        pointBands +
        "</equalizer><bandDistortion><band drive=\"0.5\"/><band drive=\"0.25\"/><band drive=\"0.125\"/>"
        "</bandDistortion></loadPoint><loadPoint load=\"1\"><equalizer>" +
        pointBands + "</equalizer></loadPoint></loadPoints>";
    // Tags, grains and loops are listed out of order on purpose. Loops are expected back sorted by
    // root speed, while grains must keep the order of the file.
    const std::string original = writeProject(
        projectText("<source>"
                    "<accelerationRamp filename=\"acc_ramp.wav\" sampleRate=\"44100\" crossfadeTime=\"0.0005\" "
                    "windowSize=\"4\"><tags><tag sample=\"2500\" frequency=\"80.5\"/><tag sample=\"100\" "
                    "frequency=\"20.25\"/><tag sample=\"1200\" frequency=\"40\"/><tag sample=\"700\" frequency=\"30\"/>"
                    "</tags><filters><grain sample=\"700\"/><grain sample=\"100\"/></filters></accelerationRamp>"
                    "<decelerationRamp filename=\"dec_ramp.ogg\" crossfadeTime=\"0.01\" windowSize=\"2\"><tags>"
                    "<tag sample=\"10\" frequency=\"100\"/></tags></decelerationRamp>"
                    "<loops>" +
                    loopElement("engine_2000rpm.ogg", 1400, 2500, 2000, " gainDb=\"-6\" curveAlpha=\"0.5\"") +
                    loopElement("engine_1000rpm.wav", 800, 1500, 1000, " gainDb=\"0\" curveAlpha=\"0.25\"") +
                    "</loops><loopsExhaust>" + loopElement("exhaust_1500rpm.wav", 1000, 2000, 1500) +
                    "</loopsExhaust>"
                    "<start filename=\"start.ogg\" gainDb=\"-20\" fadeMs=\"300\" useEqualPowerFade=\"true\" "
                    "rpm=\"900\"/><stop filename=\"stop.wav\" fadeMs=\"50\"/><rpm fadeMaxTimeMs=\"1800\"/></source>"
                    "<settings><fftWindowSize>4096</fftWindowSize></settings>"
                    "<load>" +
                    loadSection + "</load><loadExhaust>" + loadSection + "</loadExhaust>"),
        "original.kvtp");

    ProjectData first;
    bool complete = false;
    ASSERT_TRUE(loadKVTP(original, 0, false, first, &complete));
    ASSERT_TRUE(complete);
    ASSERT_EQ(first.load.loadPoints.size(), 3u) << "a point at load 0 is added";

    const std::string saved = dir.file("saved.kvtp");
    ASSERT_TRUE(writeKVTP(saved, first));
    ProjectData second;
    ASSERT_TRUE(loadKVTP(saved, 0, false, second, &complete));
    ASSERT_TRUE(complete);

    // The pairs hold pointers, so the loop compares the loaded objects themselves and copies no
    // sample data.
    for (const auto& [a, b] : {std::pair{&first.acceleration, &second.acceleration},
                               std::pair{&first.deceleration, &second.deceleration}})
    {
        EXPECT_EQ(b->sourceFileName, a->sourceFileName);
        EXPECT_EQ(b->samples, a->samples);
        EXPECT_EQ(b->sampleRate, a->sampleRate);
        EXPECT_EQ(b->crossfade, a->crossfade);
        EXPECT_EQ(b->windowSize, a->windowSize);
        // The file has one fftWindowSize, and it must reach both ramps.
        EXPECT_EQ(b->fftWindowSize, 4096);
        EXPECT_EQ(b->baseFrequencyTags, a->baseFrequencyTags);
        EXPECT_EQ(b->filterGrains, a->filterGrains);
    }
    // 0.0005 * 44100 is 22.05, cut off to 22. The save then stores about 0.000499 s, which must
    // give 22 again: a stored value slightly too small would be cut off to 21, and each further
    // save could lose another sample.
    EXPECT_EQ(second.acceleration.crossfade, 22) << "0.0005 s";
    EXPECT_EQ(second.acceleration.filterGrains, (std::vector<int>{700, 100}));
    for (const auto& [a, b] : {std::pair{&first.engineLoops, &second.engineLoops},
                               std::pair{&first.exhaustLoops, &second.exhaustLoops}})
    {
        ASSERT_EQ(b->loops.size(), a->loops.size());
        for (size_t i = 0; i < a->loops.size(); ++i)
        {
            EXPECT_EQ(b->loops[i].name, a->loops[i].name);
            EXPECT_EQ(b->loops[i].rpmMin, a->loops[i].rpmMin);
            EXPECT_EQ(b->loops[i].rpmMax, a->loops[i].rpmMax);
            EXPECT_EQ(b->loops[i].rpmRoot, a->loops[i].rpmRoot);
            EXPECT_FLOAT_EQ(b->loops[i].gain, a->loops[i].gain);
            EXPECT_EQ(b->loops[i].curveAlpha, a->loops[i].curveAlpha);
            EXPECT_EQ(b->loops[i].format, a->loops[i].format);
            // Equal bytes show that the stored name led to the same recording, not just that the
            // names agree.
            EXPECT_EQ(b->loops[i].bytes, a->loops[i].bytes);
        }
    }
    EXPECT_EQ(loopRoots(second.engineLoops), (std::vector<float>{1000.0f, 2000.0f}));
    for (const auto& [a, b] : {std::pair{&first.start, &second.start}, std::pair{&first.stop, &second.stop},
                               std::pair{&first.startAlternative, &second.startAlternative}})
    {
        EXPECT_EQ(b->name, a->name);
        EXPECT_EQ(b->format, a->format);
        EXPECT_EQ(b->bytes, a->bytes);
        EXPECT_FLOAT_EQ(b->gain, a->gain);
        EXPECT_EQ(b->fadeMs, a->fadeMs);
        EXPECT_EQ(b->rpm, a->rpm);
        EXPECT_EQ(b->useEqualPowerFade, a->useEqualPowerFade);
    }
    EXPECT_EQ(second.start.rpm, 900);
    EXPECT_EQ(second.fadeMaxTimeMs, 1800);
    // withFlatBands allows for points that had no bands before the save and read back with flat
    // ones.
    expectSameLoadSimulation(second.load, withFlatBands(first.load));
    expectSameLoadSimulation(second.loadExhaust, withFlatBands(first.loadExhaust));
    EXPECT_EQ(second.load.waveform, 2);
    EXPECT_TRUE(second.load.distortionBeforeEqualizer);

    // Saving what was loaded from a saved file changes nothing.
    const std::string savedBytes = readFileBytes(saved);
    // The first save turned the data into its stored form, so from here on saving must be stable.
    // A difference would mean that values drift or that elements are added when a document is
    // updated.
    ASSERT_TRUE(writeKVTP(saved, second));
    EXPECT_EQ(readFileBytes(saved), savedBytes);
    const std::string other = dir.file("other.kvtp");
    ASSERT_TRUE(writeKVTP(other, second));
    EXPECT_EQ(readFileBytes(other), savedBytes) << "a new file and an update in place agree";
}

TEST_F(ProjectFileTest, ProjectWithoutLoadSectionsLoadsAgainAfterSaving)
{
    loopWav("engine_1000rpm.wav");
    const std::string path =
        writeProject(projectText("<source><loops>" + loopElement("engine_1000rpm.wav", 800, 1500, 1000) +
                                 "</loops></source>"));
    ProjectData first;
    bool complete = false;
    ASSERT_TRUE(loadKVTP(path, 2, false, first, &complete));
    ASSERT_TRUE(complete);
    // Saves over the loaded file, which had no load sections. The writer adds them with default
    // values, and the second load has to accept what was added.
    ASSERT_TRUE(writeKVTP(path, first));
    const std::string savedBytes = readFileBytes(path);

    ProjectData second;
    CapturedLog log;
    ASSERT_TRUE(loadKVTP(path, 2, false, second, &complete)) << log.errors;
    EXPECT_TRUE(complete);
    EXPECT_EQ(log.errors.find("Error loading"), std::string::npos) << log.errors;
    expectSameLoadSimulation(second.load, first.load);
    expectSameLoadSimulation(second.loadExhaust, first.loadExhaust);
    // Compares with fresh defaults as well, because the two checks above would also pass if both
    // loads had gone wrong in the same way.
    expectSameLoadSimulation(second.load, LoadSimulationRuntimeSettings());

    ASSERT_TRUE(writeKVTP(path, second));
    EXPECT_EQ(readFileBytes(path), savedBytes);
}

TEST_F(ProjectFileTest, AddedBoundaryLoadPointsLoadAgainAfterSaving)
{
    std::string shared;
    std::string gains;
    // Uses the whole frequency table, with gains running from -3 to 3 and starting again after
    // seven bands. Band 4 gets 1 and band 5 gets 2, so neither can be mistaken for a flat band in
    // the checks below.
    for (int j = 0; j < EqBandFrequencyCount; ++j)
    {
        char frequency[32];
        std::snprintf(frequency, sizeof(frequency), "%.2f", static_cast<double>(EqBandFrequencies[j]));
        shared += std::string("<band frequency=\"") + frequency + "\" qualityFactor=\"4.32\"/>";
        gains += "<band gainDb=\"" + std::to_string(j % 7 - 3) + "\"/>";
    }
    const std::string path = writeProject(projectText(
        "<load><lfo waveform=\"SINUS\"/><equalizer>" + shared +
        "</equalizer><loadPoints><loadPoint load=\"0.5\" wet=\"0.8\" dry=\"0.2\" gainDb=\"-2\"><equalizer>" + gains +
        "</equalizer></loadPoint></loadPoints></load>"));

    ProjectData first;
    bool complete = false;
    ASSERT_TRUE(loadKVTP(path, 0, false, first, &complete));
    ASSERT_TRUE(complete);
    // The file has one point at 0.5; points at 0 and 1 are added, so the authored point moves to
    // index 1.
    ASSERT_EQ(first.load.loadPoints.size(), 3u);
    EXPECT_EQ(first.load.loadPoints[0].load, 0.0f);
    // The added point shares the bands, flat.
    ASSERT_EQ(first.load.loadPoints[0].bands.size(), 29u);
    // The authored point has 2 dB in this band, so a 0 shows that the added point took the bands
    // but not their gains.
    EXPECT_EQ(first.load.loadPoints[0].bands[5].gain, 0.0f);
    EXPECT_EQ(first.load.loadPoints[1].bands.size(), 29u);
    EXPECT_EQ(first.load.loadPoints[2].load, 1.0f);

    const std::string saved = dir.file("saved.kvtp");
    ASSERT_TRUE(writeKVTP(saved, first));
    ProjectData second;
    CapturedLog log;
    ASSERT_TRUE(loadKVTP(saved, 0, false, second, &complete)) << log.errors << log.warned;
    EXPECT_TRUE(complete);

    // The added points now carry the shared bands, flat.
    expectSameLoadSimulation(second.load, withFlatBands(first.load));
    EXPECT_EQ(second.load.loadPoints[0].bands.size(), 29u);
    // Band 4 is 0 in the added point and 1 in the authored one, so the gains were neither mixed up
    // between points nor flattened everywhere by the save.
    EXPECT_EQ(second.load.loadPoints[2].bands[4].gain, 0.0f);
    EXPECT_EQ(second.load.loadPoints[1].bands[4].gain, 1.0f);
    // The last band shows that the list came through the text form to its end, with its top
    // frequency intact.
    EXPECT_EQ(second.load.loadPoints[1].bands[28].frequency, 20000.0f);

    const std::string savedBytes = readFileBytes(saved);
    ASSERT_TRUE(writeKVTP(saved, second));
    EXPECT_EQ(readFileBytes(saved), savedBytes);
}

} // namespace

TEST_F(ProjectFileTest, LoopRpmsOutOfBoundsFailTheLoadNamingTheLoop)
{
    loopWav("idle.wav");
    loopWav("high.wav");
    // One speed lies below the range and one above it. In the second case the first loop is valid,
    // so the message must name loop 2, counted from 1. %d holds the place of the folder, which is
    // filled in inside the loop.
    const struct
    {
        std::string loops;
        std::string error;
    } cases[] = {
        {loopElement("idle.wav", -1000000000, 1500, 1000),
         "Error: Loop 1 ('%d/idle.wav'): RPM Min=-1000000000 is not a number from 0 to 100000.\n"},
        {loopElement("idle.wav", 800, 1500, 1000) + loopElement("high.wav", 1400, 25000000, 2000),
         "Error: Loop 2 ('%d/high.wav'): RPM Max=25000000 is not a number from 0 to 100000.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.loops);
        const std::string path = writeProject(projectText("<source><loops>" + c.loops + "</loops></source>"));
        ProjectData project;
        CapturedLog log;
        EXPECT_FALSE(loadKVTP(path, 2, false, project));
        std::string error = c.error;
        // Replaces the two placeholder characters with the real folder, because the message gives
        // the resolved file name.
        error.replace(error.find("%d"), 2, dir.path());
        EXPECT_NE(log.errors.find(error), std::string::npos) << log.errors;
        // Exactly one entry: in the second case the valid loop must not be listed with the refused
        // one.
        ASSERT_EQ(project.refusedFiles().size(), 1u);
        EXPECT_NE(project.refusedFiles()[0].find("is not a number from 0 to 100000"), std::string::npos);
    }
}

TEST_F(ProjectFileTest, RefusedRecordingsAreNamedWithTheirReason)
{
    loopWav("engine.wav");
    // 200 values over two channels make 100 frames at the right rate, so the channel count is the
    // only reason to refuse this file. The next one is mono and differs in its rate alone.
    writeFileBytes(dir.file("stereo.wav"), pcm16Wav(std::vector<int16_t>(200), 2, 44100));
    writeFileBytes(dir.file("rate.wav"), pcm16Wav(std::vector<int16_t>(100), 1, 48000));
    const std::string path = writeProject(projectText(
        "<source><start filename=\"stereo.wav\"/><accelerationRamp filename=\"rate.wav\"/><loops>" +
        loopElement("engine.wav", 800, 1500, 1000) + "</loops></source>"));
    ProjectData project;
    CapturedLog log;
    EXPECT_FALSE(loadKVTP(path, 2, false, project)) << "the start sound fails the load";
    // Both files are listed although the start sound alone fails the load and mode 2 does not need
    // the ramp. Loading therefore goes on after the first refusal, and the user learns of both
    // files at once.
    EXPECT_EQ(project.refusedFiles(),
              (std::vector<std::string>{dir.file("stereo.wav") + ": stereo",
                                        dir.file("rate.wav") + ": 48000 Hz (44100 Hz needed)"}));
}
