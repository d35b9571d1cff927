/*
 * Checks that a project loaded with a recording missing can be edited and written again without
 * losing the part that did not load. The fixture writes recordings and a project naming them, then
 * passes that project once through loadKVTP and writeKVTP to get the canonical bytes. The tests
 * take a recording away or alter the text, load the project, and look at heldParts, the project's
 * own lists and the file written from them. Comparing bytes works only because path already holds
 * the writer's own output when a test starts.
 */
#include "synthesis/HeldProjectParts.h"

#include "ProjectFileTestSupport.h"

#include "synthesis/ProjectData.h"
#include "synthesis/ProjectFile.h"
#include "synthesis/ProjectFileFormat.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// A project that loaded only in part is saved without losing what did not load.

namespace
{
// Engine and exhaust load simulations of 87 bands at +6 dB, gains -2/+4 dB.
std::string loadSimulationText(const char* element)
{
    std::string bands;
    std::string gains;
    for (int j = 0; j < 87; ++j)
    {
        // Frequencies run from 50 (j = 0) to 17250 (j = 86). A load point's bands carry only a
        // gain, so growing both lists in one loop keeps one gain for each band.
        bands += "<band frequency=\"" + std::to_string(50 + 200 * j) + "\" qualityFactor=\"2\"/>";
        gains += "<band gainDb=\"6\"/>";
    }
    const std::string point = "<equalizer>" + gains + "</equalizer>";
    return std::string("<") + element + "><gain inputDb=\"-2\" outputDb=\"4\"/><equalizer>" + bands +
           "</equalizer><loadPoints><loadPoint load=\"0\">" + point + "</loadPoint><loadPoint load=\"1\">" + point +
           "</loadPoint></loadPoints></" + element + ">";
}

class HeldProjectPartsTest : public ProjectFileFixture
{
protected:
    // Every recording present, and the file as the writer writes it, so that a
    // save of the same project gives the same bytes again.
    void SetUp() override
    {
        ProjectFileFixture::SetUp();
        // The names match the filename attributes in the source text below; a recording left out
        // here would make the first load incomplete and stop the setup.
        for (const char* name : {"engine_1000.wav", "engine_2000.wav", "engine_3000.wav", "exhaust_1000.wav",
                                 "exhaust_2000.wav", "exhaust_3000.wav"})
            loopWav(name);
        writeRampWav(dir, "ramp.wav", 4000);
        // Neighbouring loops overlap by 100 RPM: 800-1500, 1400-2500, 2400-3500. Engine and
        // exhaust use the same ranges, so a text such as rpmMax="3500" occurs in both lists.
        const std::string source =
            "<source><accelerationRamp filename=\"ramp.wav\" windowSize=\"3\"><tags>"
            "<tag sample=\"100\" frequency=\"30.5\"/><tag sample=\"2000\" frequency=\"41.25\"/>"
            "<tag sample=\"3900\" frequency=\"55\"/></tags></accelerationRamp><loops>" +
            loopElement("engine_1000.wav", 800, 1500, 1000) + loopElement("engine_2000.wav", 1400, 2500, 2000) +
            loopElement("engine_3000.wav", 2400, 3500, 3000) + "</loops><loopsExhaust>" +
            loopElement("exhaust_1000.wav", 800, 1500, 1000) + loopElement("exhaust_2000.wav", 1400, 2500, 2000) +
            loopElement("exhaust_3000.wav", 2400, 3500, 3000) + "</loopsExhaust></source>";
        path = writeProject(projectText(source + loadSimulationText("load") + loadSimulationText("loadExhaust")));
        ProjectData whole;
        bool complete = false;
        ASSERT_TRUE(loadKVTP(path, 0, false, whole, &complete));
        ASSERT_TRUE(complete);
        // Written into the folder of the project itself, because recordings are named relative to
        // the file's folder; elsewhere the names would differ from those in path.
        const std::string fresh = dir.file("fresh.kvtp");
        ASSERT_TRUE(writeKVTP(fresh, whole));
        canonical = readFileBytes(fresh);
        writeFileBytes(path, canonical);
    }

    // The project file the tests load; it holds the canonical bytes once SetUp is done.
    std::string path;
    // What the writer gives for the whole project, used both to restore path and as the expected
    // result.
    std::string canonical;
};

// Where two file texts part, for a short failure message.
std::string firstDifference(const std::string& actual, const std::string& expected)
{
    // Stops at the first differing byte, or at the end of the shorter text when one begins with
    // the other.
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
        ++at;
    // Shows up to 80 bytes before the difference: at = 200 gives from = 120. The test for at < 80
    // keeps the unsigned subtraction from wrapping, and from never exceeds either size, where
    // substr would throw.
    const size_t from = at < 80 ? 0 : at - 80;
    return "differs at byte " + std::to_string(at) + ":\n" + actual.substr(from, 200) + "\nexpected:\n" +
           expected.substr(from, 200);
}

// Replaces the first occurrence only. A text that is not found fails the test without stopping it
// and comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}
}

TEST_F(HeldProjectPartsTest, SaveChangesOnlyTheChangedValueWhenARecordingIsMissing)
{
    struct Case
    {
        const char* missing;
        // The full list of held parts, so a part held needlessly fails the case as well.
        std::vector<std::string> held;
    } cases[] = {
        {"engine_1000.wav", {"engine loops"}},
        {"engine_2000.wav", {"engine loops"}},
        {"engine_3000.wav", {"engine loops"}},
        {"exhaust_2000.wav", {"exhaust loops"}},
        {"ramp.wav", {"acceleration ramp"}},
    };
    ASSERT_NE(canonical.find("fadeMaxTimeMs=\"3000\""), std::string::npos);
    const std::string expected = replaced(canonical, "fadeMaxTimeMs=\"3000\"", "fadeMaxTimeMs=\"2500\"");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.missing);
        // The case before left its edited fade time in path, so each case starts again from the
        // canonical bytes.
        writeFileBytes(path, canonical);
        // Read before the removal, so that the same bytes can be put back for the second load.
        const std::string recording = readFileBytes(dir.file(c.missing));
        std::remove(dir.file(c.missing).c_str());

        ProjectData project;
        // Starts true so that the load has to clear it; the second load then has to set it again.
        bool complete = true;
        ASSERT_TRUE(loadKVTP(path, 0, false, project, &complete));
        EXPECT_FALSE(complete);
        EXPECT_EQ(project.heldParts.partNames(), c.held);
        project.fadeMaxTimeMs = 2500;
        std::vector<std::string> notWritten;
        ASSERT_TRUE(writeKVTP(path, project, &notWritten));
        EXPECT_TRUE(notWritten.empty());
        const std::string saved = readFileBytes(path);
        EXPECT_TRUE(saved == expected) << "only the fade time may change; " << firstDifference(saved, expected);

        // And again once the recording is back: the file loads whole.
        writeFileBytes(dir.file(c.missing), recording);
        ProjectData again;
        ASSERT_TRUE(loadKVTP(path, 0, false, again, &complete));
        EXPECT_TRUE(complete);
        EXPECT_EQ(again.engineLoops.loops.size(), 3u);
        EXPECT_EQ(again.exhaustLoops.loops.size(), 3u);
        EXPECT_EQ(again.acceleration.baseFrequencyTags.size(), 3u);
        // inputDb="-2" is kept as a linear factor, about 0.794.
        EXPECT_FLOAT_EQ(again.loadExhaust.inputGain, dbToGain(-2.0f));
    }
}

TEST_F(HeldProjectPartsTest, SaveAsKeepsAMissingRampWithItsTags)
{
    std::remove(dir.file("ramp.wav").c_str());
    ProjectData project;
    ASSERT_TRUE(loadKVTP(path, 2, false, project));
    ASSERT_EQ(project.heldParts.partNames(), std::vector<std::string>{"acceleration ramp"});

    // A new file in the same folder is what the project file is.
    const std::string beside = dir.file("copy.kvtp");
    ASSERT_TRUE(writeKVTP(beside, project));
    const std::string copy = readFileBytes(beside);
    EXPECT_TRUE(copy == canonical) << firstDifference(copy, canonical);

    // In another folder the ramp names the same recording from there.
    const std::string elsewhere = dir.file("other/copy.kvtp");
    ASSERT_TRUE(createDirectory(dir.file("other").c_str()));
    ASSERT_TRUE(writeKVTP(elsewhere, project));
    // The ramp returns only after the save, and to the old folder. The load from the other folder
    // can find it only if the saved name leads back there.
    writeRampWav(dir, "ramp.wav", 4000);
    ProjectData moved;
    bool complete = false;
    ASSERT_TRUE(loadKVTP(elsewhere, 0, false, moved, &complete));
    EXPECT_TRUE(complete);
    EXPECT_EQ(moved.acceleration.sourceFileName, dir.file("ramp.wav"));
    ASSERT_EQ(moved.acceleration.baseFrequencyTags.size(), 3u);
    // Tags are looked up by sample number: the tag at sample 2000 was given 41.25.
    EXPECT_FLOAT_EQ(moved.acceleration.baseFrequencyTags[2000], 41.25f);
    EXPECT_EQ(moved.acceleration.windowSize, 3);
}

TEST_F(HeldProjectPartsTest, APartReplacedInTheProjectIsWrittenFromItAndNoLongerHeld)
{
    std::remove(dir.file("engine_2000.wav").c_str());
    std::remove(dir.file("exhaust_2000.wav").c_str());
    ProjectData project;
    ASSERT_TRUE(loadKVTP(path, 0, false, project));
    ASSERT_EQ(project.engineLoops.loops.size(), 3u);
    // A loop without its recording keeps its place in the list, so index 1 is still
    // engine_2000.wav.
    EXPECT_FALSE(project.engineLoops.loops[1].hasSound());

    // The designer changes the engine loops; the exhaust parts stay as they are.
    project.engineLoops.loops[0].gain = 0.5f;
    ASSERT_TRUE(writeKVTP(path, project));
    // Called after the write, which still had both parts held; only the untouched exhaust loops
    // remain.
    project.heldParts.releaseReplaced(project);
    EXPECT_EQ(project.heldParts.partNames(), (std::vector<std::string>{"exhaust loops"}));

    // Written from the project: the loop without its recording too.
    DomXMLFile document;
    // Read as a plain document, so the checks see the stored text and not what the project loader
    // makes of it.
    ASSERT_TRUE(loadDocumentFile(document, path));
    EXPECT_EQ(document.count("korvelSonovar.source.loops.loop"), 3u);
    EXPECT_STREQ(document.get("korvelSonovar.source.loops.loop(1)#filename", false), "engine_2000.wav");
    // A gain of 0.5 is 20 * log10(0.5) = -6.0206 dB.
    EXPECT_STREQ(document.get("korvelSonovar.source.loops.loop(0)#gainDb", false), "-6.0206");
    EXPECT_EQ(document.count("korvelSonovar.source.loopsExhaust.loop"), 3u);
    EXPECT_STREQ(document.get("korvelSonovar.loadExhaust.gain#outputDb", false), "4");
}

// A list that its checks stopped at a loop (RPM Max beyond the limit) holds
// fewer loops than the file; a list whose recording is missing holds them all.
TEST_F(HeldProjectPartsTest, AHeldLoopListCountsTheLoopsOfTheFile)
{
    const struct
    {
        const char* name;
        std::string from;
        std::string to;
        // Loops expected in the project. The limit is broken by the third loop, which leaves the
        // two before it.
        size_t listed;
    } cases[] = {
        {"RPM Max beyond the limit", "rpmMax=\"3500\"", "rpmMax=\"200000\"", 2},
        {"recording missing", "exhaust_2000.wav", "gone.wav", 3},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The engine loops come first and also contain rpmMax="3500". Cutting the text here makes
        // the replacement hit the exhaust list.
        const std::string exhaust = canonical.substr(canonical.find("<loopsExhaust>"));
        writeFileBytes(path, canonical.substr(0, canonical.find("<loopsExhaust>")) + replaced(exhaust, c.from, c.to));
        ProjectData project;
        ASSERT_TRUE(loadKVTP(path, 0, false, project));
        // Asserted first, since loopCount gives 0 for a part that is not held, as the last check
        // shows.
        ASSERT_TRUE(project.heldParts.holds(HeldProjectParts::Part::ExhaustLoops));
        EXPECT_EQ(project.heldParts.loopCount(HeldProjectParts::Part::ExhaustLoops), 3u);
        EXPECT_EQ(project.exhaustLoops.loops.size(), c.listed);
        EXPECT_EQ(project.heldParts.loopCount(HeldProjectParts::Part::EngineLoops), 0u) << "not held";
    }
}
