/*
 * Tests the readers and writers of a project file's parts one at a time: load simulation, fade,
 * ramps, loops and static sounds. A test parses a small XML text into the fixture's document, runs
 * the reader or writer of one part on it, and then checks the model, the document and the logged
 * messages. Tables of cases pair an XML snippet with the values and messages it must give. Models
 * are often filled with stale values first, which shows what a reader resets and what it leaves
 * alone.
 */
#include "synthesis/ProjectFile.h"

#include "ProjectFileTestSupport.h"

#include "synthesis/GranularSynthesisSettings.h"
#include "synthesis/LoadSimulationSettings.h"
#include "synthesis/StaticSoundSettings.h"
#include "synthesis/SteadyLoopSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// Holds one document that parse replaces on each call, so a test can go through several project
// texts in turn. The recordings go into the base fixture's folder.
class ProjectFilePartsTest : public ProjectFileFixture
{
protected:
    // Parses the project text into document; the project path is dir/project.kvtp.
    void parse(const std::string& children)
    {
        // A failed assertion in here ends parse and not the calling test.
        const std::string text = projectText(children);
        ASSERT_TRUE(document.loadFromMemory(text.data(), static_cast<uint32_t>(text.size()), "KVTP data"));
    }

    // The parts are read from the parsed document, so this file need not exist. The path is there
    // to resolve the recordings' file names: acc.wav in the XML becomes the path of acc.wav in the
    // same folder.
    std::string projectPath() const { return dir.file("project.kvtp"); }

    DomXMLFile document;
};

// A load section around the given children, with one load point of one band unless told.
std::string loadSection(const std::string& children,
                        const std::string& points = "<loadPoints><loadPoint load=\"0.5\"><equalizer><band gainDb=\"1\"/>"
                                                    "</equalizer></loadPoint></loadPoints>",
                        const std::string& bands = "<equalizer><band frequency=\"100\" qualityFactor=\"2\"/></equalizer>")
{
    // The bands in the section hold frequency and quality, while those inside a load point hold
    // the gain. The two lists are matched by position, so a test that changes one usually has to
    // change the other.
    return "<load>" + children + bands + points + "</load>";
}

// ---------------------------------------------------------------------------
// Load simulation

TEST_F(ProjectFilePartsTest, OscillatorValuesAreReadWithTheirDefaults)
{
    struct Case
    {
        std::string lfo;
        int waveform;
        int harmonic;
        float fadeStartRpm;
        float fadeMinScale;
    };
    // Waveform names are matched whatever their case, and an absent, empty or unknown one gives 5.
    // A harmonic below 1 or without a number gives 6, and 2.9 is cut to 2. The fade start is cut
    // to a whole number, 1500.8 to 1500. Text after a number spoils the whole value, so 0.35x
    // reads as 0 and not as 0.35.
    const Case cases[] = {
        {"", 5, 6, 0.0f, 0.0f},
        {"<lfo waveform=\"sinus\" harmonic=\"0\"/>", 1, 6, 0.0f, 0.0f},
        {"<lfo waveform=\"Square\" harmonic=\"-2\"/>", 3, 6, 0.0f, 0.0f},
        {"<lfo waveform=\"EXPONENT\" harmonic=\"3\"/>", 4, 3, 0.0f, 0.0f},
        {"<lfo waveform=\"triangle\" harmonic=\"2.9\"/>", 0, 2, 0.0f, 0.0f},
        {"<lfo waveform=\"SINE\" harmonic=\"many\"/>", 5, 6, 0.0f, 0.0f},
        {"<lfo waveform=\"\" harmonic=\"1\"/>", 5, 1, 0.0f, 0.0f},
        {"<lfo fadeStartRpm=\"1500.8\" fadeMinScale=\"0.35\"/>", 5, 6, 1500.0f, 0.35f},
        {"<lfo fadeStartRpm=\"fast\" fadeMinScale=\"0.35x\"/>", 5, 6, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lfo);
        parse(loadSection(c.lfo));
        LoadSimulationSettings settings(true);
        // Switched off first, so the check below shows that reading a load section turns the
        // oscillator on, even if the section has no lfo element.
        settings.lfoEnabled = false;
        ASSERT_TRUE(settings.loadKvtp(projectPath(), document));
        EXPECT_EQ(settings.waveform, c.waveform);
        EXPECT_EQ(settings.harmonic, c.harmonic);
        EXPECT_EQ(settings.fadeStartRpm, c.fadeStartRpm);
        EXPECT_EQ(settings.fadeMinScale, c.fadeMinScale);
        EXPECT_TRUE(settings.lfoEnabled);
    }
}

TEST_F(ProjectFilePartsTest, FlagsGainsAndDistortionTypesAreRead)
{
    // Flags accept true in mixed case, but yes doesn't count as true. Distortion type names are
    // stricter than waveform names: cubic_full in lower case is not recognised and gives type 0.
    parse(loadSection("<order distortionBeforeEqualizer=\"True\"/><invertWet value=\"yes\"/>"
                      "<gain inputDb=\"-20\" outputDb=\"6.0206\"/>"
                      "<bandDistortion><band type=\"FUZZYBOOTS\" maxFrequency=\"250.5\"/>"
                      "<band type=\"cubic_full\" maxFrequency=\"3000\"/><band type=\"CUBIC_DRIVE\"/></bandDistortion>"));
    LoadSimulationSettings settings(true);
    ASSERT_TRUE(settings.loadKvtp(projectPath(), document));
    EXPECT_TRUE(settings.distortionBeforeEqualizer);
    EXPECT_FALSE(settings.invertWet);
    // Decibels become a linear factor, 10^(dB / 20): -20 gives 0.1. The 6.0206 of the output gain
    // is a rounded figure for a factor of 2, so that check has a tolerance.
    EXPECT_FLOAT_EQ(settings.inputGain, 0.1f);
    EXPECT_NEAR(settings.outputGain, 2.0f, 1e-5f);
    EXPECT_EQ(settings.lowType, 5);
    EXPECT_EQ(settings.lowMaxFrequency, 250.5f);
    EXPECT_EQ(settings.midType, 0) << "type names are matched exactly";
    EXPECT_EQ(settings.midMaxFrequency, 3000.0f);
    EXPECT_EQ(settings.highType, 8);
}

TEST_F(ProjectFilePartsTest, LoadPointsAreReadSortedAndCompleted)
{
    // The points are stored out of order, 0.8 before -1, and neither 0 nor 1 is among them. The
    // second has two bands without a gain.
    parse(loadSection("",
                      "<loadPoints><loadPoint load=\"0.8\" wet=\"0.5\" dry=\"0.25\" gainDb=\"-3\">"
                      "<lfo amplitudeDb=\"2\" offsetDb=\"-1\"/><equalizer><band gainDb=\"4\"/><band gainDb=\"-4\"/>"
                      "</equalizer><bandDistortion><band drive=\"0.1\"/><band drive=\"0.2\"/><band drive=\"0.3\"/>"
                      "</bandDistortion></loadPoint><loadPoint load=\"-1\"><equalizer><band/><band/></equalizer>"
                      "</loadPoint></loadPoints>",
                      "<equalizer><band frequency=\"100.25\" qualityFactor=\"0.7\"/>"
                      "<band frequency=\"8000\" qualityFactor=\"3\"/></equalizer>"));
    LoadSimulationSettings settings(true);
    CapturedLog log;
    ASSERT_TRUE(settings.loadKvtp(projectPath(), document));
    EXPECT_EQ(log.errors + log.warned, "");

    std::vector<float> loads;
    for (const LoadPoint& point : settings.loadPoints)
        loads.push_back(point.load);
    // Sorted by load, with 0 and 1 added. The stored -1 is kept as it is, so the added 0 isn't the
    // first point here.
    EXPECT_EQ(loads, (std::vector<float>{-1.0f, 0.0f, 0.8f, 1.0f}));
    const LoadPoint& read = settings.loadPoints[2];
    EXPECT_EQ(read.wet, 0.5f);
    EXPECT_EQ(read.dry, 0.25f);
    EXPECT_EQ(read.gainDb, -3.0f);
    EXPECT_EQ(read.lfoAmplitudeDb, 2.0f);
    EXPECT_EQ(read.lfoOffsetDb, -1.0f);
    EXPECT_EQ(read.driveLow, 0.1f);
    EXPECT_EQ(read.driveMid, 0.2f);
    EXPECT_EQ(read.driveHigh, 0.3f);
    // Frequency and quality come from the section's band at the same position, the gain from the
    // point's own band.
    ASSERT_EQ(read.bands.size(), 2u);
    EXPECT_EQ(read.bands[0].frequency, 100.25f);
    EXPECT_EQ(read.bands[0].quality, 0.7f);
    EXPECT_EQ(read.bands[0].gain, 4.0f);
    EXPECT_EQ(read.bands[1].frequency, 8000.0f);
    EXPECT_EQ(read.bands[1].gain, -4.0f);
    const LoadPoint& bare = settings.loadPoints[0];
    EXPECT_EQ(bare.wet, 0.0f) << "a stored point without wet is dry";
    ASSERT_EQ(bare.bands.size(), 2u);
    EXPECT_EQ(bare.bands[1].quality, 3.0f);
    // A band without gainDb is flat: it still takes part in the count and has the shared frequency
    // and quality.
    EXPECT_EQ(bare.bands[1].gain, 0.0f);
    // The added points at 0 and 1 share the bands, flat, as the runtime reader gives them.
    for (size_t added : {size_t(1), size_t(3)})
    {
        const LoadPoint& point = settings.loadPoints[added];
        ASSERT_EQ(point.bands.size(), 2u) << "added point " << added;
        EXPECT_EQ(point.bands[0].frequency, 100.25f);
        EXPECT_EQ(point.bands[0].quality, 0.7f);
        EXPECT_EQ(point.bands[1].frequency, 8000.0f);
        EXPECT_EQ(point.bands[0].gain, 0.0f);
        EXPECT_EQ(point.bands[1].gain, 0.0f);
    }
}

TEST_F(ProjectFilePartsTest, AProjectWithoutAPointAtLoadZeroPlaysTheEqualizerItExports)
{
    // One +12 dB band at load 0.5 and no point at load 0.
    parse(loadSection("", "<loadPoints><loadPoint load=\"0.5\" wet=\"1\"><equalizer><band gainDb=\"12\"/>"
                          "</equalizer></loadPoint></loadPoints>"));
    LoadSimulationSettings settings(true);
    ASSERT_TRUE(settings.loadKvtp(projectPath(), document));
    // The front point is the added one, which has no bands of its own in the file.
    ASSERT_EQ(settings.loadPoints.front().load, 0.0f);

    // The processor takes its band count from the first point: every point,
    // the added ones too, carries the band, flat where nothing was stored.
    for (const LoadPoint& point : settings.loadPoints)
    {
        ASSERT_EQ(point.bands.size(), 1u) << "load " << point.load;
        EXPECT_EQ(point.bands[0].frequency, 100.0f);
        EXPECT_EQ(point.bands[0].gain, point.load == 0.5f ? 12.0f : 0.0f) << "load " << point.load;
    }
}

TEST_F(ProjectFilePartsTest, InvalidQualityFactorsFallBackWithAMessage)
{
    // Four bands: a quality factor of 0, one that is absent, one that is no number and one that is
    // valid. The point needs four bands too, or the section would be refused for its count.
    parse(loadSection("",
                      "<loadPoints><loadPoint load=\"0.5\"><equalizer><band/><band/><band/><band/></equalizer>"
                      "</loadPoint></loadPoints>",
                      "<equalizer><band frequency=\"100\" qualityFactor=\"0\"/><band frequency=\"200\"/>"
                      "<band frequency=\"300\" qualityFactor=\"q\"/><band frequency=\"400\" qualityFactor=\"2\"/>"
                      "</equalizer>"));
    LoadSimulationSettings settings(true);
    CapturedLog log;
    ASSERT_TRUE(settings.loadKvtp(projectPath(), document));
    // The text shows 0 for the three bad bands alike, because an absent or unreadable factor reads
    // as 0. It is logged once per band, hence three times.
    const std::string message = "LoadSimulationSettings::loadKvtp:Error: Invalid quality factor=0. Use default.\n";
    EXPECT_EQ(log.errors, message + message + message);
    // Index 1 is the stored point at 0.5; index 0 is the one added at load 0.
    const std::vector<EqBand>& bands = settings.loadPoints[1].bands;
    ASSERT_EQ(bands.size(), 4u);
    EXPECT_EQ(bands[0].quality, 4.318f);
    EXPECT_EQ(bands[2].quality, 4.318f);
    EXPECT_EQ(bands[3].quality, 2.0f);
}

TEST_F(ProjectFilePartsTest, BrokenSectionsFailAndKeepTheResetValues)
{
    const std::string oneBand = "<equalizer><band frequency=\"100\" qualityFactor=\"2\"/></equalizer>";
    const std::string twoBands = "<equalizer><band gainDb=\"1\"/><band gainDb=\"2\"/></equalizer>";
    struct Case
    {
        const char* what;
        std::string bands;
        std::string points;
        bool loads;
        std::string warning;
    };
    // What decides is whether a point has as many bands as the section. A list without points
    // fails, and so does a count that differs in either direction. Just the surplus over a
    // non-empty section is explained by a warning. No bands on either side is a match, 0 and 0, so
    // the last case loads.
    const Case cases[] = {
        {"no load points", oneBand, "", false, ""},
        {"an empty point list", oneBand, "<loadPoints/>", false, ""},
        {"a point without bands", oneBand,
         "<loadPoints><loadPoint load=\"0\"><equalizer><band/></equalizer></loadPoint><loadPoint load=\"1\"/>"
         "</loadPoints>",
         false, ""},
        {"a point with more bands", oneBand, "<loadPoints><loadPoint load=\"1\">" + twoBands + "</loadPoint></loadPoints>",
         false, "Error: Invalid number of EQ bands for loadpoint 0: 2 != 1. Check KVTP file.\n"},
        {"bands on a point only", "", "<loadPoints><loadPoint load=\"1\">" + twoBands + "</loadPoint></loadPoints>",
         false, ""},
        {"no bands anywhere", "", "<loadPoints><loadPoint load=\"0.5\"/></loadPoints>", true, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Built as the exhaust simulation, which reads the loadExhaust element used below and not
        // load.
        LoadSimulationSettings settings(false);
        // A stale value, so the 6 expected later proves a reset in the failing and the loading
        // cases alike.
        settings.harmonic = 2;
        // The waveform and gain stand in front of the faulty part and are valid. After a failure
        // they must not show up in the settings, or these would be half old and half new.
        parse("<loadExhaust><lfo waveform=\"SQUARE\"/><gain inputDb=\"-6\"/>" + c.bands + c.points + "</loadExhaust>");
        CapturedLog log;
        EXPECT_EQ(settings.loadKvtp(projectPath(), document), c.loads);
        EXPECT_EQ(log.warned, c.warning);
        EXPECT_EQ(log.errors, "");
        EXPECT_EQ(settings.harmonic, 6);
        if (c.loads)
        {
            EXPECT_EQ(settings.waveform, 3);
            // The stored point at 0.5 and the two added at 0 and 1.
            ASSERT_EQ(settings.loadPoints.size(), 3u);
            EXPECT_TRUE(settings.loadPoints[1].bands.empty());
        }
        else
        {
            EXPECT_EQ(settings.waveform, 0) << "reset";
            EXPECT_EQ(settings.inputGain, 1.0f);
            EXPECT_EQ(settings.loadPoints.size(), 2u);
        }
    }
}

TEST_F(ProjectFilePartsTest, LoadSimulationWriterRefusals)
{
    LoadSimulationSettings settings(true);
    EqBand band;
    band.frequency = 100.0f;
    band.quality = 2.0f;
    LoadPoint point;
    point.load = 0.5f;
    point.bands = {band, band};
    // Just the middle point has bands. The writer accepts the outer ones without any, as the
    // second block shows: it complains about point 2 and not about point 0.
    settings.loadPoints = {settings.loadPoints[0], point, settings.loadPoints[1]};
    parse("");
    {
        CapturedLog log;
        // The path is checked before the document is touched, so a refusal leaves no load element
        // behind.
        EXPECT_FALSE(KVTPXmlHandler::writeLoadDataToKvtp("", document, settings));
        EXPECT_EQ(log.errors, "Error: KVTPXmlHandler::writeLoadDataToKvtp: output file not set.\n");
        EXPECT_FALSE(document.has("korvelSonovar.load", nullptr));
    }
    {
        LoadSimulationSettings bad = settings;
        // One band against the two of the middle point. Points are written in order, so 0 and 1
        // are already in the document when the writer stops at 2.
        bad.loadPoints[2].bands = {band};
        CapturedLog log;
        EXPECT_FALSE(KVTPXmlHandler::writeLoadDataToKvtp(projectPath(), document, bad));
        EXPECT_EQ(log.logged, "KVTPXmlHandler::writeLoadDataToKvtp: Failed to save " + projectPath() +
                                  ". Invalid load point 2, invalid number of EQ Bands 1 != 2.\n");
        EXPECT_EQ(document.count("korvelSonovar.load.loadPoints.loadPoint"), 2u) << "what was written so far stays";
    }
    {
        LoadSimulationSettings bad = settings;
        // A quality factor of 0 is refused on writing, while the reader replaces it with a
        // default. The first band has been written by then, and the load points come after the
        // bands, so none of them is there yet.
        bad.loadPoints[1].bands[1].quality = 0.0f;
        // Clears what the block before has left in the document, which would spoil the counts
        // below.
        parse("");
        CapturedLog log;
        EXPECT_FALSE(KVTPXmlHandler::writeLoadDataToKvtp(projectPath(), document, bad));
        EXPECT_EQ(log.warned,
                  "KVTPXmlHandler::writeLoadDataToKvtp: Failed to save " + projectPath() + ". Invalid QualityFactor=0\n");
        EXPECT_EQ(document.count("korvelSonovar.load.equalizer.band"), 1u);
        EXPECT_FALSE(document.has("korvelSonovar.load.loadPoints", nullptr));
    }
    {
        CapturedLog log;
        // The fade writer keeps the same rule: no path, no change to the document.
        EXPECT_FALSE(FadeSettings::writeKvtp("", document, 100));
        EXPECT_EQ(log.errors, "Error: FadeSettings: output file not set.\n");
        EXPECT_FALSE(document.has("korvelSonovar.source.rpm", nullptr));
    }
}

// ---------------------------------------------------------------------------
// Ramps

TEST_F(ProjectFilePartsTest, RampReaderMessages)
{
    writeRampWav(dir, "acc.wav", 1000);
    // The prefix ends in a space and the messages start with a colon, so the expected text reads
    // ACC, space, colon.
    const std::string acc = "GranularSynthesisSettings::loadKvtp:Error: ACC ";
    const std::string dec = "GranularSynthesisSettings::loadKvtp:Error: DEC ";
    struct Case
    {
        int rampType;
        std::string ramp;
        bool loads;
        std::string message;
    };
    // Tags are kept by sample number. In the third case two of the three share sample 1, so two
    // entries stand against three elements and the ramp is refused with both counts. A ramp
    // without tags also logs an error, yet it loads. The last case gives a deceleration reader the
    // other ramp's element, which it ignores, so not even the missing file is noticed.
    const Case cases[] = {
        {0, "<accelerationRamp filename=\"acc.wav\"><tags><tag sample=\"1\" frequency=\"2\"/></tags></accelerationRamp>",
         true, ""},
        {0, "<accelerationRamp filename=\"acc.wav\"/>", true, acc + ": No base frequency data.\n"},
        {1, "<decelerationRamp filename=\"acc.wav\"><tags><tag sample=\"1\" frequency=\"2\"/><tag sample=\"1\" "
            "frequency=\"3\"/><tag sample=\"5\"/></tags></decelerationRamp>",
         false, dec + ": Number base frequency invalid 2 3.\n"},
        {1, "<decelerationRamp filename=\"missing.wav\"/>", false,
         "Error: Failed to load '" + dir.file("missing.wav") + "'.\nError: '" + dir.file("missing.wav") +
             "' refused: file not found.\n" + dec + ": Cannot read file '" + dir.file("missing.wav") + "'.\n"},
        {1, "<accelerationRamp filename=\"missing.wav\"/>", true, ""},  // the other ramp's element
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.ramp);
        parse("<source>" + c.ramp + "</source>");
        GranularSynthesisSettings ramp(c.rampType);
        CapturedLog log;
        EXPECT_EQ(ramp.loadKvtp(projectPath(), document), c.loads);
        EXPECT_EQ(log.errors, c.message);
    }
}

TEST_F(ProjectFilePartsTest, RampReaderFillsTheRampAndClearsTheOldOne)
{
    writeRampWav(dir, "acc.wav", 1000);
    // Crossfade is stored in seconds and kept in samples at the ramp's own rate: 0.002 * 22050 =
    // 44.1, cut to 44. The window size of 5.5 is cut to 5. A tag without attributes and a grain
    // with an unreadable sample read as 0.
    parse("<source><accelerationRamp filename=\"acc.wav\" sampleRate=\"22050\" crossfadeTime=\"0.002\" windowSize=\"5.5\">"
          "<tags><tag sample=\"300\" frequency=\"45.5\"/><tag sample=\"100\" frequency=\"40.125\"/><tag/></tags>"
          "<filters><grain sample=\"300\"/><grain sample=\"x\"/></filters></accelerationRamp></source>"
          "<settings><fftWindowSize>2048</fftWindowSize></settings>");
    GranularSynthesisSettings ramp(0);
    // Leftovers of an earlier ramp. If the reader added to the containers instead of replacing
    // them, 9999 and 42 would turn up in the comparisons below.
    ramp.baseFrequencyTags[9999] = 1.0f;
    ramp.filterGrains = {42};
    ASSERT_TRUE(ramp.loadKvtp(projectPath(), document));
    EXPECT_EQ(ramp.sourceFileName, dir.file("acc.wav"));
    EXPECT_EQ(ramp.samples.size(), 1000u);
    EXPECT_EQ(ramp.sampleRate, 22050.0f);
    EXPECT_EQ(ramp.crossfade, 44);
    EXPECT_EQ(ramp.windowSize, 5);
    EXPECT_EQ(ramp.fftWindowSize, 2048);
    // The map compares equal whatever its order. The filter list below is a vector, so there the
    // order of the file counts.
    EXPECT_EQ(ramp.baseFrequencyTags,
              (std::unordered_map<int, float>{{300, 45.5f}, {100, 40.125f}, {0, 0.0f}}));
    EXPECT_EQ(ramp.filterGrains, (std::vector<int>{300, 0}));

    // Without a file name the ramp is empty; an fftWindowSize element whose text is no number reads as 0.
    parse("<source><accelerationRamp sampleRate=\"100\"/></source><settings><fftWindowSize>big</fftWindowSize>"
          "</settings>");
    // A ramp without a file name is a valid empty ramp, so reading succeeds and clears what the
    // first load filled.
    ASSERT_TRUE(ramp.loadKvtp(projectPath(), document));
    EXPECT_TRUE(ramp.sourceFileName.empty());
    EXPECT_TRUE(ramp.samples.empty());
    EXPECT_TRUE(ramp.baseFrequencyTags.empty());
    EXPECT_TRUE(ramp.filterGrains.empty());
    EXPECT_EQ(ramp.sampleRate, 22050.0f) << "not read for an empty ramp";
    EXPECT_EQ(ramp.fftWindowSize, 0);

    // Without the element the window size stays.
    ramp.fftWindowSize = 512;
    parse("<source/>");
    ASSERT_TRUE(ramp.loadKvtp(projectPath(), document));
    EXPECT_EQ(ramp.fftWindowSize, 512);
}

TEST_F(ProjectFilePartsTest, RampWithoutRecordingWritesNothing)
{
    // An element from an earlier save. Without a recording the writer returns false and neither
    // updates nor removes it.
    parse("<source><accelerationRamp filename=\"old.wav\" windowSize=\"9\"/></source>");
    GranularSynthesisSettings ramp(0);
    EXPECT_FALSE(ramp.writeKvtp(projectPath(), document));
    EXPECT_STREQ(document.get("korvelSonovar.source.accelerationRamp#filename", false), "old.wav");
    EXPECT_FALSE(document.has("korvelSonovar.settings", nullptr));
}

// ---------------------------------------------------------------------------
// Loops and static sounds

TEST_F(ProjectFilePartsTest, LoopReaderMessages)
{
    // Just these two recordings exist. A case that names another file tests the path for a missing
    // one.
    loopWav("engine_1000rpm.wav");
    loopWav("engine_2000rpm.wav");
    struct Case
    {
        int isEngine;
        std::string source;
        bool loads;
        size_t loops;
        std::string error;
        std::string warning;
    };
    // Engine and exhaust read separate lists, so an exhaust reader finds nothing in loops. A
    // missing recording fails the load but keeps its entry, and the warnings count loops that have
    // sound, hence 0/1. Loops that don't cross are treated more harshly: the second starts at
    // 1600, above the first one's end at 1500, and the list ends up empty, without the valid first
    // loop too.
    const Case cases[] = {
        {1, "<loops>" + loopElement("engine_1000rpm.wav", 800, 1500, 1000) + "</loops>", true, 1, "", ""},
        {1, "", true, 0, "", "Warning: SteadyLoopSettings::loadKVTP: engine: No loops.\n"},
        {0, "<loops>" + loopElement("engine_1000rpm.wav", 800, 1500, 1000) + "</loops>", true, 0, "",
         "Warning: SteadyLoopSettings::loadKVTP: exhaust: No loops.\n"},
        // Kept without its sound: the list still holds it.
        {0, "<loopsExhaust>" + loopElement("missing.wav", 800, 1500, 1000) + "</loopsExhaust>", false, 1,
         "Error: Failed to load '" + dir.file("missing.wav") + "'.\nError: '" + dir.file("missing.wav") +
             "' refused: file not found.\nError: SteadyLoopRuntimeSettings::addLoopData: Cannot read file '" +
             dir.file("missing.wav") +
             "'\nError: SteadyLoopSettings::loadKVTP: Invalid loops settings.\n",
         "Warning: SteadyLoopSettings::loadKVTP: exhaust: Missing loops, number of loops read = 0/1\n"
         "Warning: SteadyLoopSettings::loadKVTP: exhaust: No loops.\n"},
        {1,
         "<loops>" + loopElement("engine_1000rpm.wav", 800, 1500, 1000) +
             loopElement("engine_2000rpm.wav", 1600, 2500, 2000) + "</loops>",
         false, 0,
         "Error: SteadyLoopRuntimeSettings::addLoopData: invalid RPMs, loops are not crossing. Loop=1 @1600 RPM Min > "
         "Loop=0 @1500 RPM Max\nError: SteadyLoopSettings::loadKVTP: Invalid loops settings.\n",
         ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        parse("<source>" + c.source + "</source>");
        SteadyLoopSettings settings(c.isEngine);
        CapturedLog log;
        EXPECT_EQ(settings.loadKVTP(projectPath(), document), c.loads);
        EXPECT_EQ(settings.loops.size(), c.loops);
        EXPECT_EQ(log.errors, c.error);
        // Performance warnings are filtered out before the comparison, so the case table names
        // just the reader's own messages.
        EXPECT_EQ(withoutPerformanceWarnings(log.warned), c.warning);
    }
}

TEST_F(ProjectFilePartsTest, LoopValuesAreReadAsStored)
{
    loopWav("engine_1000rpm.wav");
    writeSineOgg(dir, "engine_2000rpm.ogg", 800);
    parse("<source><loops>" +
          loopElement("engine_2000rpm.ogg", 1400, 2500, 2000, " gainDb=\"-20\" curveAlpha=\"0.75\"") +
          loopElement("engine_1000rpm.wav", 800, 1500, 1000, " gainDb=\"loud\" curveAlpha=\"\"") + "</loops></source>");
    SteadyLoopSettings settings(1);
    ASSERT_TRUE(settings.loadKVTP(projectPath(), document));
    ASSERT_EQ(settings.loops.size(), 2u);
    const LoopData& pcm = settings.loops[0];
    EXPECT_EQ(pcm.name, dir.file("engine_1000rpm.wav"));
    EXPECT_EQ(pcm.rpmMin, 800.0f);
    EXPECT_EQ(pcm.rpmMax, 1500.0f);
    EXPECT_EQ(pcm.gain, 1.0f);
    EXPECT_EQ(pcm.curveAlpha, 0.0f);
    EXPECT_EQ(pcm.format, 0);
    const LoopData& ogg = settings.loops[1];
    EXPECT_EQ(ogg.rpmRoot, 2000.0f);
    EXPECT_FLOAT_EQ(ogg.gain, 0.1f);
    EXPECT_EQ(ogg.curveAlpha, 0.75f);
    // The format follows from the recording: 1 for the Ogg file and 0 for the WAV file.
    EXPECT_EQ(ogg.format, 1);
}

TEST_F(ProjectFilePartsTest, LoopWithoutFileNameIsLeftOutAndNamed)
{
    SteadyLoopSettings settings(0);
    for (const char* name : {"a.wav", "", "c.wav"})
    {
        LoopData loop;
        loop.name = name;
        // The loop without a name gets an RPM of its own, as that is how the writer identifies it
        // in notWritten.
        loop.rpmRoot = name[0] == '\0' ? 2000.0f : 1000.0f;
        settings.loops.push_back(loop);
    }
    // Four elements, more than will be written, so the ones left over have to be removed.
    parse("<source><loopsExhaust><loop/><loop/><loop/><loop/></loopsExhaust></source>");
    CapturedLog log;
    std::vector<std::string> notWritten;
    // One unnamed loop makes the result false, but the writer goes on with the rest instead of
    // stopping there.
    EXPECT_FALSE(settings.writeKVTP(projectPath(), document, &notWritten));
    EXPECT_EQ(log.errors, "Error: Filename empty.\n");
    EXPECT_EQ(notWritten, std::vector<std::string>{"exhaust loop at 2000 RPM"});
    // The loops around it are written, and the list holds no more than them.
    EXPECT_STREQ(document.get("korvelSonovar.source.loopsExhaust.loop(0)#filename", false), "a.wav");
    // The third loop moves up to index 1, so the skipped one leaves no empty element in the list.
    EXPECT_STREQ(document.get("korvelSonovar.source.loopsExhaust.loop(1)#filename", false), "c.wav");
    EXPECT_EQ(document.count("korvelSonovar.source.loopsExhaust.loop"), 2u);
}

TEST_F(ProjectFilePartsTest, StaticSoundReaderResetsTheSoundAndReadsItsValues)
{
    loopWav("start.wav");
    writeSineOgg(dir, "stop.ogg", 500);
    struct Case
    {
        const char* what;
        bool isStop;
        bool isAlternative;
        std::string element;
        bool loads;
        std::string name;
        float gain;
        int fadeMs;
        int rpm;
        bool useEqualPowerFade;
    };
    // Read these against the stale values set in the loop: gain 0.5, fade 1, rpm 77 and the flag
    // on. An absent gain or fade is reset to 1 or 0. The flag changes just for a readable value,
    // so maybe and an absent one leave it on, and it goes off when the whole element is absent. A
    // stop sound with a file name ignores the rpm attribute and keeps 77, while a start sound
    // takes 950.5 as 950.
    const Case cases[] = {
        {"start", false, false,
         "<start filename=\"start.wav\" gainDb=\"-20\" fadeMs=\"250\" useEqualPowerFade=\"TRUE\" rpm=\"950.5\"/>", true,
         dir.file("start.wav"), 0.1f, 250, 950, true},
        {"stop without rpm", true, false,
         "<stop filename=\"stop.ogg\" fadeMs=\"10\" useEqualPowerFade=\"maybe\" rpm=\"950\"/>", true,
         dir.file("stop.ogg"), 1.0f, 10, 77, true},
        // No sound, but the values the designer set.
        {"alternative without file name", false, true, "<startAlternative gainDb=\"-20\" fadeMs=\"5\"/>", true, "",
         0.1f, 5, 0, true},
        // No element, or an element without the values: the model's values (no fade),
        // as every file saved before values without a sound were kept reads.
        {"no start element", false, false, "", true, "", 1.0f, 0, 0, false},
        {"no stop element", true, false, "", true, "", 1.0f, 0, 0, false},
        {"start without values", false, false, "<start filename=\"start.wav\"/>", true, dir.file("start.wav"), 1.0f,
         0, 0, true},
        {"stop without fade", true, false, "<stop filename=\"start.wav\" gainDb=\"-20\"/>", true,
         dir.file("start.wav"), 0.1f, 0, 77, true},
        {"missing file", false, true, "<startAlternative filename=\"gone.wav\" fadeMs=\"5\"/>", false, "", 1.0f, 5, 0,
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        parse("<source>" + c.element + "</source>");
        StaticSoundSettings sound(c.isStop, c.isAlternative);
        // Loads a real sound first, so the cases without one prove that the old samples and name
        // are dropped.
        ASSERT_TRUE(sound.readSoundFile(dir.file("start.wav")));
        sound.gain = 0.5f;
        sound.fadeMs = 1;
        sound.rpm = 77;
        sound.useEqualPowerFade = true;
        CapturedLog log;
        EXPECT_EQ(sound.readXML(projectPath(), document), c.loads);
        EXPECT_EQ(sound.name, c.name);
        EXPECT_FLOAT_EQ(sound.gain, c.gain);
        EXPECT_EQ(sound.fadeMs, c.fadeMs);
        EXPECT_EQ(sound.rpm, c.rpm);
        EXPECT_EQ(sound.useEqualPowerFade, c.useEqualPowerFade);
        // Sample data and name go together: a sound has data exactly if it has a name. The missing
        // file therefore leaves the name empty, though its fade time was read.
        EXPECT_EQ(sound.pcmData != nullptr || sound.oggData != nullptr, !c.name.empty());
        if (!c.loads)
        {
            // Searched for rather than compared whole, because other messages about the missing
            // file may stand around it.
            EXPECT_NE(log.errors.find("Error: StaticSoundSettings:: Cannot read file '" + dir.file("gone.wav") + "'\n"),
                      std::string::npos)
                << log.errors;
            EXPECT_EQ(sound.bytes, 0u);
        }
    }
}

TEST_F(ProjectFilePartsTest, StaticSoundValuesWithoutASoundReadBackAsTheyWereSet)
{
    for (const bool isStop : {false, true})
    {
        SCOPED_TRACE(isStop ? "stop" : "start");
        StaticSoundSettings fresh(isStop, false);
        // Brings the values to those that count as default, which the writer checks to decide
        // whether a sound without a recording needs an element.
        fresh.resetValues();
        EXPECT_TRUE(fresh.hasDefaultValues());

        // The model's values: no element, and they read back.
        parse("<source><start filename=\"x.wav\"/><stop filename=\"x.wav\"/></source>");
        // Writing default values without a sound removes the element that was there. Left in
        // place, x.wav would come back with the next load.
        ASSERT_TRUE(fresh.writeXML(projectPath(), document));
        EXPECT_FALSE(document.has(isStop ? "korvelSonovar.source.stop" : "korvelSonovar.source.start", nullptr));
        StaticSoundSettings reread(isStop, false);
        // A stale fade, so the 0 below shows that reading a document without the element resets
        // it.
        reread.fadeMs = 40;
        ASSERT_TRUE(reread.readXML(projectPath(), document));
        EXPECT_EQ(reread.fadeMs, 0);
        EXPECT_EQ(reread.rpm, 0);

        // A new project's page fades differ from them: written without a file name.
        StaticSoundSettings shown(isStop, false);
        // One value that differs from the defaults is enough for an element to be written, even
        // without a file name.
        shown.fadeMs = isStop ? 300 : 100;
        ASSERT_TRUE(shown.writeXML(projectPath(), document));
        StaticSoundSettings shownBack(isStop, false);
        ASSERT_TRUE(shownBack.readXML(projectPath(), document));
        EXPECT_EQ(shownBack.fadeMs, isStop ? 300 : 100);

        // Values set without a sound are kept, without a file name.
        StaticSoundSettings edited(isStop, false);
        edited.resetValues();
        edited.fadeMs = 40;
        edited.rpm = 1200;
        edited.gain = 0.5f;
        edited.useEqualPowerFade = true;
        ASSERT_TRUE(edited.writeXML(projectPath(), document));
        StaticSoundSettings back(isStop, false);
        ASSERT_TRUE(back.readXML(projectPath(), document));
        EXPECT_EQ(back.name, "");
        EXPECT_EQ(back.fadeMs, 40);
        // The RPM belongs to start sounds. For a stop sound it isn't carried through the file, so
        // 1200 comes back as 0.
        EXPECT_EQ(back.rpm, isStop ? 0 : 1200);
        // The gain is stored as decibel text and converted back, which costs a little precision.
        EXPECT_NEAR(back.gain, 0.5f, 1e-5f);
        EXPECT_TRUE(back.useEqualPowerFade);
    }
}

} // namespace

TEST_F(ProjectFilePartsTest, MutedSoundStaysMutedAfterSaving)
{
    loopWav("start.wav");
    parse("<source/>");
    StaticSoundSettings sound(false, false);
    ASSERT_TRUE(sound.readSoundFile(dir.file("start.wav")));
    // A gain of 0 has no finite decibel value, since log10(0) is minus infinity, so the writer
    // stores a floor of -200.
    sound.gain = 0.0f;
    ASSERT_TRUE(sound.writeXML(projectPath(), document));
    EXPECT_STREQ(document.get("korvelSonovar.source.start#gainDb", false), "-200");

    StaticSoundSettings read(false, false);
    ASSERT_TRUE(read.readXML(projectPath(), document));
    // The floor reads back as 10^(-200 / 20) = 1e-10: not exactly 0, but below the limit and far
    // too quiet to hear.
    EXPECT_LT(read.gain, 1e-9f) << "a gain of 0 must not come back as full level";
}
