/*
 * Loads a project in which one ramp recording and one exhaust loop recording don't exist, and
 * checks that their settings survive both loading and saving. The fixture writes the recordings
 * that do exist and the project file. The first test looks at the loaded model and at what it
 * reports as missing. The second edits that model, saves it over the same file, compares the saved
 * document with the original one, and then supplies the recordings and loads again.
 */
#include "ProjectFileTestSupport.h"

#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/ProjectFileFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// A project whose recordings are partly missing holds every part of its file:
// a save after an edit writes what did not load as well.

namespace
{
// Both ends of the load range, 0 and 1, have a stored point, so the reader has none to add and the
// count stays at two. The second point leaves out its distortion drives.
const char* const kExhaustLoad =
    "<loadExhaust><gain inputDb=\"-7\" outputDb=\"2\"/><equalizer><band frequency=\"120\" qualityFactor=\"2\"/>"
    "<band frequency=\"2400\" qualityFactor=\"3\"/></equalizer><bandDistortion><band type=\"SOFTCLIP\" "
    "maxFrequency=\"300\"/><band maxFrequency=\"3000\"/><band/></bandDistortion><loadPoints>"
    "<loadPoint load=\"0\"><equalizer><band gainDb=\"-3\"/><band gainDb=\"1\"/></equalizer><bandDistortion>"
    "<band drive=\"0.25\"/><band drive=\"0.5\"/><band drive=\"0.75\"/></bandDistortion></loadPoint>"
    "<loadPoint load=\"1\"><equalizer><band gainDb=\"4\"/><band gainDb=\"-2\"/></equalizer></loadPoint>"
    "</loadPoints></loadExhaust>";

class PartlyLoadedProjectTest : public ProjectFileFixture
{
protected:
    // This override hides the base fixture's SetUp, so it has to be called by hand.
    void SetUp() override
    {
        ProjectFileFixture::SetUp();
        for (const char* name : {"e1000.wav", "e2000.wav", "e3000.wav", "x1000.wav", "x2500.wav"})
            loopWav(name);
        writeRampWav(dir, "acc.wav", 4000);
        // x1500.wav and dec.wav are missing.
        const std::string source =
            "<source><accelerationRamp filename=\"acc.wav\" windowSize=\"3\"><tags><tag sample=\"100\" "
            "frequency=\"30\"/></tags></accelerationRamp><decelerationRamp filename=\"dec.wav\" "
            "crossfadeTime=\"0.0113\" windowSize=\"4\"><tags><tag sample=\"200\" frequency=\"40\"/><tag "
            "sample=\"900\" frequency=\"35\"/></tags><filters><grain sample=\"900\"/></filters></decelerationRamp>"
            "<loops>" +
            loopElement("e1000.wav", 800, 1600, 1000) + loopElement("e2000.wav", 1500, 2600, 2000) +
            loopElement("e3000.wav", 2500, 3500, 3000) + "</loops><loopsExhaust>" +
            loopElement("x1000.wav", 800, 1600, 1000, " gainDb=\"-3\"") +
            loopElement("x1500.wav", 1400, 2500, 1500, " gainDb=\"-4\" curveAlpha=\"0.25\"") +
            loopElement("x2500.wav", 2400, 3500, 2500, " gainDb=\"-5\"") + "</loopsExhaust></source>";
        // The missing loop sits in the middle on purpose. The exhaust ranges are 800 to 1600, 1400
        // to 2500 and 2400 to 3500, so without the middle one the outer two would no longer cross.
        // A reader that dropped it would leave a hole between 1600 and 2400 RPM.
        path = writeProject(projectText(source + kExhaustLoad));
    }

    std::string path;
};
}

TEST_F(PartlyLoadedProjectTest, EveryLoopAndTheExhaustLoadAreReadWhenARecordingIsMissing)
{
    ProjectData project;
    // Starts as true, so the false expected below has to come from the loader.
    bool complete = true;
    // A missing recording doesn't make the load fail. The return value says that the project was
    // read, and complete says whether all of it is there.
    ASSERT_TRUE(loadKVTP(path, 1, false, project, &complete));
    EXPECT_FALSE(complete);

    // The loops after the missing one are read too; the missing one keeps its values.
    const std::vector<LoopData>& exhaust = project.exhaustLoops.loops;
    ASSERT_EQ(exhaust.size(), 3u);
    const char* names[] = {"x1000.wav", "x1500.wav", "x2500.wav"};
    const float gainsDb[] = {-3.0f, -4.0f, -5.0f};
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(exhaust[i].name, dir.file(names[i]));
        EXPECT_EQ(exhaust[i].hasSound(), i != 1);
        // The file stores decibels and the model a linear factor, so the value has been converted
        // twice and is compared with a tolerance.
        EXPECT_NEAR(gainToDb(exhaust[i].gain), gainsDb[i], 1e-4f);
    }
    EXPECT_FLOAT_EQ(exhaust[1].rpmMin, 1400.0f);
    EXPECT_FLOAT_EQ(exhaust[1].rpmMax, 2500.0f);
    EXPECT_FLOAT_EQ(exhaust[1].curveAlpha, 0.25f);
    // The result is a pointer that is null for a loop whose recording was found, so it is checked
    // before it is read.
    ASSERT_NE(project.exhaustLoops.missingRecordingReason(dir.file("x1500.wav")), nullptr);
    EXPECT_EQ(*project.exhaustLoops.missingRecordingReason(dir.file("x1500.wav")), "file not found");
    EXPECT_EQ(project.exhaustLoops.missingRecordingReason(dir.file("x2500.wav")), nullptr);

    // The exhaust load simulation does not depend on the loops.
    EXPECT_FLOAT_EQ(project.loadExhaust.inputGain, dbToGain(-7.0f));
    ASSERT_EQ(project.loadExhaust.loadPoints.size(), 2u);
    ASSERT_EQ(project.loadExhaust.loadPoints[0].bands.size(), 2u);
    // A band's gain keeps the decibels of the file, here gainDb 1, whereas inputGain above is a
    // linear factor.
    EXPECT_FLOAT_EQ(project.loadExhaust.loadPoints[0].bands[1].gain, 1.0f);
    EXPECT_FLOAT_EQ(project.loadExhaust.loadPoints[0].driveMid, 0.5f);

    // The missing ramp keeps what the file says of it.
    const GranularSynthesisSettings& dec = project.deceleration;
    // The source name stays empty while there are no samples. The path from the file goes to
    // missingSourceFileName instead, so code that checks sourceFileName sees an empty ramp.
    EXPECT_TRUE(dec.sourceFileName.empty());
    EXPECT_TRUE(dec.samples.empty());
    EXPECT_EQ(dec.missingSourceFileName, dir.file("dec.wav"));
    EXPECT_EQ(dec.missingSourceReason, "file not found");
    EXPECT_EQ(dec.baseFrequencyTags.size(), 2u);
    EXPECT_EQ(dec.filterGrains, std::vector<int>{900});
    EXPECT_EQ(dec.windowSize, 4);

    const std::vector<std::string> refused = project.refusedFiles();
    // The order is fixed: the ramp comes before the loop, each with its full path and the reason.
    EXPECT_EQ(refused, (std::vector<std::string>{dir.file("dec.wav") + ": file not found",
                                                 dir.file("x1500.wav") + ": file not found"}));
    // The held parts are named as wholes: one missing recording puts the entire exhaust loop list
    // on the list.
    EXPECT_EQ(project.heldParts.partNames(), (std::vector<std::string>{"deceleration ramp", "exhaust loops"}));
}

TEST_F(PartlyLoadedProjectTest, AnEditBesideAMissingPartWritesThatPartFromTheProject)
{
    ProjectData project;
    ASSERT_TRUE(loadKVTP(path, 1, false, project));
    // Parsed before the save, because writeKVTP below overwrites this same path and the original
    // text is needed for comparison.
    DomXMLFile original;
    ASSERT_TRUE(loadDocumentFile(original, path));

    // Edits of the parts that did not load: the loops around the missing one, the
    // missing ramp's crossfade, the exhaust load simulation's input gain.
    project.exhaustLoops.loops[0].rpmMax = 1700.0f;
    for (LoopData& loop : project.exhaustLoops.loops)
        loop.curveAlpha = 0.5f;
    // The model counts the crossfade in samples and the file in seconds: 600 / 44100 is 0.013605,
    // stored as 0.0136. The file began with 0.0113.
    project.deceleration.crossfade = 600;
    project.loadExhaust.inputGain = dbToGain(-8.0f);
    ASSERT_TRUE(writeKVTP(path, project));
    // Runs after the write. The edits made the project's own values the ones to keep, so nothing
    // that was held from the old file may remain.
    project.heldParts.releaseReplaced(project);
    EXPECT_TRUE(project.heldParts.empty());

    DomXMLFile saved;
    ASSERT_TRUE(loadDocumentFile(saved, path));
    ASSERT_EQ(saved.count("korvelSonovar.source.loopsExhaust.loop"), 3u);
    const char* names[] = {"x1000.wav", "x1500.wav", "x2500.wav"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(names[i]);
        char key[96];
        std::snprintf(key, sizeof key, "korvelSonovar.source.loopsExhaust.loop(%u)#filename", i);
        EXPECT_STREQ(saved.get(key, false), names[i]);
        // The attributes that were not edited are compared as text, so even a different way of
        // writing the same number fails. The edited ones, rpmMax and curveAlpha, are checked by
        // themselves below.
        for (const char* value : {"rpmMin", "rpmRecorded", "gainDb"})
        {
            std::snprintf(key, sizeof key, "korvelSonovar.source.loopsExhaust.loop(%u)#%s", i, value);
            EXPECT_STREQ(saved.get(key, false), original.get(key, false)) << key;
        }
    }
    // The wider limit still crosses the next loop, which begins at 1400.
    EXPECT_STREQ(saved.get("korvelSonovar.source.loopsExhaust.loop(0)#rpmMax", false), "1700");
    EXPECT_STREQ(saved.get("korvelSonovar.source.loopsExhaust.loop(1)#curveAlpha", false), "0.5");

    // The bare file name as it was in the original, not the full path that the model holds.
    EXPECT_STREQ(saved.get("korvelSonovar.source.decelerationRamp#filename", false), "dec.wav");
    EXPECT_STREQ(saved.get("korvelSonovar.source.decelerationRamp#windowSize", false), "4");
    EXPECT_EQ(saved.count("korvelSonovar.source.decelerationRamp.tags.tag"), 2u);
    EXPECT_STREQ(saved.get("korvelSonovar.source.decelerationRamp.filters.grain#sample", false), "900");
    EXPECT_STREQ(saved.get("korvelSonovar.source.decelerationRamp#crossfadeTime", false), "0.0136");

    EXPECT_STREQ(saved.get("korvelSonovar.loadExhaust.gain#inputDb", false), "-8");
    EXPECT_EQ(saved.count("korvelSonovar.loadExhaust.equalizer.band"), 2u);
    EXPECT_STREQ(saved.get("korvelSonovar.loadExhaust.loadPoints.loadPoint(1).equalizer.band(0)#gainDb", false),
                 "4");
    EXPECT_STREQ(
        saved.get("korvelSonovar.loadExhaust.loadPoints.loadPoint(0).bandDistortion.band(2)#drive", false), "0.75");

    // Once the recordings are back, the saved file loads whole.
    loopWav("x1500.wav");
    // With 4000 samples the recording is long enough for the tags at samples 200 and 900.
    writeRampWav(dir, "dec.wav", 4000);
    // A fresh project, so the counts below can come from the saved file alone.
    ProjectData again;
    bool complete = false;
    ASSERT_TRUE(loadKVTP(path, 1, false, again, &complete));
    EXPECT_TRUE(complete);
    EXPECT_EQ(again.exhaustLoops.loops.size(), 3u);
    EXPECT_EQ(again.deceleration.baseFrequencyTags.size(), 2u);
}
